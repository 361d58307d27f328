/*
 * Builds the start-up pages once and then switches between them as the model's state changes. The
 * constructor makes one form from the model's field tables, lets the page builders place its
 * widgets on cards, stacks the four pages and connects the signals. Input travels from the form
 * through its pressed and entered signals to calls on the model. Back come field changes, which
 * labels copy, and state changes, for which update() picks the page and the visible buttons.
 */
#include "StartupView.h"

#include "App.h"
#include "FormBuilders.h"
#include "StartPanels.h"
#include "StartPanelsView.h"
#include "StartupScreen.h"
#include "ViewHelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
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

// Spare height is split 1 to 2, so the card sits above the middle: 300 spare pixels become 100
// above and 200 below. Across, the shares are 1, 4 and 1: leaving margins aside, a 960-pixel row
// gives the card 640, the maximum set in makeCard(), and a wider row adds only to the sides.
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

// A display line that follows its field: hidden while empty, "\r" as a line break.
void follow(Fields& fields, QLabel* l, const QString& name) {
    // The label is the context object, so the connection ends when either it or fields is
    // destroyed, and the captured reference and pointer are not used after that.
    QObject::connect(&fields, &Fields::changed, l, [&fields, l, name](const QString& changed) {
        if (changed != name)
            return;
        QString t = fields[name];
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        l->setText(t);
        l->setVisible(!t.isEmpty());
    });
    // The field is not read here: the label stays hidden until the field's first change.
    l->setVisible(false);
}

} // namespace

StartupView::StartupView(StartupScreen* model, QWidget* parent) : ScreenView(model, parent), m_model(model) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget* bar = makeTitleBar(QString(), this);
    outer->addWidget(bar);
    // Looked up before the rename below; the pointer is kept for later title changes, since the
    // old name no longer finds the label.
    auto* title = bar->findChild<QLabel*>(QStringLiteral("titleText"));
    title->setObjectName(QStringLiteral("maintitle"));
    title->setProperty("kadenTitle", true);
    // Under its new name the label no longer matches the sheet's QLabel#titleText rule, so the
    // same colour, size and weight are set here.
    title->setStyleSheet(QStringLiteral("color: white; font-size: 18pt; font-weight: bold;"));
    title->setText(QStringLiteral("家電長期保証 会員システム"));

    auto* stackHost = new QWidget(this);
    m_stack = new QStackedLayout(stackHost);
    outer->addWidget(stackHost, 1);

    // Has to run before the page builders, which fetch their widgets from this form by name. One
    // form serves all the pages, so a single pair of pressed and entered handlers is enough. The
    // playbutton entry is added here; its presses go to the remember toggle.
    makeForm(StartupScreen::connectionTable() + StartupScreen::loginTable() + StartupScreen::retryTable() +
             FormTable{form::button("playbutton")});
    buildConnectionPage();
    buildLoginPage();
    auto* lockCard = makeCard(this);
    auto* lockLay = new QVBoxLayout(lockCard);
    lockLay->setContentsMargins(32, 32, 32, 32);
    auto* lockText = view::fieldLabel(QStringLiteral("setumei_lock"), QStringLiteral("message"), lockCard);
    lockLay->addWidget(lockText);
    m_lockPage = centred(lockCard, stackHost);
    m_waitPage = buildWaitPage(stackHost);
    m_stack->addWidget(m_connection);
    m_stack->addWidget(m_login);
    m_stack->addWidget(m_lockPage);
    m_stack->addWidget(m_waitPage);
    m_connection->setParent(stackHost);
    m_login->setParent(stackHost);

    hostChild(makeSpecialMessageView(model->tokumesmc(), this));
    hostChild(makeUpgradeView(model->airvermc(), this));

    connect(model, &Screen::stateChanged, this, &StartupView::update);
    connect(model, &Screen::changed, this, &StartupView::update);
    // The toggle is a screen of its own, so its changes are heard separately; update() then renews
    // the button's label.
    connect(model->nokosumc(), &Screen::changed, this, &StartupView::update);
    // An empty maintitle is ignored, so the default title set above stays until a text arrives.
    // The lock text takes an empty value too. This setumei is the start-up screen's field; the
    // login page shows the toggle's field of the same name.
    connect(&model->fields, &Fields::changed, this, [this, title, lockText](const QString& name) {
        if (name == QLatin1String("maintitle") && !m_model->fields[name].isEmpty())
            title->setText(m_model->fields[name]);
        if (name == QLatin1String("setumei"))
            lockText->setText(m_model->fields[name]);
    });
    connect(&model->fields, &Fields::pressed, this, [this](const QString& name, int y) {
        if (name == QLatin1String("setuzokubutton"))
            m_model->onConnectPressed(y);
        else if (name == QLatin1String("tukaikatabutton"))
            m_model->app()->openHelp();
        else if (name == QLatin1String("okdabutton")) {
            // onLoginRequested() takes no position, so the press height is stored on the
            // application object first.
            m_model->app()->pointerY = y;
            m_model->onLoginRequested();
        } else if (name == QLatin1String("playbutton"))
            m_model->nokosumc()->onPlayPressed();
        else if (name == QLatin1String("saisoubutton"))
            m_model->onRetryPressed();
        else if (name == QLatin1String("setuzokumodorubutton") || name == QLatin1String("loginmodorubutton"))
            m_model->onBackToConnectionPressed();
    });
    // Enter carries no pointer position, so connecting passes on the one held by the application
    // object.
    connect(&model->fields, &Fields::entered, this, [this](const QString& name) {
        if (name == QLatin1String("tomarubx") || name == QLatin1String("passbx") || name == QLatin1String("okdabutton"))
            m_model->onLoginRequested();
        else if (name == QLatin1String("mainurlx") || name == QLatin1String("mainidx"))
            m_model->onConnectPressed(m_model->app()->pointerY);
    });
    update();
}

QWidget* StartupView::buildWaitPage(QWidget* parent) {
    // The wait page; after a failed read it offers to try again or to go back.
    auto* page = new QWidget(parent);
    auto* lay = new QVBoxLayout(page);
    lay->addStretch(1);
    auto* text = new QLabel(page);
    text->setObjectName(QStringLiteral("waittext"));
    text->setTextFormat(Qt::PlainText); // may carry the head office's reason
    text->setAlignment(Qt::AlignCenter);
    text->setProperty("role", QStringLiteral("muted"));
    lay->addWidget(text);
    m_retryRow = new QWidget(page);
    auto* row = new QHBoxLayout(m_retryRow);
    auto* back = form()->widget(QStringLiteral("setuzokumodorubutton"));
    back->setProperty("flavor", QStringLiteral("secondary"));
    row->addStretch(1);
    row->addWidget(back);
    row->addWidget(form()->widget(QStringLiteral("saisoubutton")));
    row->addStretch(1);
    lay->addWidget(m_retryRow);
    lay->addStretch(1);
    m_retryRow->setVisible(false);
    return page;
}

// Hides QWidget::update() within this class: a call here sets pages, texts and buttons and is not
// a repaint request. All of it is derived from the model's present state, so calling it twice
// gives the same result.
void StartupView::update() {
    using S = StartupScreen::State;
    const S s = m_model->state();
    // Logged in, the menu covers the login page: it takes no focus and no keys.
    m_stack->parentWidget()->setEnabled(s != S::go);
    // In go no branch applies and the current page stays, which is the login page when coming from
    // cooke. States not named here, such as yomu, loop or lockcheck, share the wait page.
    if (s == S::setuzoku)
        m_stack->setCurrentWidget(m_connection);
    else if (s == S::stop || s == S::ikeike || s == S::passloop || s == S::cooke)
        m_stack->setCurrentWidget(m_login);
    else if (s == S::lock)
        m_stack->setCurrentWidget(m_lockPage);
    else if (s != S::go)
        m_stack->setCurrentWidget(m_waitPage);
    // A failed read is answered where the user is: with readFailed() true, loop shows the retry
    // row on the wait page, while stop shows loginmodorubutton on the login page instead.
    const bool failedHere = m_model->readFailed() && s != S::stop;
    m_retryRow->setVisible(failedHere);
    // The name must match the one given in buildWaitPage(), since the result is used unchecked.
    m_waitPage->findChild<QLabel*>(QStringLiteral("waittext"))
        ->setText(failedHere ? QStringLiteral("サーバーから応答がありませんでした。")
                             : QStringLiteral("サーバーに接続しています…"));
    form()->widget(QStringLiteral("loginmodorubutton"))->setVisible(m_model->readFailed() && s == S::stop);
    if (auto* toggle = qobject_cast<QPushButton*>(form()->widget(QStringLiteral("playbutton"))))
        toggle->setText(m_model->nokosumc()->buttonLabel());
}

void StartupView::buildConnectionPage() {
    FormBinder* f = form();
    auto* card = makeCard(this);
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
    m_connection = centred(card, this);
}

void StartupView::buildLoginPage() {
    FormBinder* f = form();
    auto* card = makeCard(this);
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
    // This one listens to the toggle's own fields, so the toggle has to exist before the view is
    // built.
    follow(m_model->nokosumc()->fields, setumei, QStringLiteral("setumei"));
    hintCaption->setVisible(false);
    // The caption's text is fixed, so follow() does not suit it; it watches the hint's field and
    // shows only while there is a hint.
    connect(&m_model->fields, &Fields::changed, hintCaption, [this, hintCaption](const QString& name) {
        if (name == QLatin1String("uyobih"))
            hintCaption->setVisible(!m_model->fields[name].isEmpty());
    });
    m_login = centred(card, this);
}

} // namespace kaden
