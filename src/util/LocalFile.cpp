#include "LocalFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kaden {

LocalRead readLocalFile(const QString& path, qint64 cap) {
    finishLocalWrites();
    LocalRead r;
    if (path.isEmpty() || cap < 0)
        return r;
    const QFileInfo info(path);
    if (!info.isFile())
        return r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    r.found = true;
    r.bytes = f.read(cap);
    // One byte more tells whether the bound cut the file.
    r.cut = !f.read(1).isEmpty();
    return r;
}

QList<QByteArray> localLines(const LocalRead& read, qsizetype maxLine) {
    QList<QByteArray> lines;
    const QByteArray& b = read.bytes;
    qsizetype from = 0;
    while (from < b.size()) {
        const qsizetype lf = b.indexOf('\n', from);
        if (lf < 0 && read.cut)
            break; // the rest of this line lies beyond the bound
        const qsizetype to = lf < 0 ? b.size() : lf;
        qsizetype len = to - from;
        if (len > 0 && b.at(to - 1) == '\r')
            --len;
        if (len <= maxLine)
            lines.append(b.mid(from, len));
        from = to + 1;
    }
    return lines;
}

namespace {

// The file already holds these bytes, with no wider permissions than asked.
bool alreadyHolds(const QString& path, const QByteArray& bytes, bool ownerOnly) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != bytes.size())
        return false;
    if (ownerOnly && (info.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                             QFileDevice::WriteUser)))
        return false;
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readAll() == bytes;
}


bool writeNow(const QString& path, const QByteArray& bytes, bool ownerOnly) {
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Every write waits for the disk (QSaveFile syncs before it renames), a
    // wait the start-up would otherwise pay on each connection for the same
    // address and cookies.
    if (alreadyHolds(path, bytes, ownerOnly))
        return true;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    if (ownerOnly)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.commit();
}


// The one thread that writes for writeLocalFileLater, started with the
// first such write; it ends with the process, after the last write asked.
class LaterWrites {
public:
    static LaterWrites& instance() {
        static LaterWrites w;
        return w;
    }
    void add(const QString& path, const QByteArray& bytes, bool ownerOnly, QObject* context,
             std::function<void(bool)> done) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_queue.push_back({path, bytes, ownerOnly, QPointer<QObject>(context), std::move(done)});
        ++m_asked;
        m_wake.notify_one();
    }
    void finish() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_thread.joinable() && std::this_thread::get_id() == m_thread.get_id())
            return; // the writer itself
        const quint64 upTo = m_asked;
        m_finished.wait(lock, [&] { return m_done >= upTo; });
    }
    ~LaterWrites() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    struct Write {
        QString path;
        QByteArray bytes;
        bool ownerOnly;
        QPointer<QObject> context;
        std::function<void(bool)> done;
    };
    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            Write w = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            const bool written = writeNow(w.path, w.bytes, w.ownerOnly);
            // Told in the application's thread, where `context` is looked at.
            if (w.done && QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [context = std::move(w.context), done = std::move(w.done), written] {
                        if (context) done(written);
                    },
                    Qt::QueuedConnection);
            lock.lock();
            ++m_done;
            m_finished.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_finished;
    std::deque<Write> m_queue;
    quint64 m_asked = 0, m_done = 0;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace

bool writeLocalFile(const QString& path, const QByteArray& bytes, bool ownerOnly) {
    finishLocalWrites();
    return writeNow(path, bytes, ownerOnly);
}

void writeLocalFileLater(const QString& path, const QByteArray& bytes, bool ownerOnly, QObject* context,
                         std::function<void(bool written)> done) {
    LaterWrites::instance().add(path, bytes, ownerOnly, context, std::move(done));
}

void finishLocalWrites() { LaterWrites::instance().finish(); }

} // namespace kaden
