#pragma once
#include "net/FormPairs.h"
#include "net/Transport.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

namespace kaden::test {

// A transport that answers from a script instead of a server, for rule tests
// at model level: it keeps every request exactly as sent and answers each
// command with the text the test gave it (or the head office's usual reply
// from tests/data/replies/<command>.txt), on the next turn of the event loop.
class ScriptedTransport : public QObject, public Transport {
public:
    struct Sent {
        QUrl url;
        FormPairs pairs;
        QString command() const { return field(QStringLiteral("command")); }
        QString field(const QString& name) const;
        QString text() const { return joinPairs(pairs); }
    };

    // The reply text to a command from now on ("key=value&...").
    void answer(const QString& command, const QString& body) { m_replies.insert(command, body); }
    // A command whose request fails after it started (network, HTTP status).
    void fail(const QString& command) { m_failing.insert(command, true); }
    // The command is answered again (its answer or its stored reply).
    void recover(const QString& command) { m_failing.remove(command); }
    // A command whose request cannot even start (the sending call refuses).
    void refuseToStart(const QString& command) { m_refused.insert(command, true); }
    // The stored reply of a command from tests/data/replies ("kekka=1" when none).
    static QString storedReply(const QString& command);

    bool post(const QUrl& url, const FormPairs& pairs, std::function<void(const PostResult&)> done) override;

    // Requests as sent, oldest first; of one command.
    QList<Sent> sent;
    QList<Sent> sentOf(const QString& command) const;

private:
    QHash<QString, QString> m_replies;
    QHash<QString, bool> m_failing;
    QHash<QString, bool> m_refused;
};

} // namespace kaden::test
