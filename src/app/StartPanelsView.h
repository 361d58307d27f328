/*
 * Declares the shared view of the start-up message panels and the functions that build it for each
 * panel.
 */
#pragma once
#include "util/Export.h"
#include "ScreenView.h"

class QTextBrowser;
class QPushButton;

namespace kaden {

class SpecialMessagePanel;
class UpgradePanel;

// A message panel: one HTML message area and its buttons.
class KADEN_EXPORT MessagePanelView : public ScreenView {
    Q_OBJECT
public:
    MessagePanelView(Screen* model, const QString& heading, QWidget* parent);
    QTextBrowser* area() const { return m_area; }
    QPushButton* addButton(const QString& name, const QString& label, const QString& flavor = {});
    void setHtml(const QString& html);

private:
    QTextBrowser* m_area;
    QWidget* m_buttons;
};

// The message area stays empty until the panel next emits `changed`, which its start() does as its
// last step.
KADEN_EXPORT MessagePanelView* makeSpecialMessageView(SpecialMessagePanel* panel, QWidget* parent);
KADEN_EXPORT MessagePanelView* makeUpgradeView(UpgradePanel* panel, QWidget* parent);

} // namespace kaden
