#pragma once
#include "util/Export.h"
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QNetworkCookie>

namespace kaden {

// The cookies of a cookie file's text that are still in force at `now`:
// one cookie line per text line; lines that do not parse, and lines longer
// than a cookie can be, are skipped; a cut file (cut = true) loses only its
// unfinished last line.
KADEN_EXPORT QList<QNetworkCookie> parseCookieFile(const QByteArray& text, bool cut, const QDateTime& now);

} // namespace kaden
