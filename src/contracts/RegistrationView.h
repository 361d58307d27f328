#pragma once
#include "util/Export.h"
#include "app/ScreenView.h"

class QPushButton;

namespace kaden {

class RegistrationScreen;

// The registration form in four cards (customer, product, dates, fee) with
// the done panel laid over it after a registration.
class KADEN_EXPORT RegistrationView : public ScreenView {
    Q_OBJECT
public:
    RegistrationView(RegistrationScreen* model, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    QWidget* donePanel() const { return m_done; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh();

    RegistrationScreen* m_model;
    QWidget* m_body = nullptr;    // the form's cards
    QWidget* m_actions = nullptr; // its member line and buttons
    QWidget* m_done = nullptr;
    QPushButton* m_period = nullptr;
};

} // namespace kaden
