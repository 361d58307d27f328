#pragma once
#include "net/Transport.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace kaden::test {

// The client's real HTTP transport, with the replies of chosen commands held
// back until the test lets them in: the request goes to the head office at
// once and its answer is read as usual, but the client gets it only on
// release(). So a test can have an answer land after the clerk has moved on
// (registered, emptied the form, closed the screen). Commands are matched by
// the request's `command` field ("address" for the postal-code service).
// It keeps its cookies in a folder of its own; it must outlive the client
// that uses it.
class HoldingTransport : public Transport {
public:
    explicit HoldingTransport(int timeoutMs = 5000);
    ~HoldingTransport() override;

    // Replies of `command` are held from now on.
    void hold(const QString& command);
    // Hands the held replies of `command` to the client, oldest first, and
    // holds no more of them. A held request whose answer has not come in
    // yet is handed over when it does.
    void release(const QString& command);
    // The same, but each held request fails as a dropped connection does,
    // whatever the head office answered.
    void fail(const QString& command);
    // Held replies of `command` that have come in from the head office.
    int arrived(const QString& command) const;
    // Requests of `command` sent so far, held or not.
    int posted(const QString& command) const { return m_posted.value(command); }

    bool post(const QUrl& url, const FormPairs& pairs, std::function<void(const PostResult&)> done) override;

private:
    void handOver(const QString& command, bool failing);
    struct Held {
        QString command;
        std::function<void(const PostResult&)> done;
        std::optional<PostResult> result;
        bool released = false;
        bool failing = false;
    };
    QTemporaryDir m_cookies;
    QSet<QString> m_holding;
    QHash<QString, int> m_posted;
    QList<std::shared_ptr<Held>> m_held;
    // Last: it goes first, while what its answers reach is still there.
    std::unique_ptr<HttpTransport> m_http;
};

} // namespace kaden::test
