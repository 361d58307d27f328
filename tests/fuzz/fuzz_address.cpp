// The address file reader on any bytes: no crash, and what it reads back is
// what writing it gives again.
#include "FuzzCheck.h"
#include "util/AddressFile.h"
#include "util/LocalFile.h"
#include "util/ShiftJis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool cut = qint64(size) > kaden::kAddressFileCap;
    const auto saved = kaden::parseAddressFile(kaden::LocalRead{true, cut, bytes.left(kaden::kAddressFileCap)});
    if (!saved)
        return 0;
    FUZZ_CHECK(!cut);
    FUZZ_CHECK(!saved->address.contains(QLatin1Char('\n')) && !saved->site.contains(QLatin1Char('\n')));
    // Written as the connect step writes it, then read again: the same two
    // lines. A CR that ends a line without its LF stays in the value when
    // read, and writing adds the LF that turns it into a line end, so such
    // values are left out.
    if (saved->address.endsWith(QLatin1Char('\r')) || saved->site.endsWith(QLatin1Char('\r')))
        return 0;
    const auto written = kaden::encodeShiftJis(saved->address + QStringLiteral("\n") + saved->site + QStringLiteral("\n"));
    FUZZ_CHECK(written.has_value());
    const auto again = kaden::parseAddressFile(kaden::LocalRead{true, false, *written});
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->address == saved->address && again->site == saved->site);
    return 0;
}
