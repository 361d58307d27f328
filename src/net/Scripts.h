#pragma once
#include "util/Export.h"

#include <QString>

namespace kaden {

// The head office's script of each command: the one table a request takes
// its address from. "" for a command the table does not know.
KADEN_EXPORT QString scriptOf(const QString& command);

} // namespace kaden
