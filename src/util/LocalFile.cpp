#include "LocalFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kaden {

LocalRead readLocalFile(const QString& path, qint64 cap) {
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

} // namespace

bool writeLocalFile(const QString& path, const QByteArray& bytes, bool ownerOnly) {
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

} // namespace kaden
