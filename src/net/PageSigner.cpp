/*
 * Signs form fields with a keyed hash and appends the time stamp and the signature as two more
 * pairs.
 */
#include "PageSigner.h"

#include <QMessageAuthenticationCode>

namespace kaden {

FormPairs PageSigner::sign(const FormPairs& fields, const QString& loginId, const QString& key, qint64 time) {
    if (key.isEmpty())
        return fields;
    const QByteArray stamp = QByteArray::number(time);
    // The hash depends on the fields' order and encoding, so changing either changes the
    // signature.
    const QByteArray text = loginId.toUtf8() + '\n' + stamp + '\n' + encodeForm(fields);
    const QByteArray mac = QMessageAuthenticationCode::hash(text, key.toUtf8(), QCryptographicHash::Sha256).toHex();
    FormPairs out = fields;
    out.append({QStringLiteral("syomeitoki"), QString::fromLatin1(stamp)});
    out.append({QStringLiteral("syomei"), QString::fromLatin1(mac)});
    return out;
}

} // namespace kaden
