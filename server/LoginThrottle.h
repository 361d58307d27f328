#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

// Failed password checks, counted per login ID and per client. After a few
// free tries each further failure makes the key wait longer (1 s, 2 s, 4 s ...
// up to 5 minutes); while a key waits, a check is refused at once, before any
// password is derived, so that guessing and flooding cost the sender a refusal
// and the server almost nothing. A key forgets its failures after an hour
// without one, and a successful check clears it. Kept in memory: a restart
// forgets it.
class LoginThrottle {
public:
    static constexpr int kFreeFailures = 5;
    static constexpr qint64 kMaxDelaySeconds = 300;
    static constexpr qint64 kForgetAfterSeconds = 3600;

    // Seconds the key still has to wait; 0 when a check may run.
    qint64 waitFor(const QString& key, qint64 now);
    void failed(const QString& key, qint64 now);
    void succeeded(const QString& key);

    static qint64 delayAfter(int failures);

private:
    struct Entry {
        int failures = 0;
        qint64 last = 0;
        qint64 until = 0;
    };
    void prune(qint64 now);

    QMutex m_mutex;
    QHash<QString, Entry> m_entries;
};
