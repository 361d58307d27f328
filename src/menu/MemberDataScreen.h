#pragma once
#include "util/Export.h"
#include "app/FormTable.h"
#include "app/RequestKey.h"
#include "app/Screen.h"

namespace kaden {

// Member data `kobetumc`: the member reads its own record, changes login,
// contact data and the bank account to which refunds are paid, and sends
// the whole record back with one update. It finishes into the menu's
// re-read of the member record (stored or closed).
class KADEN_EXPORT MemberDataScreen : public StateScreen<MemberDataScreen> {
    Q_OBJECT
public:
    enum class State {
        idle,    // resting: hidden
        opening, // the menu busy; member number and name taken
        loop,    // member read sent, waiting
        stop,    // the form: entries, checks, update button
        loop2,   // update sent, waiting
        owari,   // finished into the menu's re-read
    };
    Q_ENUM(State)

    MemberDataScreen(App* app, Screen* parent);
    void start() override;
    static const FormTable& formTable();

    // The member record as last read.
    const QHash<QString, QString>& read() const { return m_read; }

    static QString notStoredText();
    static QString outcomeUnknownText();

protected:
    friend StateScreen;
    void onEnter(State s);

private:
    void onPressed(const QString& name, int pointerY);
    void onChosen(const QString& name, int index);
    void onLeft(const QString& name);
    void fillForm();
    void showBankClass();
    void update(int y);
    QHash<QString, QString> screenValues() const;

    QHash<QString, QString> m_read;
    QString m_bankClass;
    QString m_typedPassword; // the new password of the update being sent
    bool m_stored = false;   // the last update was stored
    // The key of the update last sent without a known outcome, and what it sent.
    RequestKey m_requestKey;
    QList<QPair<QString, QString>> m_keyedPairs;
    int m_noticeY = 0;
};

} // namespace kaden
