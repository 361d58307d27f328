// The cookie file reader on any bytes: lines that do not parse are skipped,
// nothing crashes, and every cookie kept writes out and reads back.
#include "FuzzCheck.h"
#include "net/CookieFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool cut = data[0] & 1;
    const QByteArray text(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    static const QDateTime now(QDate(2026, 12, 24), QTime(12, 0), Qt::UTC);
    const QList<QNetworkCookie> cookies = kaden::parseCookieFile(text, cut, now);
    FUZZ_CHECK(cookies.size() <= text.size());
    for (const QNetworkCookie& c : cookies) {
        FUZZ_CHECK(!c.name().isEmpty());
        const QByteArray line = c.toRawForm(QNetworkCookie::Full);
        FUZZ_CHECK(!QNetworkCookie::parseCookies(line).isEmpty());
    }
    return 0;
}
