#pragma once
#include "util/Export.h"
#include "FormPairs.h"

#include <QByteArray>
#include <QString>

namespace kaden {

// Signs the query of a head-office page (write-outs, statements) so that the
// page opens in a browser that holds none of the client's cookies, for a short
// time and for these fields only. The head office hands the key out at login
// (`syomeikagi`); the query gains `syomeitoki`, the time stamp, and `syomei`,
// the hex HMAC-SHA256 with that key over
//   login ID "\n" time stamp "\n" the fields encoded as in encodeForm()
// A head office that hands out no key gets the query as it was, and one that
// does not know the two fields passes them by.
class KADEN_EXPORT PageSigner {
public:
    static FormPairs sign(const FormPairs& fields, const QString& loginId, const QString& key, qint64 time);
};

} // namespace kaden
