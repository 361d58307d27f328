#pragma once
#include "util/Export.h"

#include <QString>

namespace kaden {

// The head office's script of each command: the one table a request takes
// its address from. "" for a command the table does not know.
KADEN_EXPORT QString scriptOf(const QString& command);

// Whether a command's fields begin with the access code `ango`. The balance
// read names the member by its login alone; the stored-login commands and
// the unmatched count carry none either.
KADEN_EXPORT bool leadsWithAccessCode(const QString& command);

} // namespace kaden
