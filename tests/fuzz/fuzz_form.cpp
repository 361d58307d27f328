// The stand-in's form decoder: any request body decodes without a crash, and
// a body it accepts, encoded again, decodes to the same fields.
#include "FormCodec.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    FormFields fields;
    if (!decodeForm(body, &fields))
        return 0;
    QByteArray again;
    for (const auto& [name, value] : fields.pairs) {
        if (!again.isEmpty())
            again += '&';
        again += name.toUtf8().toPercentEncoding() + '=' + value.toUtf8().toPercentEncoding();
    }
    FormFields back;
    FUZZ_CHECK(decodeForm(again, &back));
    FUZZ_CHECK(back.pairs == fields.pairs);
    return 0;
}
