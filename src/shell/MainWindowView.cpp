#include "MainWindowView.h"

#include "ModuleLoader.h"
#include "menu/MainMenuScreen.h"

#include "app/App.h"
#include "app/FormBuilders.h"
#include "app/NoticeView.h"
#include "app/ScreenView.h"
#include "app/StartPanels.h"
#include "app/StartPanelsView.h"
#include "app/StyleView.h"
#include "app/ViewHelpers.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kaden {

namespace {

QFrame* makeCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("card"));
    card->setMaximumWidth(640);
    return card;
}

QWidget* centred(QWidget* card, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* lay = new QVBoxLayout(page);
    lay->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card, 4);
    row->addStretch(1);
    lay->addLayout(row);
    lay->addStretch(2);
    return page;
}

} // namespace

MainWindowView::MainWindowView(App* app, QWidget* parent) : QWidget(parent), m_app(app) {
    setObjectName(QStringLiteral("mainwindow"));
    setWindowTitle(QStringLiteral("家電長期保証 会員"));
    applyStyle(this);
    setMinimumSize(360, 480);

    m_appView = new ScreenView(app, this);
    m_appView->setObjectName(QStringLiteral("page"));
    auto* outer = new QVBoxLayout(m_appView);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget* sub = nullptr;
    QWidget* bar = makeTitleBar(QString(), m_appView, &sub);
    outer->addWidget(bar);
    auto* title = bar->findChild<QLabel*>(QStringLiteral("titleText"));
    title->setObjectName(QStringLiteral("maintitle"));
    title->setProperty("kadenTitle", true);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 18pt; font-weight: bold;"));
    title->setText(QStringLiteral("家電長期保証 会員システム"));

    auto* stackHost = new QWidget(m_appView);
    auto* stack = new QStackedLayout(stackHost);
    outer->addWidget(stackHost, 1);

    m_appView->makeForm(App::connectionTable() + App::loginTable() + App::retryTable() +
                        FormTable{form::button("playbutton")});
    buildConnectionPage();
    buildLoginPage();
    auto* lockCard = makeCard(m_appView);
    auto* lockLay = new QVBoxLayout(lockCard);
    lockLay->setContentsMargins(32, 32, 32, 32);
    lockLay->addWidget(view::fieldLabel(QStringLiteral("setumei_lock"), QStringLiteral("message"), lockCard));
    m_lockPage = centred(lockCard, stackHost);
    // The wait page; after a failed read it offers to try again or to go back.
    auto* waitCard = new QWidget(stackHost);
    {
        auto* lay = new QVBoxLayout(waitCard);
        lay->addStretch(1);
        auto* text = new QLabel(waitCard);
        text->setObjectName(QStringLiteral("waittext"));
        text->setTextFormat(Qt::PlainText); // may carry the head office's reason
        text->setAlignment(Qt::AlignCenter);
        text->setProperty("role", QStringLiteral("muted"));
        lay->addWidget(text);
        m_retryRow = new QWidget(waitCard);
        auto* row = new QHBoxLayout(m_retryRow);
        auto* back = m_appView->form()->widget(QStringLiteral("setuzokumodorubutton"));
        back->setProperty("flavor", QStringLiteral("secondary"));
        row->addStretch(1);
        row->addWidget(back);
        row->addWidget(m_appView->form()->widget(QStringLiteral("saisoubutton")));
        row->addStretch(1);
        lay->addWidget(m_retryRow);
        lay->addStretch(1);
        m_retryRow->setVisible(false);
    }
    stack->addWidget(m_connection);
    stack->addWidget(m_login);
    stack->addWidget(m_lockPage);
    stack->addWidget(waitCard);
    m_connection->setParent(stackHost);
    m_login->setParent(stackHost);

    m_appView->hostChild(makeSpecialMessageView(app->tokumesmc(), m_appView));
    m_appView->hostChild(makeUpgradeView(app->airvermc(), m_appView));
    // The main menu's view comes from the catalogue when the menu first opens.

    m_waiting = new QLabel(QStringLiteral("⟳ 通信中…"), this);
    m_waiting->setObjectName(QStringLiteral("waitingIndicator"));
    m_waiting->setStyleSheet(QStringLiteral(
        "background: #1d4e89; color: white; border-radius: 10px; padding: 4px 12px; font-size: 11pt;"));
    m_waiting->hide();

    m_appView->setVisible(app->isShown());

    m_gaid = new NoticeView(&app->gaidmc(), this);
    m_gaidx = new NoticeView(&app->gaidxmc(), this);
    if (auto* menu = qobject_cast<MainMenuScreen*>(app->child(QStringLiteral("mainmc"))))
        m_modules = new ModuleLoader(app, menu, this);

    auto update = [this, stack, stackHost, waitCard] {
        using S = App::State;
        const S s = m_app->state();
        // Logged in, the menu covers the login page: it takes no focus and no keys.
        stackHost->setEnabled(s != S::go);
        if (s == S::setuzoku)
            stack->setCurrentWidget(m_connection);
        else if (s == S::stop || s == S::ikeike || s == S::passloop || s == S::cooke)
            stack->setCurrentWidget(m_login);
        else if (s == S::lock)
            stack->setCurrentWidget(m_lockPage);
        else if (s != S::go)
            stack->setCurrentWidget(waitCard);
        const bool failedHere = m_app->readFailed() && s != S::stop;
        m_retryRow->setVisible(failedHere);
        waitCard->findChild<QLabel*>(QStringLiteral("waittext"))
            ->setText(failedHere ? QStringLiteral("サーバーから応答がありませんでした。")
                                 : QStringLiteral("サーバーに接続しています…"));
        m_appView->form()->widget(QStringLiteral("loginmodorubutton"))->setVisible(m_app->readFailed() && s == S::stop);
        refresh();
    };
    connect(app, &Screen::stateChanged, this, update);
    connect(app, &Screen::changed, this, update);
    connect(app->nokosumc(), &Screen::changed, this, &MainWindowView::refresh);
    connect(app, &App::stepped, this, &MainWindowView::refresh);
    connect(&app->fields, &Fields::changed, this, [this, title](const QString& name) {
        if (name == QLatin1String("maintitle") && !m_app->fields[name].isEmpty())
            title->setText(m_app->fields[name]);
        if (name == QLatin1String("setumei"))
            findChild<QLabel*>(QStringLiteral("setumei_lock"))->setText(m_app->fields[name]);
    });
    connect(&app->fields, &Fields::pressed, this, [this](const QString& name, int y) {
        if (name == QLatin1String("setuzokubutton"))
            m_app->onConnectPressed(y);
        else if (name == QLatin1String("tukaikatabutton"))
            m_app->openHelp();
        else if (name == QLatin1String("okdabutton")) {
            m_app->pointerY = y;
            m_app->onLoginRequested();
        } else if (name == QLatin1String("playbutton"))
            m_app->nokosumc()->onPlayPressed();
        else if (name == QLatin1String("saisoubutton"))
            m_app->onRetryPressed();
        else if (name == QLatin1String("setuzokumodorubutton") || name == QLatin1String("loginmodorubutton"))
            m_app->onBackToConnectionPressed();
    });
    connect(&app->fields, &Fields::entered, this, [this](const QString& name) {
        if (name == QLatin1String("tomarubx") || name == QLatin1String("passbx") || name == QLatin1String("okdabutton"))
            m_app->onLoginRequested();
        else if (name == QLatin1String("mainurlx") || name == QLatin1String("mainidx"))
            m_app->onConnectPressed(m_app->pointerY);
    });
    qApp->installEventFilter(this);
    update();
}

void MainWindowView::buildConnectionPage() {
    FormBinder* f = m_appView->form();
    auto* card = makeCard(m_appView);
    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(32, 28, 32, 28);
    lay->setSpacing(14);
    auto* h = new QLabel(QStringLiteral("サーバーへの接続"), card);
    h->setProperty("role", QStringLiteral("heading"));
    lay->addWidget(h);
    auto* hint = new QLabel(QStringLiteral("本部から案内されたサーバーアドレスとユーザーIDを入力して「接続」を押してください。"), card);
    hint->setWordWrap(true);
    hint->setProperty("role", QStringLiteral("muted"));
    lay->addWidget(hint);
    auto* g = new QGridLayout;
    g->addWidget(f->label(QStringLiteral("mainurlx")), 0, 0);
    g->addWidget(f->widget(QStringLiteral("mainurlx")), 0, 1);
    g->addWidget(f->label(QStringLiteral("mainidx")), 1, 0);
    g->addWidget(f->widget(QStringLiteral("mainidx")), 1, 1);
    lay->addLayout(g);
    auto* row = new QHBoxLayout;
    auto* help = f->widget(QStringLiteral("tukaikatabutton"));
    help->setProperty("flavor", QStringLiteral("secondary"));
    row->addWidget(help);
    row->addStretch(1);
    row->addWidget(f->widget(QStringLiteral("setuzokubutton")));
    lay->addLayout(row);
    m_connection = centred(card, m_appView);
}

void MainWindowView::buildLoginPage() {
    FormBinder* f = m_appView->form();
    auto* card = makeCard(m_appView);
    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(32, 28, 32, 28);
    lay->setSpacing(12);
    auto* h = new QLabel(QStringLiteral("ログイン"), card);
    h->setProperty("role", QStringLiteral("heading"));
    lay->addWidget(h);
    auto* g = new QGridLayout;
    g->addWidget(f->label(QStringLiteral("tomarubx")), 0, 0);
    g->addWidget(f->widget(QStringLiteral("tomarubx")), 0, 1);
    g->addWidget(f->label(QStringLiteral("passbx")), 1, 0);
    g->addWidget(f->widget(QStringLiteral("passbx")), 1, 1);
    auto* hintCaption = new QLabel(QStringLiteral("パスワードヒント"), card);
    hintCaption->setProperty("role", QStringLiteral("muted"));
    auto* uyobih = view::fieldLabel(QStringLiteral("uyobih"), QStringLiteral("muted"), card);
    g->addWidget(hintCaption, 2, 0);
    g->addWidget(uyobih, 2, 1);
    lay->addLayout(g);
    auto* message = view::fieldLabel(QStringLiteral("hyouzix"), QStringLiteral("message"), card);
    lay->addWidget(message);
    auto* demo = view::fieldLabel(QStringLiteral("hyouziz"), QStringLiteral("hint"), card);
    lay->addWidget(demo);
    auto* row = new QHBoxLayout;
    auto* toggle = f->widget(QStringLiteral("playbutton"));
    toggle->setProperty("flavor", QStringLiteral("secondary"));
    row->addWidget(toggle);
    row->addStretch(1);
    row->addWidget(f->widget(QStringLiteral("okdabutton")));
    lay->addLayout(row);
    // Offered only after a check that failed on the way.
    auto* backRow = new QHBoxLayout;
    auto* back = f->widget(QStringLiteral("loginmodorubutton"));
    back->setProperty("flavor", QStringLiteral("secondary"));
    back->setVisible(false);
    backRow->addStretch(1);
    backRow->addWidget(back);
    lay->addLayout(backRow);
    auto* setumei = view::fieldLabel(QStringLiteral("setumei"), QStringLiteral("muted"), card);
    lay->addWidget(setumei);
    // Display lines follow their fields too.
    auto follow = [this](QLabel* l) {
        connect(&m_app->fields, &Fields::changed, l, [this, l](const QString& name) {
            if (name == l->objectName()) {
                QString t = m_app->fields[name];
                t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                l->setText(t);
                l->setVisible(!t.isEmpty());
            }
        });
        l->setVisible(false);
    };
    follow(uyobih);
    follow(message);
    follow(demo);
    follow(setumei);
    hintCaption->setVisible(false);
    connect(&m_app->fields, &Fields::changed, hintCaption, [this, hintCaption](const QString& name) {
        if (name == QLatin1String("uyobih"))
            hintCaption->setVisible(!m_app->fields[name].isEmpty());
    });
    m_login = centred(card, m_appView);
}

void MainWindowView::refresh() {
    if (auto* toggle = qobject_cast<QPushButton*>(m_appView->form()->widget(QStringLiteral("playbutton"))))
        toggle->setText(m_app->nokosumc()->buttonLabel());
    const bool waiting = m_app->waitingForServer();
    if (waiting != m_busyCursor) {
        m_busyCursor = waiting;
        if (waiting)
            setCursor(Qt::BusyCursor);
        else
            unsetCursor();
    }
    m_waiting->setVisible(waiting);
    if (waiting) {
        m_waiting->adjustSize();
        m_waiting->move(width() - m_waiting->width() - 12, height() - m_waiting->height() - 12);
        m_waiting->raise();
    }
}

bool MainWindowView::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->window() == this) {
            const auto* me = static_cast<QMouseEvent*>(e);
            m_app->pointerY = mapFromGlobal(me->globalPosition().toPoint()).y();
        }
    }
    return false;
}

void MainWindowView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_appView->setGeometry(rect());
    m_gaid->place();
    m_gaidx->place();
    refresh();
}

} // namespace kaden
