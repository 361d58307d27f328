#pragma once
#include "util/Export.h"
class QWidget;

namespace kaden {
// The one stylesheet of the client: calm blue business look, 16-point controls.
KADEN_EXPORT void applyStyle(QWidget* window);
} // namespace kaden
