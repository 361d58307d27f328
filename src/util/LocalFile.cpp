#include "LocalFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kaden {

#ifdef Q_OS_UNIX

namespace {

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

// Opens the regular file at path itself for reading: a link is not
// followed, and a pipe or device is never opened (a pipe without a writer
// would hold the start for ever; a device may do something on open). -1
// when the path is not a regular file of its own.
int openRegular(const QString& path) {
    const QByteArray p = nativePath(path);
    struct stat before {};
    if (::lstat(p.constData(), &before) != 0 || !S_ISREG(before.st_mode))
        return -1;
    const int fd = ::open(p.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The same file that was looked at, not one put there since.
    struct stat now {};
    if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != before.st_dev ||
        now.st_ino != before.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads up to max bytes; false on a read error.
bool readUpTo(int fd, QByteArray& into, qint64 max) {
    into.clear();
    while (into.size() < max) {
        char buf[16384];
        const ssize_t n = ::read(fd, buf, size_t(std::min<qint64>(sizeof buf, max - into.size())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        into.append(buf, qsizetype(n));
    }
    return true;
}

} // namespace

LocalRead readLocalFile(const QString& path, qint64 cap) {
    finishLocalWrites();
    LocalRead r;
    if (path.isEmpty() || cap < 0)
        return r;
    const int fd = openRegular(path);
    if (fd < 0)
        return r;
    QByteArray extra;
    // One byte more tells whether the bound cut the file.
    if (readUpTo(fd, r.bytes, cap) && readUpTo(fd, extra, 1)) {
        r.found = true;
        r.cut = !extra.isEmpty();
    } else {
        r.bytes.clear();
    }
    ::close(fd);
    return r;
}

#else

LocalRead readLocalFile(const QString& path, qint64 cap) {
    finishLocalWrites();
    LocalRead r;
    if (path.isEmpty() || cap < 0)
        return r;
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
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

#endif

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

#ifdef Q_OS_UNIX

// The file already holds these bytes, with no wider permissions than asked.
bool alreadyHolds(const QString& path, const QByteArray& bytes, bool ownerOnly) {
    const int fd = openRegular(path);
    if (fd < 0)
        return false;
    struct stat st {};
    QByteArray held;
    const bool same = ::fstat(fd, &st) == 0 && st.st_size == bytes.size() &&
                      (!ownerOnly || (st.st_mode & 077) == 0) && readUpTo(fd, held, bytes.size() + 1) &&
                      held == bytes;
    ::close(fd);
    return same;
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The new file is made beside the old one under a name of its own (never
// an existing entry: O_EXCL, and a link in its place is not followed), and
// renamed over the old one once it is on the disk. The rename replaces the
// entry itself: a link standing at the file's name is replaced, never the
// file, pipe or device it points at.
bool writeNow(const QString& path, const QByteArray& bytes, bool ownerOnly) {
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Every write waits for the disk, a wait the start-up would otherwise
    // pay on each connection for the same address and cookies.
    if (alreadyHolds(path, bytes, ownerOnly))
        return true;
    const QByteArray target = nativePath(path);
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return false; // a folder where the file should be is left alone
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = target + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    ownerOnly ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

#else

// The file already holds these bytes, with no wider permissions than asked.
bool alreadyHolds(const QString& path, const QByteArray& bytes, bool ownerOnly) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() != bytes.size())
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
    if (alreadyHolds(path, bytes, ownerOnly))
        return true;
    // A link at the file's name is taken away first, so that the new file
    // replaces the link and not what it points at.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path))
        return false;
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

#endif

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

bool makeLocalFolder(const QString& path, bool ownerOnly) {
    if (path.isEmpty() || !QDir().mkpath(path))
        return false;
#ifdef Q_OS_UNIX
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (ok && ownerOnly && (st.st_mode & 07777) != 0700)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
#else
    if (QFileInfo(path).isSymLink())
        return false;
    return !ownerOnly || QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner);
#endif
}

void finishLocalWrites() { LaterWrites::instance().finish(); }

} // namespace kaden
