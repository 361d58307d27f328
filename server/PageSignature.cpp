/*
 * Checks that a page address was signed with a page key of the member it names. valid() tests the
 * time stamp and the signature's length before it touches the store, then recomputes signature()
 * for each key of that member until one fits.
 */
#include "PageSignature.h"

#include "Members.h"
#include "Sessions.h"

#include <QMessageAuthenticationCode>

namespace pagesig {

namespace {

bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

// Fields a=1 and b="x y" give a=1&b=x%20y after the login and time lines. Order counts, so the
// same fields in another order give another signature.
QByteArray signature(const QString& key, const QString& login, qint64 time, const FormFields& fields) {
    QByteArray text = login.toUtf8() + '\n' + QByteArray::number(time) + '\n';
    bool first = true;
    for (const auto& [name, value] : fields.pairs) {
        // A signature cannot cover itself, and the time is already in the text.
        if (name == kTimeField || name == kSignatureField) continue;
        if (!first) text += '&';
        first = false;
        text += name.toUtf8().toPercentEncoding() + '=' + value.toUtf8().toPercentEncoding();
    }
    return QMessageAuthenticationCode::hash(text, key.toUtf8(), QCryptographicHash::Sha256).toHex();
}

bool valid(const Store& store, const QString& site, const FormFields& fields, qint64 now) {
    bool ok = false;
    const qint64 time = fields.value(kTimeField).toLongLong(&ok);
    // With now at 10000, stamps from 9400 to 10060 pass, both ends included.
    if (!ok || time < now - kValidSeconds || time > now + kClockSkewSeconds) return false;
    const QByteArray sent = fields.value(kSignatureField).toLatin1().toLower();
    if (sent.size() != 64) return false;
    const QString login = fields.value(QStringLiteral("idwa"));
    const qint64 member = login.isEmpty() ? 0 : members::idByLogin(store, site, login);
    if (member == 0) return false;
    // A member can have several page keys, and the address does not say which one signed it.
    for (const QString& key : sessions::pageKeys(store, site, member, now))
        if (sameBytes(signature(key, login, time, fields), sent)) return true;
    return false;
}

} // namespace pagesig
