/*
 * Writes an ordered pair list as an encoded form body, as a URL query or as plain text, keeping
 * the pairs' order.
 */
#include "FormPairs.h"

namespace kaden {

QByteArray encodeForm(const FormPairs& pairs) {
    QByteArray body;
    for (const auto& [name, value] : pairs) {
        if (!body.isEmpty())
            body += '&';
        // A value "a b&c" becomes a%20b%26c; a space is not written as "+".
        body += name.toUtf8().toPercentEncoding();
        body += '=';
        body += value.toUtf8().toPercentEncoding();
    }
    return body;
}

QUrl urlWithFields(const QString& address, const FormPairs& fields) {
    QByteArray text = address.toUtf8();
    if (!fields.isEmpty())
        text += (text.contains('?') ? '&' : '?') + encodeForm(fields);
    // The text is already encoded; parsing it as such keeps %26 from being encoded again.
    return QUrl::fromEncoded(text, QUrl::TolerantMode);
}

QString joinPairs(const FormPairs& pairs) {
    QString text;
    for (const auto& [name, value] : pairs) {
        if (!text.isEmpty())
            text += QLatin1Char('&');
        text += name + QLatin1Char('=') + value;
    }
    return text;
}

} // namespace kaden
