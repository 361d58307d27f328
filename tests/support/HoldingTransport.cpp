/*
 * Wraps the real HTTP transport and parks the client's callback for a held command in a shared
 * record. Two events complete a record: the reply coming in, and the test calling release() or
 * fail(). Whichever comes second runs the callback and drops the record from m_held. Commands that
 * are not held pass straight through and leave only a count.
 */
#include "HoldingTransport.h"

namespace kaden::test {

namespace {
QString commandOf(const FormPairs& pairs) {
    for (const auto& [name, value] : pairs)
        if (name == QLatin1String("command")) return value;
    return QString();
}
} // namespace

HoldingTransport::HoldingTransport(int timeoutMs)
    : m_http(std::make_unique<HttpTransport>(m_cookies.filePath(QStringLiteral("cookies.txt")), timeoutMs)) {}

HoldingTransport::~HoldingTransport() = default;

void HoldingTransport::hold(const QString& command) { m_holding.insert(command); }

namespace {
PostResult asFailed() {
    PostResult r;
    r.problem = QStringLiteral("Connection closed");
    return r;
}
} // namespace

void HoldingTransport::release(const QString& command) { handOver(command, false); }

void HoldingTransport::fail(const QString& command) { handOver(command, true); }

void HoldingTransport::handOver(const QString& command, bool failing) {
    // Taken off before any callback runs, so a request of the same command posted from inside one
    // goes straight through instead of being held.
    m_holding.remove(command);
    // Walks a copy, because a callback may post again and change m_held during the loop.
    const QList<std::shared_ptr<Held>> held = m_held;
    for (const std::shared_ptr<Held>& h : held) {
        if (h->command != command) continue;
        h->released = true;
        h->failing = failing;
        if (!h->result) continue; // handed over when it comes in
        m_held.removeOne(h);
        h->done(failing ? asFailed() : *h->result);
    }
}

int HoldingTransport::arrived(const QString& command) const {
    int n = 0;
    for (const std::shared_ptr<Held>& h : m_held)
        if (h->command == command && h->result) ++n;
    return n;
}

bool HoldingTransport::post(const QUrl& url, const FormPairs& pairs, std::function<void(const PostResult&)> done) {
    const QString command = commandOf(pairs);
    ++m_posted[command];
    if (!m_holding.contains(command)) return m_http->post(url, pairs, std::move(done));
    auto h = std::make_shared<Held>(Held{command, std::move(done), std::nullopt, false});
    m_held.append(h);
    const bool started = m_http->post(url, pairs, [this, h](const PostResult& r) {
        h->result = r;
        if (!h->released) return;
        m_held.removeOne(h);
        h->done(h->failing ? asFailed() : r);
    });
    // A request that never started gets no reply to complete its record, so the record must not
    // stay in the list.
    if (!started) m_held.removeOne(h);
    return started;
}

} // namespace kaden::test
