#pragma once
#include "util/Export.h"

#include <QStringList>

namespace kaden {

// The folders the client looks in for a separately delivered module, in this
// order: KADEN_PLUGIN_DIR when set; the installed module folder, found from
// the executable's folder (<prefix>/bin/../<libdir>/kaden/plugins); then
// "plugins" beside the executable (the build tree, a Windows deployment) and
// the executable's folder itself (an Android package keeps its libraries
// there).
KADEN_EXPORT QStringList pluginDirectories();

} // namespace kaden
