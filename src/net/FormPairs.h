#pragma once
#include "util/Export.h"
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace kaden {

// Ordered name/value pairs of a form; a name may occur more than once.
using FormPairs = QList<QPair<QString, QString>>;

// application/x-www-form-urlencoded body: every name and value is
// percent-encoded from its UTF-8 bytes as one piece, so "&", "=", "%", "+"
// and line breaks stay inside their own value.
KADEN_EXPORT QByteArray encodeForm(const FormPairs& pairs);

// The address with the fields as a GET query, encoded the same way.
KADEN_EXPORT QUrl urlWithFields(const QString& address, const FormPairs& fields);

// The request text as it reads: "dameda=0&command=...&end=end", unencoded.
KADEN_EXPORT QString joinPairs(const FormPairs& pairs);

} // namespace kaden
