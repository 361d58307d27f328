/*
 * Records each request it accepts and replies from scripted or stored text, without any network.
 * Refusal is checked first, then failure, then the reply text.
 */
#include "ScriptedTransport.h"

#include <QFile>
#include <QTimer>

namespace kaden::test {

QString ScriptedTransport::Sent::field(const QString& name) const {
    for (const auto& [n, v] : pairs)
        if (n == name)
            return v;
    return QString();
}

QString ScriptedTransport::storedReply(const QString& command) {
    QFile f(qEnvironmentVariable("KADEN_TEST_DATA") + QStringLiteral("/replies/") + command + QStringLiteral(".txt"));
    // A command without a stored reply gets a plain acknowledgement.
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("kekka=1");
    return QString::fromUtf8(f.readAll()).trimmed();
}

bool ScriptedTransport::post(const QUrl& url, const FormPairs& pairs, std::function<void(const PostResult&)> done) {
    const Sent s{url, pairs};
    // A refused command is neither recorded nor answered: the caller gets false and done is never
    // called.
    if (m_refused.value(s.command())) return false;
    sent.append(s);
    const QString command = s.command();
    PostResult r;
    if (m_failing.value(command)) {
        r.problem = QStringLiteral("HTTP 500");
    } else {
        r.ok = true;
        r.body = m_replies.contains(command) ? m_replies.value(command) : storedReply(command);
    }
    // The callback runs only after post() has returned, as with a real request, and is dropped if
    // this transport is destroyed first.
    QTimer::singleShot(0, this, [done = std::move(done), r] { done(r); });
    return true;
}

QList<ScriptedTransport::Sent> ScriptedTransport::sentOf(const QString& command) const {
    QList<Sent> out;
    for (const Sent& s : sent)
        if (s.command() == command)
            out.append(s);
    return out;
}

} // namespace kaden::test
