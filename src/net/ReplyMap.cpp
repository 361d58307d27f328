/*
 * Turns a server reply's text into a key/value map and, separately, tests whether text has that
 * shape; the parser makes no such test itself and takes malformed text without complaint.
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
        // For "a=b=c" first is 1 and second is 3, so the length is 1 and the value "b".
        const qsizetype len = second < 0 ? -1 : second - first - 1;
        QString value = piece.mid(first + 1, len);
        if (value.isNull())
            value = QLatin1String("");
        map.insert(piece.left(first), value);
    }
    return map;
}

bool isReplyText(const QString& text) {
    QStringView body(text);
    while (body.endsWith(QLatin1Char('\n')) || body.endsWith(QLatin1Char('\r')))
        body.chop(1);
    if (body.isEmpty())
        return false;
    for (const QChar c : body)
        if (c == QChar::ReplacementCharacter || c == QChar::Null)
            return false;
    for (const QStringView piece : body.split(QLatin1Char('&'))) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        // No "=" gives -1 and an empty key 0, so "a=1&" fails on its empty last piece.
        if (eq <= 0)
            return false;
        for (const QChar c : piece.first(eq))
            if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('_'))
                return false;
    }
    return true;
}

} // namespace kaden
