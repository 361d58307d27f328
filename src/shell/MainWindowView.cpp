#include "MainWindowView.h"

#include "ModuleLoader.h"
#include "WaitingIndicator.h"
#include "menu/MainMenuScreen.h"

#include "app/App.h"
#include "app/NoticeView.h"
#include "app/ScreenView.h"
#include "app/StartupScreen.h"
#include "app/StartupView.h"
#include "app/StyleView.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kaden {

MainWindowView::MainWindowView(App* app, QWidget* parent) : QWidget(parent), m_app(app) {
    setObjectName(QStringLiteral("mainwindow"));
    setWindowTitle(QStringLiteral("家電長期保証 会員"));
    // The icon the packages install for the desktop entry, built in.
    setWindowIcon(QIcon(QStringLiteral(":/kaden/kaden.png")));
    applyStyle(this);
    setMinimumSize(360, 480);

    m_appView = new ScreenView(app, this);
    m_appView->setObjectName(QStringLiteral("page"));
    // The start-up pages first; the main menu's view comes from the
    // catalogue when the menu first opens, over them.
    m_startup = new StartupView(app->startup(), m_appView);
    m_appView->hostChild(m_startup);

    m_waiting = new WaitingIndicator(this);

    m_appView->setVisible(app->isShown());

    // A notice box's view is made when the box is first shown (or first
    // asked for); until then nothing of it is drawn, and the first frame
    // need not build it.
    connect(&app->gaidmc(), &NoticeBox::changed, this, [this] {
        if (!m_gaid && m_app->gaidmc().phase() != NoticeBox::Phase::hidden)
            gaidView();
    });
    connect(&app->gaidxmc(), &NoticeBox::changed, this, [this] {
        if (!m_gaidx && m_app->gaidxmc().phase() != NoticeBox::Phase::hidden)
            gaidxView();
    });
    if (auto* menu = qobject_cast<MainMenuScreen*>(app->child(QStringLiteral("mainmc"))))
        m_modules = new ModuleLoader(app, menu, this);

    connect(app, &App::stepped, this, &MainWindowView::refresh);
    connect(app->startup(), &Screen::stateChanged, this, &MainWindowView::refresh);
    connect(app->startup(), &Screen::changed, this, &MainWindowView::refresh);
    qApp->installEventFilter(this);
    refresh();
}

NoticeView* MainWindowView::gaidView() {
    if (!m_gaid)
        m_gaid = new NoticeView(&m_app->gaidmc(), this);
    return m_gaid;
}

NoticeView* MainWindowView::gaidxView() {
    if (!m_gaidx)
        m_gaidx = new NoticeView(&m_app->gaidxmc(), this);
    return m_gaidx;
}

QWidget* MainWindowView::connectionPage() const { return m_startup->connectionPage(); }
QWidget* MainWindowView::loginPage() const { return m_startup->loginPage(); }
QWidget* MainWindowView::waitingIndicator() const { return m_waiting; }

void MainWindowView::refresh() {
    const bool waiting = m_app->waitingForServer();
    if (waiting != m_busyCursor) {
        m_busyCursor = waiting;
        if (waiting)
            setCursor(Qt::BusyCursor);
        else
            unsetCursor();
    }
    // Placed before it is shown (WaitingIndicator::showWaiting): shown
    // first, it would be drawn once where it was and then moved.
    m_waiting->showWaiting(waiting);
}

bool MainWindowView::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) {
        auto* w = qobject_cast<QWidget*>(o);
        // Presses in other windows, and events for objects that are not widgets, are passed over.
        if (w && w->window() == this) {
            const auto* me = static_cast<QMouseEvent*>(e);
            // The event's own position is relative to the widget pressed, so the global one is
            // mapped into this window.
            m_app->pointerY = mapFromGlobal(me->globalPosition().toPoint()).y();
        }
    }
    // Not consumed: the widget still gets its press.
    return false;
}

void MainWindowView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_appView->setGeometry(rect());
    // A hidden notice is placed when it is shown.
    if (m_gaid && m_gaid->isVisible())
        m_gaid->place();
    if (m_gaidx && m_gaidx->isVisible())
        m_gaidx->place();
    refresh();
}

} // namespace kaden
