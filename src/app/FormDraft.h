#pragma once
#include "util/Export.h"
#include "FormTable.h"
#include "RequestKey.h"
#include "Screen.h"

#include <functional>

namespace kaden {

class QuestionPanel;

// Keeps what the clerk has entered into a form on disk while the form is
// open and unsent, so that a crash, a killed process, a power cut or a lost
// connection loses nothing. The next opening of the same form for the same
// member (and whatever else the form puts in its key: the contract of a
// refund claim) offers the draft back. A stored record or an explicit
// cancel removes it.
//
// What is kept comes from the form's table: every text, area, check and
// list the clerk can change; read-only rows (filled from the head office or
// computed for show) are filled afresh, and a password is never written.
// The file is written a few hundred milliseconds after the last change,
// atomically and readable by the user only, on the form's ticks.
class KADEN_EXPORT FormDraft : public StateScreen<FormDraft> {
    Q_OBJECT
public:
    enum class State { idle, asking, keeping };
    Q_ENUM(State)

    // What a form keeps beyond its table (a choice that no field holds) and
    // how it takes a restored draft up (working values that follow from the
    // fields).
    struct Hooks {
        std::function<Values()> extra;
        std::function<void(const Values& extra)> restored;
    };

    // Ticks of quiet after the last change before the draft is written.
    static constexpr int kQuietTicks = 9;
    // A draft file larger than this is not one of ours.
    static constexpr qint64 kFileCap = 256 * 1024;

    FormDraft(App* app, Screen* form, const FormTable& table, Hooks hooks);

    // The form is filled and waits for the clerk. With a draft kept under
    // this key the restore question comes first; then every change is kept.
    void begin(const QString& key);
    // The record was stored, or the clerk cancelled: the draft goes.
    void discard();
    // The form closes otherwise: what is pending is written, the draft stays.
    void stop();

    // The request key of a store of these entries, made at the first press
    // and kept with the draft (written at once), so that a resend, also
    // after a restart, goes under the same key. discard() lets it go.
    QString requestKey();
    const RequestKey& currentRequestKey() const { return m_requestKey; }

    // The fields a draft holds, from a form table.
    static QStringList keptFields(const FormTable& table);
    static QString questionText() { return QStringLiteral("前回入力途中のデータがあります。復元しますか？"); }

    // The file of the current key, "" before begin().
    const QString& path() const { return m_path; }
    // Drafts written since this screen was made.
    int writes() const { return m_writes; }
    // A change waits to be written.
    bool pending() const { return m_dirty; }
    QuestionPanel* question() const { return m_question; }

protected:
    friend StateScreen;
    void onEnter(State) {}
    void tick() override;

private:
    void onChanged(bool byUser);
    void onAnswered(bool yes);
    void write();
    void restore();
    Fields& form() const;

    FormTable m_table;
    Hooks m_hooks;
    RequestKey m_requestKey;
    QuestionPanel* m_question = nullptr;
    QString m_key, m_path;
    QByteArray m_pending; // the draft read at begin(), until the answer
    bool m_armed = false;  // the clerk has changed something since begin()
    bool m_dirty = false;
    int m_quiet = 0;
    int m_writes = 0;
};

} // namespace kaden
