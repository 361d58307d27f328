/*
 * Drives the start-up pages from the model's state: the model's signals lead to update(), which
 * picks the page in the stack, and the form's presses and entries go back to the model as calls.
 * The connection page is built in the constructor, the lock and wait pages when update() first
 * asks for them. The login form is a sequence of numbered steps, run one per posted event through
 * buildLater() and event() while the model waits, or all at once by loginPage(). Both ways share
 * m_loginStep, so either can pick up where the other stopped. The form must exist before a page is
 * built, since the pages lay out controls taken from it.
 */
#include "StartupView.h"

#include "App.h"
#include "FormBuilders.h"
#include "StartPanels.h"
#include "StartPanelsView.h"
#include "StartupScreen.h"
#include "ViewHelpers.h"

#include <QGridLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kaden {

namespace {

// The object name is what the style sheet's QFrame#card rule matches, so a card made under another
// name would lose its white background and border.
QFrame* makeCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("card"));
    card->setMaximumWidth(640);
    return card;
}

// A page with its card in the middle. Pages, cards and controls are made
// where they stay: a widget moved under another parent is styled again.
QWidget* centredPage(QWidget* parent, QFrame** cardOut) {
    auto* page = new QWidget(parent);
    auto* lay = new QVBoxLayout(page);
    lay->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    *cardOut = makeCard(page);
    // The card takes four of six parts of the width until its maximum of 640 stops it: roughly 400
    // of 600 pixels, and from about 960 on the extra width goes to the two sides.
    row->addWidget(*cardOut, 4);
    row->addStretch(1);
    lay->addLayout(row);
    // Twice the stretch below as above puts the card a little over the middle: of 300 spare
    // pixels, 100 go above it and 200 below.
    lay->addStretch(2);
    return page;
}

// A display line that follows its field: hidden while empty, "\r" as a line
// break; it starts from what the field holds when the page is built.
void follow(Fields& fields, QLabel* l, const QString& name) {
    // The lambda keeps a reference to the fields, so they must outlive the label; the text "A\rB"
    // comes out as two lines, A over B.
    auto show = [&fields, l, name] {
        QString t = fields[name];
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        l->setText(t);
        l->setVisible(!t.isEmpty());
    };
    // The label is the connection's context object, so the connection ends with the label and
    // cannot write to a deleted one.
    QObject::connect(&fields, &Fields::changed, l, [name, show](const QString& changed) {
        if (changed == name)
            show();
    });
    show();
}

} // namespace

StartupView::StartupView(StartupScreen* model, QWidget* parent) : ScreenView(model, parent), m_model(model) {
    // Single shot: one timeout marks the wait as long, and the mark stays until update() sees a
    // state that is not a wait.
    m_waitTimer.setSingleShot(true);
    m_waitTimer.setInterval(kNoticeableWaitMs);
    connect(&m_waitTimer, &QTimer::timeout, this, [this] {
        m_waitLong = true;
        // This is the class's own update(), which hides QWidget::update(): it chooses the page
        // again rather than asking for a repaint.
        update();
    });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget* bar = makeTitleBar(QString(), this);
    outer->addWidget(bar);
    // The label has to be found under its first name before it is renamed. The style sheet knows
    // it by "titleText", so the kadenTitle property keeps the white title look once the name is
    // "maintitle".
    auto* title = bar->findChild<QLabel*>(QStringLiteral("titleText"));
    title->setObjectName(QStringLiteral("maintitle"));
    title->setProperty("kadenTitle", true);
    title->setText(QStringLiteral("家電長期保証 会員システム"));

    // The parent of every page here, reached later as m_stack->parentWidget(). Disabling it blocks
    // the pages but leaves the title bar alone.
    auto* stackHost = new QWidget(this);
    m_stack = new QStackedLayout(stackHost);
    outer->addWidget(stackHost, 1);

    // The controls are made with their pages.
    makeForm(StartupScreen::connectionTable() + StartupScreen::loginTable() + StartupScreen::retryTable() +
                 FormTable{form::button("playbutton")},
             {});
    buildConnectionPage();
    // The first widget added to a stacked layout becomes its current one, so this page shows until
    // update() picks another.
    m_stack->addWidget(m_connection);

    hostWhenShown(model->tokumesmc(), [this, model] { return makeSpecialMessageView(model->tokumesmc(), this); });
    hostWhenShown(model->airvermc(), [this, model] { return makeUpgradeView(model->airvermc(), this); });

    connect(model, &Screen::stateChanged, this, &StartupView::update);
    connect(model, &Screen::changed, this, &StartupView::update);
    connect(model->nokosumc(), &Screen::changed, this, &StartupView::update);
    connect(model->tokumesmc(), &Screen::shownChanged, this, &StartupView::update);
    connect(model->airvermc(), &Screen::shownChanged, this, &StartupView::update);
    // An empty "maintitle" leaves the last title standing. "setumei" is passed on once the lock
    // page exists; before that nothing is lost, as lockPage() reads the field when it builds the
    // label.
    connect(&model->fields, &Fields::changed, this, [this, title](const QString& name) {
        if (name == QLatin1String("maintitle") && !m_model->fields[name].isEmpty())
            title->setText(m_model->fields[name]);
        if (name == QLatin1String("setumei") && m_lockText)
            m_lockText->setText(m_model->fields[name]);
    });
    connect(&model->fields, &Fields::pressed, this, [this](const QString& name, int y) {
        if (name == QLatin1String("setuzokubutton"))
            m_model->onConnectPressed(y);
        else if (name == QLatin1String("tukaikatabutton"))
            m_model->app()->openHelp();
        else if (name == QLatin1String("okdabutton")) {
            // Stored before the login request, which takes no position of its own; a later Enter
            // in the connection fields passes the same stored value on.
            m_model->app()->pointerY = y;
            m_model->onLoginRequested();
        } else if (name == QLatin1String("playbutton"))
            m_model->nokosumc()->onPlayPressed();
        else if (name == QLatin1String("saisoubutton"))
            m_model->onRetryPressed();
        else if (name == QLatin1String("setuzokumodorubutton") || name == QLatin1String("loginmodorubutton"))
            m_model->onBackToConnectionPressed();
    });
    // Enter in a field does what the page's main button does. An entry carries no pointer
    // position, so the connect call gets the last stored one.
    connect(&model->fields, &Fields::entered, this, [this](const QString& name) {
        if (name == QLatin1String("tomarubx") || name == QLatin1String("passbx") || name == QLatin1String("okdabutton"))
            m_model->onLoginRequested();
        else if (name == QLatin1String("mainurlx") || name == QLatin1String("mainidx"))
            m_model->onConnectPressed(m_model->app()->pointerY);
    });
    // The signals report later changes; this call brings the view in line with the state the model
    // is in already.
    update();
}

// Names whose control exists are skipped, so a repeated call makes no second one. The tab order is
// applied after each batch because the controls arrive in pieces.
void StartupView::createControls(const QStringList& names, QWidget* parent) {
    for (const QString& name : names)
        if (!form()->widget(name))
            form()->create(name, parent);
    form()->applyTabOrder();
}

// At most one build event is outstanding, however often update() asks, and none is posted once the
// form is whole.
void StartupView::buildLater() {
    if (m_buildPosted || m_loginStep < 0)
        return;
    m_buildPosted = true;
    // Behind the events already posted, the request just started among
    // them, a piece at a time: the request needs this thread on its way (Qt's
    // HTTP thread asks here for the body once it has connected), and waits
    // at most for one piece.
    QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
}

bool StartupView::event(QEvent* e) {
    if (e->type() != QEvent::User)
        return ScreenView::event(e);
    // Cleared before the step runs, or the buildLater() below would take the event just handled
    // for one still waiting and the build would stop there.
    m_buildPosted = false;
    if (!buildLoginStep())
        buildLater();
    return true;
}

// Runs whatever steps are left without returning to the event loop. A build event still in the
// queue then finds the form whole and does nothing.
QWidget* StartupView::loginPage() {
    while (!buildLoginStep()) {
    }
    return m_login;
}

QWidget* StartupView::lockPage() {
    if (!m_lockPage) {
        QFrame* lockCard = nullptr;
        m_lockPage = centredPage(m_stack->parentWidget(), &lockCard);
        auto* lockLay = new QVBoxLayout(lockCard);
        lockLay->setContentsMargins(32, 32, 32, 32);
        // Named apart from the login form's "setumei" label, which shows a field of the remember
        // toggle; this one shows the model's own field of that name.
        m_lockText = view::fieldLabel(QStringLiteral("setumei_lock"), QStringLiteral("message"), lockCard);
        m_lockText->setText(m_model->fields[QStringLiteral("setumei")]);
        lockLay->addWidget(m_lockText);
        m_stack->addWidget(m_lockPage);
    }
    return m_lockPage;
}

QWidget* StartupView::waitPage() {
    if (m_waitPage)
        return m_waitPage;
    // The wait page; after a failed read it offers to try again or to go back.
    auto* page = new QWidget(m_stack->parentWidget());
    auto* lay = new QVBoxLayout(page);
    lay->addStretch(1);
    auto* text = new QLabel(page);
    text->setObjectName(QStringLiteral("waittext"));
    text->setTextFormat(Qt::PlainText); // may carry the head office's reason
    text->setAlignment(Qt::AlignCenter);
    text->setProperty("role", QStringLiteral("muted"));
    lay->addWidget(text);
    m_retryRow = new QWidget(page);
    createControls({QStringLiteral("setuzokumodorubutton"), QStringLiteral("saisoubutton")}, m_retryRow);
    auto* row = new QHBoxLayout(m_retryRow);
    auto* back = form()->widget(QStringLiteral("setuzokumodorubutton"));
    back->setProperty("flavor", QStringLiteral("secondary"));
    row->addStretch(1);
    row->addWidget(back);
    row->addWidget(form()->widget(QStringLiteral("saisoubutton")));
    row->addStretch(1);
    lay->addWidget(m_retryRow);
    lay->addStretch(1);
    // The row starts hidden and the label empty; update() sets both right after it has asked for
    // this page, in the same pass.
    m_retryRow->setVisible(false);
    m_waitPage = page;
    m_stack->addWidget(m_waitPage);
    return m_waitPage;
}

// May run any number of times in one state: the pages are built once, a running timer is not
// restarted, and the rest sets values from the model afresh. In the state go no branch below
// changes the page, so the last one stays, disabled.
void StartupView::update() {
    using S = StartupScreen::State;
    const S s = m_model->state();
    // Logged in, the menu covers the login page: it takes no focus and no keys.
    m_stack->parentWidget()->setEnabled(s != S::go);
    const bool onLogin = s == S::stop || s == S::ikeike || s == S::passloop || s == S::cooke;
    // A wait is whatever the named states leave over, so a state added to the model counts as a
    // wait until it is listed here.
    const bool waiting = !onLogin && s != S::start && s != S::yomu && s != S::setuzoku && s != S::lock && s != S::go;
    // In the state stop a failed read is handled on the login form, by its back button, and not on
    // the wait page.
    const bool failedHere = m_model->readFailed() && s != S::stop;
    // Reset on leaving a wait, so that the next one counts its full 200 ms. Passing from one
    // waiting state to another keeps the count running.
    if (!waiting) {
        m_waitTimer.stop();
        m_waitLong = false;
    }
    if (s == S::start || s == S::yomu || s == S::setuzoku)
        m_stack->setCurrentWidget(m_connection);
    else if (onLogin)
        m_stack->setCurrentWidget(loginPage());
    else if (s == S::lock)
        m_stack->setCurrentWidget(lockPage());
    else if (waiting) {
        // A failed read offers its way forward, and a panel is read over the
        // wait page; a plain wait shows it once it is long enough to notice.
        if (failedHere || m_model->tokumesmc()->isShown() || m_model->airvermc()->isShown() || m_waitLong)
            m_stack->setCurrentWidget(waitPage());
        else if (!m_waitTimer.isActive() && m_stack->currentWidget() != m_waitPage)
            m_waitTimer.start();
        buildLater(); // the login form, while the reads are on their way
        if (s == S::cyomu || s == S::loop3)
            prepareLoginFill();
    }
    // The row is made together with the wait page, so a row that exists also means that m_waitPage
    // may be used.
    if (m_retryRow) {
        m_retryRow->setVisible(failedHere);
        m_waitPage->findChild<QLabel*>(QStringLiteral("waittext"))
            ->setText(failedHere ? (m_model->failureText().isEmpty() ? StartupScreen::noAnswerText()
                                                                      : m_model->failureText())
                                 : QStringLiteral("サーバーに接続しています…"));
    }
    // The login form's controls, once they are made.
    if (QWidget* back = form()->widget(QStringLiteral("loginmodorubutton")))
        back->setVisible(m_model->readFailed() && s == S::stop);
    // The cast gives null while the button is not made yet, and the label is then set by the
    // update() that ends the build.
    if (auto* toggle = qobject_cast<QPushButton*>(form()->widget(QStringLiteral("playbutton"))))
        toggle->setText(m_model->nokosumc()->buttonLabel());
}

void StartupView::buildConnectionPage() {
    FormBinder* f = form();
    QFrame* card = nullptr;
    m_connection = centredPage(m_stack->parentWidget(), &card);
    createControls({QStringLiteral("mainurlx"), QStringLiteral("mainidx"), QStringLiteral("setuzokubutton"),
                    QStringLiteral("tukaikatabutton")},
                   card);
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
}

// Ten calls build the form: step 0 the page, 1 to 5 the controls, 6 the layout, 7 the style, 8 the
// place in the stack, 9 the end. Further calls return true at once.
bool StartupView::buildLoginStep() {
    if (m_loginStep < 0)
        return true;
    FormBinder* f = form();
    // The page and its card, its controls one at a time, its lines, their
    // style, its place in the stack; then it is whole.
    static const QStringList controls{QStringLiteral("tomarubx"), QStringLiteral("passbx"),
                                      QStringLiteral("okdabutton"), QStringLiteral("playbutton"),
                                      QStringLiteral("loginmodorubutton")};
    // The counter moves on before the work is done; with m_loginStep at 3 this call makes
    // controls.at(2), "okdabutton", and the next one starts at 4.
    const int step = m_loginStep++;
    if (step == 0) {
        m_login = centredPage(m_stack->parentWidget(), &m_loginCard);
        return false;
    }
    if (step <= controls.size()) {
        createControls({controls.at(step - 1)}, m_loginCard);
        return false;
    }
    // With five controls, step 6 gives case 1, and step 9 falls to the default.
    switch (step - controls.size()) {
    case 1:
        break; // the form's lines, below
    case 2:
        // Qt would otherwise work out each widget's style when it is first shown, which would slow
        // the moment the form appears.
        for (QWidget* w : m_login->findChildren<QWidget*>())
            w->ensurePolished();
        return false;
    case 3:
        // Laid out at the page's size while hidden, so that showing it
        // only shows it.
        m_stack->addWidget(m_login);
        m_login->setGeometry(m_connection->geometry());
        m_login->layout()->activate();
        return false;
    default:
        // Set before update(), which may call loginPage(): that has to find the form whole, or it
        // would enter this step sequence again.
        m_loginStep = -1;
        update();
        return true;
    }
    // Step 6: all five controls exist by now, so the form's lookups below find them.
    QFrame* card = m_loginCard;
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
    // The remember toggle's explanation.
    auto* setumei = view::fieldLabel(QStringLiteral("setumei"), QStringLiteral("muted"), card);
    lay->addWidget(setumei);
    follow(m_model->fields, uyobih, QStringLiteral("uyobih"));
    follow(m_model->fields, message, QStringLiteral("hyouzix"));
    follow(m_model->fields, demo, QStringLiteral("hyouziz"));
    // Taken from the remember toggle's fields, not from the model's as the three lines above.
    follow(m_model->nokosumc()->fields, setumei, QStringLiteral("setumei"));
    // The caption has fixed text, so follow() does not suit it; it is shown and hidden by whether
    // the hint beside it is empty.
    hintCaption->setVisible(!m_model->fields[QStringLiteral("uyobih")].isEmpty());
    connect(&m_model->fields, &Fields::changed, hintCaption, [this, hintCaption](const QString& name) {
        if (name == QLatin1String("uyobih"))
            hintCaption->setVisible(!m_model->fields[name].isEmpty());
    });
    return false;
}

// Called on each update() during two of the waiting states, and again by the one that ends the
// build, so a form finished late still gets its hint. The first check also guarantees that m_login
// and its labels exist.
void StartupView::prepareLoginFill() {
    // The form is filled with the stored login and the demo hint when it is
    // first shown (a later showing keeps what it holds): its hint is known
    // from the settings already.
    if (m_loginStep >= 0 || m_model->nokosumc()->state() != RememberToggle::State::idle)
        return;
    const QString hint = m_model->demoHint();
    auto* demo = m_login->findChild<QLabel*>(QStringLiteral("hyouziz"));
    // An unchanged hint ends here, so repeated updates cost no new layout.
    if (demo->text() == hint)
        return;
    // Written to the label and not to the field: the next change of the field "hyouziz" replaces
    // it through follow().
    demo->setText(hint);
    demo->setVisible(!hint.isEmpty());
    m_login->layout()->activate();
}

} // namespace kaden
