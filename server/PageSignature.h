#pragma once

#include "FormCodec.h"
#include "Store.h"

// Pages open in the user's browser, which holds none of the client's cookies.
// The client signs each page address instead: it appends `syomeitoki` (its
// time stamp, seconds since the epoch) and `syomei`, the hex HMAC-SHA256 over
//   login ID "\n" time stamp "\n" the page's other fields
// with the fields percent-encoded from UTF-8 (letters, digits and "-._~" left
// as they are), joined by "=" and "&" in the order sent. The key is the page
// key handed out at login with the session; a page is shown only for a
// signature of a live session of the member named by `idwa`, made no more
// than ten minutes ago.
namespace pagesig {

inline const QString kTimeField = QStringLiteral("syomeitoki");
inline const QString kSignatureField = QStringLiteral("syomei");
inline constexpr qint64 kValidSeconds = 600;
inline constexpr qint64 kClockSkewSeconds = 60;

QByteArray signature(const QString& key, const QString& login, qint64 time, const FormFields& fields);
bool valid(const Store& store, const QString& site, const FormFields& fields, qint64 now);

} // namespace pagesig
