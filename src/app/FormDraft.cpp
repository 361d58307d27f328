/*
 * Saves a form's entries to a JSON file and offers them back when the form opens again under the
 * same key. begin() looks for a file and goes to asking if it holds a draft for that key,
 * otherwise straight to keeping; onAnswered() leads from asking to keeping. While keeping, field
 * signals mark the draft dirty and tick() writes it once the form has been quiet long enough.
 * stop() writes what is still dirty and leaves the file, while discard() removes it; both end in
 * idle, where changes and ticks are ignored.
 */
#include "FormDraft.h"

#include "App.h"
#include "QuestionPanel.h"
#include "util/LocalFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kaden {

namespace {

// The one test that keptFields(), write() and restore() share, so that what is saved and what is
// put back stay the same set. Read-only wins over the kind: a read-only text is left out.
bool kept(const FieldSpec& s) {
    if (s.readOnly) return false;
    switch (s.kind) {
    case FieldKind::text:
    case FieldKind::area:
    case FieldKind::check:
    case FieldKind::list:
        return true;
    case FieldKind::password: // never on disk
    case FieldKind::button:
    case FieldKind::label:
        return false;
    }
    return false;
}

} // namespace

FormDraft::FormDraft(App* app, Screen* form, const FormTable& table, Hooks hooks)
    : StateScreen(QStringLiteral("sitagakimc"), app, form), m_table(table), m_hooks(std::move(hooks)) {
    m_question = new QuestionPanel(QStringLiteral("fukugenmc"), app, form, QStringLiteral("復元する"),
                                   QStringLiteral("復元しない"));
    connect(m_question, &QuestionPanel::answered, this, &FormDraft::onAnswered);
    Fields& f = form->fields;
    // Edits and choices can start a draft; a plain change is followed only once one has started.
    connect(&f, &Fields::edited, this, [this] { onChanged(true); });
    connect(&f, &Fields::chosen, this, [this] { onChanged(true); });
    connect(&f, &Fields::changed, this, [this] { onChanged(false); });
    // However the form closes, keeping ends with it (a cancel or a stored
    // record has discarded the draft before).
    connect(form, &Screen::shownChanged, this, [this](bool shown) {
        // After discard() the state is already idle, so closing the form does not write the
        // removed file again.
        if (!shown && !idle()) stop();
    });
}

Fields& FormDraft::form() const { return parentScreen()->fields; }

QStringList FormDraft::keptFields(const FormTable& table) {
    QStringList names;
    for (const FieldSpec& s : table)
        if (kept(s)) names.append(s.name);
    return names;
}

void FormDraft::begin(const QString& key) {
    // A form opening again for the next contract keeps its draft going.
    if (!idle() && key == m_key) return;
    m_key = key;
    m_requestKey.clear();
    // Hashing gives a name of fixed length with only hex digits, whatever characters the key
    // holds. 32 digits are kept, which is half of the SHA-256.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    m_path = app()->localFolder() + QStringLiteral("/drafts/") + parentScreen()->instanceName() +
             QLatin1Char('-') + QString::fromLatin1(hash.left(32)) + QStringLiteral(".json");
    m_armed = m_dirty = false;
    m_quiet = 0;
    m_pending.clear();
    setActive(true);

    const LocalRead r = readLocalFile(m_path, kFileCap);
    // A missing, cut or unparsable file becomes an empty object, which fails the test for fields
    // below, so the form simply starts keeping.
    const QJsonObject o = r.found && !r.cut ? QJsonDocument::fromJson(r.bytes).object() : QJsonObject();
    // The key inside, not only the file name, says whose draft it is.
    if (o.value(QStringLiteral("key")).toString() != key ||
        !o.value(QStringLiteral("fields")).isObject()) {
        enter(State::keeping);
        return;
    }
    m_pending = r.bytes;
    // Entered before the question is put, because onAnswered() drops an answer in any other state.
    // While asking, onChanged() ignores changes, so the old draft is not overwritten before the
    // clerk decides.
    enter(State::asking);
    const QDateTime saved =
        QDateTime::fromString(o.value(QStringLiteral("saved")).toString(), Qt::ISODate).toLocalTime();
    m_question->ask(questionText(), saved.isValid()
                                        ? saved.toString(QStringLiteral("yyyy年M月d日 H:mm")) +
                                              QStringLiteral(" に入力していた内容です。")
                                        : QString());
}

void FormDraft::onAnswered(bool yes) {
    if (state() != State::asking) return;
    if (yes)
        restore();
    else
        QFile::remove(m_path); // the clerk let it go, and its key
    m_pending.clear();
    m_armed = m_dirty = false;
    // Entered last: the changes restore() makes to the fields arrive while still asking and do not
    // count as new entries. The file already holds them, so nothing is written until the clerk
    // edits again.
    enter(State::keeping);
}

void FormDraft::restore() {
    const QJsonObject o = QJsonDocument::fromJson(m_pending).object();
    const QJsonObject values = o.value(QStringLiteral("fields")).toObject();
    const QJsonObject lists = o.value(QStringLiteral("lists")).toObject();
    Fields& f = form();
    for (const FieldSpec& s : m_table) {
        if (!kept(s)) continue;
        if (s.kind == FieldKind::list) {
            const int index = lists.value(s.name).toInt(-1);
            // The list may be shorter now than when the draft was saved. With a saved index of 4
            // and 3 items, 4 < 3 fails and the list keeps its present choice; a missing entry
            // reads as -1 and is passed over too.
            if (index >= 0 && index < f.items(s.name).size()) f.setIndex(s.name, index);
        } else if (values.contains(s.name)) {
            // A field saved empty is set to empty, while one the draft does not contain keeps the
            // value the form was filled with.
            f.set(s.name, values.value(s.name).toString());
        }
    }
    Values extra;
    const QJsonObject e = o.value(QStringLiteral("extra")).toObject();
    for (auto it = e.begin(); it != e.end(); ++it)
        extra.insert(it.key(), it.value().toString());
    // A store of these entries may have gone out under this key.
    m_requestKey.set(o.value(RequestKey::field()).toString());
    // Called after the fields and lists are set, so the form can work out values that depend on
    // them.
    if (m_hooks.restored) m_hooks.restored(extra);
}

QString FormDraft::requestKey() {
    // Read before take(), since afterwards a new key could not be told from one already in use. A
    // new key is written at once, without waiting for the quiet ticks.
    const bool made = m_requestKey.value().isEmpty();
    const QString key = m_requestKey.take();
    if (made && state() == State::keeping) write();
    return key;
}

void FormDraft::onChanged(bool byUser) {
    if (state() != State::keeping) return;
    // Filling the form is not the clerk's entry: a draft starts with the
    // first change of theirs, and then follows every change (a looked-up
    // address, a computed fee).
    if (byUser) m_armed = true;
    if (!m_armed) return;
    m_dirty = true;
    m_quiet = 0;
}

void FormDraft::tick() {
    if (state() != State::keeping || !m_dirty) return;
    // Each change sets the count back to 0. With kQuietTicks at 9, eight ticks after a change only
    // count and the ninth writes; a change after the eighth starts the count over.
    if (++m_quiet >= kQuietTicks) write();
}

void FormDraft::write() {
    m_dirty = false;
    m_quiet = 0;
    const Fields& f = form();
    QJsonObject values, lists;
    for (const FieldSpec& s : m_table) {
        if (!kept(s)) continue;
        // Lists are saved by index and the rest as text, in separate objects that restore() reads
        // by the same split.
        if (s.kind == FieldKind::list)
            lists.insert(s.name, f.index(s.name));
        else
            values.insert(s.name, f.value(s.name));
    }
    QJsonObject extra;
    if (m_hooks.extra) {
        const Values x = m_hooks.extra();
        for (auto it = x.begin(); it != x.end(); ++it)
            extra.insert(it.key(), it.value());
    }
    // The full key goes in because begin() compares it. The time is UTC and begin() turns it to
    // local time: 03:00Z is shown as 12:00 in Japan.
    const QJsonObject o{{QStringLiteral("key"), m_key},
                        {QStringLiteral("form"), parentScreen()->instanceName()},
                        {QStringLiteral("saved"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                        {QStringLiteral("fields"), values},
                        {QStringLiteral("lists"), lists},
                        {QStringLiteral("extra"), extra},
                        {RequestKey::field(), m_requestKey.value()}};
    // The folder is the user's alone too: the drafts hold customers' data.
    const QString folder = QFileInfo(m_path).absolutePath();
    const bool folderOk = makeLocalFolder(folder, true);
    if (folderOk && writeLocalFile(m_path, QJsonDocument(o).toJson(QJsonDocument::Compact), true))
        ++m_writes;
    else
        app()->localFileNotWritten();
}

void FormDraft::discard() {
    m_question->withdraw();
    m_requestKey.clear();
    // The path is empty until the first begin(), and then there is no file to remove.
    if (!m_path.isEmpty()) QFile::remove(m_path);
    m_dirty = m_armed = false;
    m_pending.clear();
    enter(State::idle);
    setActive(false);
}

void FormDraft::stop() {
    m_question->withdraw();
    // If the question is still unanswered, nothing is written and the file stays as it was, to be
    // offered again at the next begin() with this key.
    if (state() == State::keeping && m_dirty) write();
    m_pending.clear();
    enter(State::idle);
    setActive(false);
}

} // namespace kaden
