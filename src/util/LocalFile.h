#pragma once
#include "util/Export.h"
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QObject;

namespace kaden {

// The client's own files (address file, cookie file, client.ini, window.ini,
// drafts) are a few lines each. Reading is bounded, so that a damaged or
// enormous file cannot stall the start; writing goes through a temporary file
// that replaces the old one only when complete, so a crash or a full disk
// leaves the old file. A name in the client's folder is the client's own: a
// link standing there is neither read through nor written through (it reads
// as missing, and a write replaces the link itself), and a pipe or device
// there is never opened.

// Bounds of what is read, in bytes.
constexpr qint64 kAddressFileCap = 8 * 1024;
constexpr qint64 kCookieFileCap = 256 * 1024;
constexpr qint64 kSettingsFileCap = 64 * 1024;
// A line longer than this is not one of ours and is skipped.
constexpr qsizetype kLocalLineCap = 8 * 1024;

struct LocalRead {
    bool found = false; // a regular file that could be opened
    bool cut = false;   // the file holds more than the bound
    QByteArray bytes;   // at most the bound
};

// Reads at most cap bytes of a regular file (a link, folder, device or pipe
// is treated as missing), once the writes asked of writeLocalFileLater before
// are done.
KADEN_EXPORT LocalRead readLocalFile(const QString& path, qint64 cap);

// The complete lines of what was read, without their LF or CR LF. A last
// line cut off by the bound and any line longer than maxLine are dropped.
KADEN_EXPORT QList<QByteArray> localLines(const LocalRead& read, qsizetype maxLine = kLocalLineCap);

// Writes the whole file, creating its folder; the old file stays until the
// new one is complete. ownerOnly: readable and writable by the user only.
// A file that already holds exactly these bytes (and, with ownerOnly, is the
// user's only) is left as it is. The writes asked of writeLocalFileLater
// before are done first.
KADEN_EXPORT bool writeLocalFile(const QString& path, const QByteArray& bytes, bool ownerOnly = false);

// The same write on a thread of its own: each write waits for the disk to
// hold it, a wait of milliseconds on a slow disk that would otherwise hold
// the window. The writes are done one at a time, in the order asked for.
// `done`, when given, is called with the outcome in the application's
// thread (where `context`, an object of that thread, lives), once its event
// loop runs, and only if `context` is still there.
KADEN_EXPORT void writeLocalFileLater(const QString& path, const QByteArray& bytes, bool ownerOnly,
                                      QObject* context = nullptr, std::function<void(bool written)> done = {});
// Makes the folder (and those above it) where missing; ownerOnly: the folder
// is the user's alone. False when it cannot be made, or when a link or
// anything but a folder stands at its name (its permissions are never set
// through a link).
KADEN_EXPORT bool makeLocalFolder(const QString& path, bool ownerOnly);

// Returns once every write asked of writeLocalFileLater so far is done (the
// client calls it before it goes away).
KADEN_EXPORT void finishLocalWrites();

} // namespace kaden
