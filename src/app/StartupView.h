#pragma once
#include "util/Export.h"
#include "ScreenView.h"

#include <QTimer>

class QFrame;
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
//
// A wait for the head office shows the wait page once it has lasted long
// enough to be noticed (kNoticeableWaitMs), at once when a read has failed
// or a panel is open over it; a shorter wait leaves the connection screen
// in place under the window's waiting indicator and busy cursor.
class KADEN_EXPORT StartupView : public ScreenView {
    Q_OBJECT
public:
    StartupView(StartupScreen* model, QWidget* parent);
    QWidget* connectionPage() const { return m_connection; }
    // Built on first use.
    QWidget* loginPage();
    static constexpr int kNoticeableWaitMs = 200;

private:
    void buildConnectionPage();
    // One piece of the login form's build; true once the form is whole.
    bool buildLoginStep();
    // With the settings in, the form takes the demo hint it will show and is
    // laid out again, while the stored login is on its way.
    void prepareLoginFill();
    QWidget* waitPage();
    QWidget* lockPage();
    // Makes the named controls of the form in `parent`.
    void createControls(const QStringList& names, QWidget* parent);
    // Builds the login form a piece at a time at later turns of the event loop.
    void buildLater();
    bool event(QEvent* e) override;
    void update();

    StartupScreen* m_model;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_connection = nullptr;
    QWidget* m_login = nullptr;
    QFrame* m_loginCard = nullptr;
    int m_loginStep = 0; // pieces of the login form built so far, -1 once whole
    QWidget* m_lockPage = nullptr;
    QWidget* m_waitPage = nullptr;
    QWidget* m_retryRow = nullptr;
    QLabel* m_lockText = nullptr;
    bool m_buildPosted = false;
    QTimer m_waitTimer;       // from the start of a wait to the wait page
    bool m_waitLong = false;  // the wait has lasted kNoticeableWaitMs
};

} // namespace kaden
