/*
 * Keeps a failure count and an end of waiting per key, under one mutex that guards the table. The
 * caller asks waitFor() before a check and reports the result with failed() or succeeded().
 */
#include "LoginThrottle.h"

namespace {
// Beyond this many keys the forgotten ones are swept out, so that a flood of
// made-up login IDs cannot grow the table without end.
constexpr qsizetype kSweepAt = 20000;
} // namespace

qint64 LoginThrottle::delayAfter(int failures) {
    if (failures < kFreeFailures) return 0;
    const int doublings = failures - kFreeFailures;
    // Caps large counts before the shift could overflow; 5 failures give 1 s, 6 give 2 s, 13 give
    // 256 s, and 14 would give 512 s, so 300 s.
    if (doublings >= 20) return kMaxDelaySeconds;
    return qMin<qint64>(qint64(1) << doublings, kMaxDelaySeconds);
}

qint64 LoginThrottle::waitFor(const QString& key, qint64 now) {
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend()) return 0;
    return it->until > now ? it->until - now : 0;
}

void LoginThrottle::failed(const QString& key, qint64 now) {
    QMutexLocker lock(&m_mutex);
    // Swept before the reference below is taken, since erasing could invalidate it.
    if (m_entries.size() >= kSweepAt) prune(now);
    Entry& e = m_entries[key];
    if (e.failures > 0 && now - e.last > kForgetAfterSeconds) e = {};
    ++e.failures;
    e.last = now;
    e.until = now + delayAfter(e.failures);
}

void LoginThrottle::succeeded(const QString& key) {
    QMutexLocker lock(&m_mutex);
    m_entries.remove(key);
}

// Takes no lock itself: failed() already holds the mutex, which is not recursive.
void LoginThrottle::prune(qint64 now) {
    for (auto it = m_entries.begin(); it != m_entries.end();)
        if (now - it->last > kForgetAfterSeconds || (it->failures < kFreeFailures && it->until <= now))
            it = m_entries.erase(it);
        else
            ++it;
}
