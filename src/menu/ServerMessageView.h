#pragma once
#include "util/Export.h"
#include "app/ScreenView.h"

class QPushButton;
class QTextBrowser;

namespace kaden {

class ServerMessagePanel;

// A head-office message over the screen that holds it: a dimmed backdrop,
// and a card with the message (simple HTML) and its OK button.
class KADEN_EXPORT ServerMessageView : public ScreenView {
    Q_OBJECT
public:
    ServerMessageView(ServerMessagePanel* panel, QWidget* parent);
    QTextBrowser* area() const { return m_area; }
    QPushButton* okButton() const { return m_ok; }

private:
    QTextBrowser* m_area;
    QPushButton* m_ok;
};

} // namespace kaden
