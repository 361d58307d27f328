#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <list>
#include <memory>

// Failed password checks. Each check is counted under three keys: the login
// ID, the client, and the pair of both. After a few free tries each further
// failure makes a key wait longer (1 s, 2 s, 4 s ... up to 5 minutes); while a
// key waits, a check is refused at once, before any password is derived, so
// that guessing and flooding cost the sender a refusal and the server almost
// nothing.
//
// Which keys hold a check back depends on who sends it. A client that has
// logged in as the member before is held by its own failures only (the pair
// and the client), so that strangers guessing at the login ID cannot keep the
// member's own shop out; any other client is held by the login ID's count as
// well. A success clears the pair and the client, and the login ID's count
// only when the check came from a stranger (a known client's success says
// nothing about the strangers' guesses).
//
// Keys are hashes of fixed size, whatever the login ID sent. A key forgets its
// failures an hour after it was last seen (a refused check counts as seen, so
// a key under attack stays held). The counts live behind ThrottleCounts.
class ThrottleCounts {
public:
    struct Key {
        quint64 hi = 0, lo = 0;
        bool operator==(const Key& o) const { return hi == o.hi && lo == o.lo; }
    };
    struct Count {
        int failures = 0;
        qint64 last = 0;  // the last failure
        qint64 until = 0; // checks wait until then
        qint64 seen = 0;  // the last failure or refusal
    };
    virtual ~ThrottleCounts() = default;
    // The count of the key, zero when it has none; `now` marks it seen when it waits.
    virtual Count get(const Key& key, qint64 now) = 0;
    virtual void put(const Key& key, const Count& count) = 0;
    virtual void remove(const Key& key) = 0;
};

inline size_t qHash(const ThrottleCounts::Key& k, size_t seed = 0) {
    return ::qHash(k.hi ^ (k.lo * 0x9E3779B97F4A7C15ull), seed);
}

// The counts in this process's memory, bounded. Keys are let go by age, never
// by a sweep: first those an hour unseen; when the table is full, those under
// the free tries seen longest ago while they take more than a quarter of it,
// else whichever key was seen longest ago. A flood of made-up login IDs
// therefore pushes out other made-up IDs; a held key goes only after a
// table's worth of held keys newer than its last try.
class MemoryThrottleCounts : public ThrottleCounts {
public:
    explicit MemoryThrottleCounts(qsizetype capacity = 200000, int heldFrom = 5);
    Count get(const Key& key, qint64 now) override;
    void put(const Key& key, const Count& count) override;
    void remove(const Key& key) override;
    qsizetype size() const { return m_entries.size(); }

private:
    struct Entry {
        Count count;
        bool held = false;
        std::list<Key>::iterator at;
    };
    void unlink(Entry& e);
    void link(const Key& key, Entry& e);
    void makeRoom(qint64 now);

    qsizetype m_capacity;
    int m_heldFrom;
    QHash<Key, Entry> m_entries;
    std::list<Key> m_free; // oldest seen first
    std::list<Key> m_held; // oldest seen first
};

class Store;

// The counts in the database, in the caller's transaction, so that every server
// process on it counts the same failures. Keys an hour unseen are let go as
// new failures are counted.
class StoreThrottleCounts : public ThrottleCounts {
public:
    explicit StoreThrottleCounts(const Store& store) : m_store(store) {}
    Count get(const Key& key, qint64 now) override;
    void put(const Key& key, const Count& count) override;
    void remove(const Key& key) override;

private:
    const Store& m_store;
};

class LoginThrottle {
public:
    static constexpr int kFreeFailures = 5;
    static constexpr qint64 kMaxDelaySeconds = 300;
    static constexpr qint64 kForgetAfterSeconds = 3600;

    explicit LoginThrottle(std::unique_ptr<ThrottleCounts> counts = {});

    struct Attempt {
        QString site;
        QString login;
        QString client;          // empty for a client without a cookie of ours
        bool knownClient = false; // has logged in as this login ID's member before
    };

    // Seconds the attempt still has to wait; 0 when a check may run.
    qint64 waitFor(const Attempt& attempt, qint64 now);
    void failed(const Attempt& attempt, qint64 now);
    void succeeded(const Attempt& attempt);

    static qint64 delayAfter(int failures);

private:
    enum class Kind : char { login = 'l', client = 'c', pair = 'p' };
    static ThrottleCounts::Key keyOf(Kind kind, const Attempt& attempt);
    qint64 waitOf(Kind kind, const Attempt& attempt, qint64 now);
    void fail(Kind kind, const Attempt& attempt, qint64 now);

    QMutex m_mutex;
    std::unique_ptr<ThrottleCounts> m_counts;
};
