#pragma once
#include "util/Export.h"
#include "ScreenView.h"

class QLabel;
class QStackedLayout;

namespace kaden {

class StartupScreen;

// The start-up pages under the site's title: the connection screen, the
// login form with its remember toggle, the lock page and the wait page
// (which offers to try again after a failed read); the special message and
// upgrade panels over them.
class KADEN_EXPORT StartupView : public ScreenView {
    Q_OBJECT
public:
    StartupView(StartupScreen* model, QWidget* parent);
    QWidget* connectionPage() const { return m_connection; }
    QWidget* loginPage() const { return m_login; }

private:
    void buildConnectionPage();
    void buildLoginPage();
    QWidget* buildWaitPage(QWidget* parent);
    void update();

    StartupScreen* m_model;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_connection = nullptr;
    QWidget* m_login = nullptr;
    QWidget* m_lockPage = nullptr;
    QWidget* m_waitPage = nullptr;
    QWidget* m_retryRow = nullptr;
};

} // namespace kaden
