/*
 * Splits a reply at "&" and files each piece under the text before its first "="; nothing is
 * percent-decoded.
 */
#include "ReplyMap.h"

namespace kaden {

ReplyMap parseReply(const QString& text) {
    ReplyMap map;
    const QStringList pieces = text.split(QLatin1Char('&'));
    for (const QString& piece : pieces) {
        const qsizetype first = piece.indexOf(QLatin1Char('='));
        if (first < 0) {
            map.insert(piece, QString());
            continue;
        }
        const qsizetype second = piece.indexOf(QLatin1Char('='), first + 1);
        // A second "=" ends the value: "a=b=c" gives len 3 - 1 - 1 = 1, so `a` holds "b".
        const qsizetype len = second < 0 ? -1 : second - first - 1;
        QString value = piece.mid(first + 1, len);
        if (value.isNull())
            value = QLatin1String("");
        map.insert(piece.left(first), value);
    }
    return map;
}

} // namespace kaden
