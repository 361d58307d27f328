#pragma once
class QWidget;

namespace kaden {
// The one stylesheet of the client: calm blue business look, 16-point controls.
void applyStyle(QWidget* window);
} // namespace kaden
