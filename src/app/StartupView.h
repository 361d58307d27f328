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
// upgrade panels over them. Only the connection screen is built with the
// view: the other pages when they are first needed (the login form while
// the first reads are on their way), the panels when they first open, so
// that the first frame pays for what it shows.
class KADEN_EXPORT StartupView : public ScreenView {
    Q_OBJECT
public:
    StartupView(StartupScreen* model, QWidget* parent);
    QWidget* connectionPage() const { return m_connection; }
    // Built on first use.
    QWidget* loginPage();

private:
    void buildConnectionPage();
    void buildLoginPage();
    QWidget* waitPage();
    QWidget* lockPage();
    // Makes the named controls of the form in `parent`.
    void createControls(const QStringList& names, QWidget* parent);
    // Builds the wait page and the login form at a later turn of the event loop.
    void buildLater();
    bool event(QEvent* e) override;
    void update();

    StartupScreen* m_model;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_connection = nullptr;
    QWidget* m_login = nullptr;
    QWidget* m_lockPage = nullptr;
    QWidget* m_waitPage = nullptr;
    QWidget* m_retryRow = nullptr;
    QLabel* m_lockText = nullptr;
    int m_buildStep = 0; // of buildLater(): 0 not asked for
};

} // namespace kaden
