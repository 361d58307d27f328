// The request builder: whatever a user types into a field (here: the input
// cut into names and values at 0x01 bytes) travels as that one value. The
// body is read back with a decoder written for this check alone.
#include "FuzzCheck.h"
#include "net/FormPairs.h"

#include <QByteArray>
#include <QList>

namespace {
QString decodePiece(const QByteArray& piece) { return QString::fromUtf8(QByteArray::fromPercentEncoding(piece)); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> parts = input.split('\x01');
    kaden::FormPairs pairs;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        pairs.append({QString::fromUtf8(parts[i]), QString::fromUtf8(parts[i + 1])});

    const QByteArray body = kaden::encodeForm(pairs);
    for (char c : body)
        FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == '.' || c == '_' || c == '~' || c == '%' || c == '&' || c == '=');
    if (pairs.isEmpty()) {
        FUZZ_CHECK(body.isEmpty());
    } else {
        const QList<QByteArray> pieces = body.split('&');
        FUZZ_CHECK(pieces.size() == pairs.size());
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const qsizetype eq = pieces[i].indexOf('=');
            FUZZ_CHECK(eq >= 0 && pieces[i].indexOf('=', eq + 1) < 0);
            FUZZ_CHECK(decodePiece(pieces[i].left(eq)) == pairs[i].first);
            FUZZ_CHECK(decodePiece(pieces[i].mid(eq + 1)) == pairs[i].second);
        }
    }
    // The readable request text and a browser address built from the same pairs.
    const QString text = kaden::joinPairs(pairs);
    FUZZ_CHECK(text.size() >= pairs.size() * 2 - 1 || pairs.isEmpty());
    const QUrl url = kaden::urlWithFields(QStringLiteral("http://127.0.0.1:8080/kaden/kakidashi8.cgi"), pairs);
    if (!pairs.isEmpty())
        FUZZ_CHECK(url.toEncoded().endsWith(body));
    return 0;
}
