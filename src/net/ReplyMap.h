#pragma once
#include "util/Export.h"
#include <QHash>
#include <QString>

namespace kaden {

// Key/value map of one server reply. A key whose piece had no "=" is kept
// with a null value; lookups read it, like a missing key, as "".
using ReplyMap = QHash<QString, QString>;

// The one parsing rule for every reply: split at "&"; key up to the first
// "="; value from there to the second "=" (or the end of the piece); later
// pieces win; no decoding or trimming, a trailing line break stays.
KADEN_EXPORT ReplyMap parseReply(const QString& text);

// Whether a reply is a reply text at all: key=value pieces joined by "&",
// each key of letters, digits and "_" (a trailing line break allowed).
KADEN_EXPORT bool isReplyText(const QString& text);

inline QString mapLookup(const ReplyMap& map, const QString& key) {
    const auto it = map.constFind(key);
    return it == map.constEnd() || it->isNull() ? QString(QLatin1String("")) : *it;
}

} // namespace kaden
