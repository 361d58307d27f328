/*
 * Decides how long a password check must wait, from failure counts kept per hashed key.
 * LoginThrottle turns an attempt into keys, asks a ThrottleCounts for their counts and works out
 * the delays, while the two stores, one in memory and one in the database, only keep, age and drop
 * counts. A caller asks waitFor before a check and reports the outcome with failed or succeeded.
 * Those three take the mutex; the private helpers and the memory store take no lock of their own
 * and rely on it.
 */
#include "LoginThrottle.h"

#include "Store.h"

#include <QCryptographicHash>
#include <QtEndian>

// ---- the counts in memory ----------------------------------------------------

MemoryThrottleCounts::MemoryThrottleCounts(qsizetype capacity, int heldFrom)
    : m_capacity(qMax<qsizetype>(1, capacity)), m_heldFrom(heldFrom) {}

void MemoryThrottleCounts::unlink(Entry& e) {
    (e.held ? m_held : m_free).erase(e.at);
}

// Picks the list from the count as it stands now, so the count must be written before this call.
// The choice is kept in the entry, which lets unlink find the right list even after the count has
// changed.
void MemoryThrottleCounts::link(const Key& key, Entry& e) {
    e.held = e.count.failures >= m_heldFrom;
    std::list<Key>& list = e.held ? m_held : m_free;
    e.at = list.insert(list.end(), key);
}

ThrottleCounts::Count MemoryThrottleCounts::get(const Key& key, qint64 now) {
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) return {};
    if (now - it->count.seen > LoginThrottle::kForgetAfterSeconds) {
        unlink(*it);
        m_entries.erase(it);
        return {};
    }
    if (it->count.until > now) {
        // A key that is still being tried stays at the young end.
        it->count.seen = now;
        // Relinking at the back keeps the list ordered by seen, which makeRoom depends on.
        unlink(*it);
        link(key, *it);
    }
    return it->count;
}

void MemoryThrottleCounts::put(const Key& key, const Count& count) {
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        unlink(*it);
    } else {
        // Room is made before the insert, so the new key cannot be the one pushed out and the
        // table never exceeds its capacity.
        makeRoom(count.seen);
        it = m_entries.insert(key, Entry{});
    }
    it->count = count;
    link(key, *it);
}

void MemoryThrottleCounts::remove(const Key& key) {
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) return;
    unlink(*it);
    m_entries.erase(it);
}

void MemoryThrottleCounts::makeRoom(qint64 now) {
    // Those unseen for an hour have forgotten their failures anyway.
    for (std::list<Key>* list : {&m_free, &m_held})
        while (!list->empty()) {
            const auto it = m_entries.find(list->front());
            // The list runs from oldest to newest seen, so the first key still fresh ends the
            // search.
            if (now - it->count.seen <= LoginThrottle::kForgetAfterSeconds) break;
            list->pop_front();
            m_entries.erase(it);
        }
    // A quarter of the room is kept for keys on their way to being held, so
    // that a table full of held keys still lets new ones count up; past that,
    // whichever was seen longest ago goes.
    while (m_entries.size() >= m_capacity) {
        bool fromFree = !m_free.empty();
        // With a capacity of 200000 the quarter is 50000: at 50001 free keys the oldest free one
        // goes, at 50000 the older of the two fronts.
        if (fromFree && !m_held.empty() && qsizetype(m_free.size()) <= m_capacity / 4)
            fromFree = m_entries.value(m_free.front()).count.seen < m_entries.value(m_held.front()).count.seen;
        std::list<Key>& list = fromFree ? m_free : m_held;
        // The key is a reference into the list, so the entry must go before pop_front destroys it.
        m_entries.remove(list.front());
        list.pop_front();
    }
}

// ---- the counts in the database ----------------------------------------------

ThrottleCounts::Count StoreThrottleCounts::get(const Key& key, qint64 now) {
    const QVariantList k{qint64(key.hi), qint64(key.lo)};
    Store::Rows q = m_store.exec(
        QStringLiteral("SELECT failures, last, until, seen FROM login_failures WHERE key_hi = ? AND key_lo = ?"), k);
    if (!q.next()) return {};
    Count c{q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toLongLong()};
    if (now - c.seen > LoginThrottle::kForgetAfterSeconds) {
        m_store.exec(QStringLiteral("DELETE FROM login_failures WHERE key_hi = ? AND key_lo = ?"), k);
        return {};
    }
    // Several refusals within one second cost a single write.
    if (c.until > now && c.seen != now) {
        c.seen = now;
        m_store.exec(QStringLiteral("UPDATE login_failures SET seen = ? WHERE key_hi = ? AND key_lo = ?"),
                     {now, k.at(0), k.at(1)});
    }
    return c;
}

void StoreThrottleCounts::put(const Key& key, const Count& count) {
    // Same limit as in get: a key seen exactly 3600 seconds ago is still kept.
    m_store.exec(QStringLiteral("DELETE FROM login_failures WHERE seen < ?"),
                 {count.seen - LoginThrottle::kForgetAfterSeconds});
    m_store.exec(QStringLiteral("INSERT INTO login_failures (key_hi, key_lo, failures, last, until, seen)"
                                " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (key_hi, key_lo) DO UPDATE SET"
                                " failures = excluded.failures, last = excluded.last, until = excluded.until,"
                                " seen = excluded.seen"),
                 {qint64(key.hi), qint64(key.lo), count.failures, count.last, count.until, count.seen});
}

void StoreThrottleCounts::remove(const Key& key) {
    m_store.exec(QStringLiteral("DELETE FROM login_failures WHERE key_hi = ? AND key_lo = ?"),
                 {qint64(key.hi), qint64(key.lo)});
}

// ---- the rules ---------------------------------------------------------------

LoginThrottle::LoginThrottle(std::unique_ptr<ThrottleCounts> counts)
    : m_counts(counts ? std::move(counts) : std::make_unique<MemoryThrottleCounts>(200000, kFreeFailures)) {}

// The fifth failure gives 1 second, the sixth 2, the thirteenth 256, and the fourteenth would give
// 512 but is cut to 300. The early return keeps the shift within 64 bits for large counts.
qint64 LoginThrottle::delayAfter(int failures) {
    if (failures < kFreeFailures) return 0;
    const int doublings = failures - kFreeFailures;
    if (doublings >= 20) return kMaxDelaySeconds;
    return qMin<qint64>(qint64(1) << doublings, kMaxDelaySeconds);
}

ThrottleCounts::Key LoginThrottle::keyOf(Kind kind, const Attempt& a) {
    // Lengths before each part, so that no two attempts' parts run together
    // into one key.
    QCryptographicHash h(QCryptographicHash::Sha256);
    // The kind is hashed first, so a login key and a client key differ even when their texts
    // agree.
    const char k = char(kind);
    h.addData(QByteArrayView(&k, 1));
    const auto part = [&h](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        const quint64 n = qToLittleEndian(quint64(bytes.size()));
        h.addData(QByteArrayView(reinterpret_cast<const char*>(&n), sizeof n));
        h.addData(bytes);
    };
    if (kind != Kind::client) {
        part(a.site);
        part(a.login);
    }
    // Clients that send no identifier all share one count.
    if (kind != Kind::login) part(a.client.isEmpty() ? QStringLiteral("-") : a.client);
    const QByteArray d = h.result();
    // The first 16 of the digest's 32 bytes make the key, read in a fixed byte order so that
    // machines sharing a database agree on it.
    return {qFromLittleEndian<quint64>(d.constData()), qFromLittleEndian<quint64>(d.constData() + 8)};
}

qint64 LoginThrottle::waitOf(Kind kind, const Attempt& a, qint64 now) {
    const ThrottleCounts::Count c = m_counts->get(keyOf(kind, a), now);
    return c.until > now ? c.until - now : 0;
}

qint64 LoginThrottle::waitFor(const Attempt& a, qint64 now) {
    QMutexLocker lock(&m_mutex);
    // Both counts are always read, so each waiting key is marked as seen even when the other has
    // the longer wait.
    const qint64 own = qMax(waitOf(Kind::client, a, now), waitOf(a.knownClient ? Kind::pair : Kind::login, a, now));
    return own;
}

void LoginThrottle::fail(Kind kind, const Attempt& a, qint64 now) {
    const ThrottleCounts::Key key = keyOf(kind, a);
    ThrottleCounts::Count c = m_counts->get(key, now);
    // Refusals keep a key seen but do not renew its last failure. After a failure at 0 and a
    // refusal at 299, get still returns the count at 3700, yet this failure starts again from 1.
    if (c.failures > 0 && now - c.last > kForgetAfterSeconds) c = {};
    ++c.failures;
    c.last = now;
    c.seen = now;
    // During the free tries this equals now, which waitOf reads as no wait.
    c.until = now + delayAfter(c.failures);
    m_counts->put(key, c);
}

void LoginThrottle::failed(const Attempt& a, qint64 now) {
    QMutexLocker lock(&m_mutex);
    // A known client's failure also raises the login ID's count, which waitFor applies only to
    // other clients.
    fail(Kind::login, a, now);
    fail(Kind::client, a, now);
    if (a.knownClient) fail(Kind::pair, a, now);
}

void LoginThrottle::succeeded(const Attempt& a) {
    QMutexLocker lock(&m_mutex);
    m_counts->remove(keyOf(Kind::pair, a));
    m_counts->remove(keyOf(Kind::client, a));
    if (!a.knownClient) m_counts->remove(keyOf(Kind::login, a));
}
