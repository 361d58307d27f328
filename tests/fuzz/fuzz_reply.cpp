// The one reply parser: any body the server (or something pretending to be
// it) sends is split into keys and values without a crash, and no key or value
// keeps a delimiter that should have split it.
#include "FuzzCheck.h"
#include "net/ReplyMap.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const kaden::ReplyMap map = kaden::parseReply(text);
    // What reads as a reply text parses into names of plain letters, each
    // with a value.
    if (kaden::isReplyText(text))
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            FUZZ_CHECK(!it->isNull() && !it.key().isEmpty() && QString::fromLatin1(it.key().toLatin1()) == it.key());
    FUZZ_CHECK(map.size() <= text.count(QLatin1Char('&')) + 1);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        FUZZ_CHECK(!it.key().contains(QLatin1Char('&')) && !it.key().contains(QLatin1Char('=')));
        FUZZ_CHECK(!it.value().contains(QLatin1Char('&')) && !it.value().contains(QLatin1Char('=')));
        const QString looked = kaden::mapLookup(map, it.key());
        FUZZ_CHECK(!looked.isNull());
        FUZZ_CHECK(it->isNull() ? looked.isEmpty() : looked == *it);
    }
    return 0;
}
