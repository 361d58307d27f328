/*
 * Lays the main menu out as a header, a retry banner and a body with function tiles beside two
 * cards. Input widgets and field labels come from the form built on the menu's form table, and the
 * builders only place and style them. Data flows one way: changes in the menu or its fields call
 * refresh(), which rewrites tile texts, badge, status rows and banner. arrange() switches between
 * a wide and a narrow layout as the window is resized. The form has to exist before any builder
 * runs, and the tiles before arrange() is called.
 */
#include "MainMenuView.h"

#include "MainMenuScreen.h"
#include "MenuPanels.h"
#include "ServerMessagePanel.h"
#include "ServerMessageView.h"

#include "app/ViewHelpers.h"


#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>

namespace kaden {

namespace {

// One row per tile. The name is the key to everything else: the form widget, the field whose
// enabled flag refresh() reads, and the description label. The accent is passed on as a style
// property.
struct TileText {
    const char* name;
    const char* glyph;
    const char* accent;
    const char* open;   // what the tile does
    const char* closed; // shown instead while the function is closed
};

// The function tiles in reading order.
const TileText kTiles[] = {
    {"tourokubutton", "登", "blue", "新しい保証契約を登録します", "年度替わりの準備中のため、登録は受付停止中です"},
    {"hyouzibutton", "覧", "indigo", "契約を探して確認・返金申請", ""},
    {"keisanbutton", "計", "teal", "購入金額から保証料を試算します", ""},
    {"zandakabutton", "残", "green", "月ごとの残高と明細を確認します", ""},
    {"haraikakuninbutton", "返", "orange", "申請中の返金を一覧で確認します", "返金申請の受付は現在停止中です"},
    {"passhen", "会", "purple", "連絡先・パスワード・口座の変更", ""},
};

// The combo box's arrow, drawn as text so that the styled drop-down needs
// no image.
class DropArrow : public QLabel {
public:
    explicit DropArrow(QComboBox* box) : QLabel(QStringLiteral("▼"), box) {
        setObjectName(QStringLiteral("dropArrow"));
        setAlignment(Qt::AlignCenter);
        // The arrow lies on top of the combo box, so clicks on it must fall through for the list
        // to open.
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        box->installEventFilter(this);
    }
    // Keeps the arrow at the right edge of the box. The filter is installed on that box alone,
    // which makes the cast valid, and it returns false so the box still handles its own events.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show) {
            auto* box = static_cast<QWidget*>(o);
            // Leaves one pixel free at the top, right and bottom for the frame: in a box 140 wide
            // the arrow starts at 109 and covers 30 pixels.
            setGeometry(box->width() - 31, 1, 30, box->height() - 2);
        }
        return false;
    }
};

// The pointer can be dropped because the box is the arrow's parent and deletes it.
void addDropArrow(QComboBox* box) { new DropArrow(box); }

} // namespace

MainMenuView::MainMenuView(MainMenuScreen* model, QWidget* parent) : ScreenView(model, parent), m_menu(model) {
    // Comes first because the header, banner, cards and tiles all fetch their widgets from this
    // form.
    makeForm(MainMenuScreen::formTable());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());
    root->addWidget(buildRetryBanner());

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("menuBody"));
    m_body = new QBoxLayout(QBoxLayout::LeftToRight, body);
    m_body->setContentsMargins(28, 24, 28, 24);
    m_body->setSpacing(24);
    // The stretch gives the body all spare height, while header and banner keep their own.
    root->addWidget(view::scrolling(body, this), 1);

    auto* tileHost = new QWidget(body);
    auto* tileColumn = new QVBoxLayout(tileHost);
    tileColumn->setContentsMargins(0, 0, 0, 0);
    tileColumn->setSpacing(14);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(16);
    heading->addWidget(view::roleLabel(QStringLiteral("メニュー"), QStringLiteral("heading"), tileHost));
    heading->addWidget(view::roleLabel(QStringLiteral("ご利用になる機能を選んでください。"), QStringLiteral("muted"), tileHost), 1);
    tileColumn->addLayout(heading);
    m_tiles = new QGridLayout;
    m_tiles->setContentsMargins(0, 0, 0, 0);
    m_tiles->setSpacing(18);
    tileColumn->addLayout(m_tiles, 1);
    // Only fills the tiles and records their names in table order; they get their grid cells from
    // arrange() below.
    for (const TileText& t : kTiles)
        makeTile(QLatin1String(t.name), QString::fromUtf8(t.glyph), QLatin1String(t.accent));
    // The tile area must be item 0 of this layout and the side column item 1, since arrange() sets
    // their stretch by index.
    m_body->addWidget(tileHost, 1);
    m_side = new QWidget(body);
    m_sideLayout = new QBoxLayout(QBoxLayout::TopToBottom, m_side);
    m_sideLayout->setContentsMargins(0, 0, 0, 0);
    m_sideLayout->setSpacing(18);
    m_sideLayout->addWidget(buildWriteOutCard(), 1);
    m_sideLayout->addWidget(buildStatusCard(), 1);
    m_body->addWidget(m_side, 0, Qt::AlignTop);

    // Two sources are needed: the first reports field values and flags, the second state changes
    // such as a failed member read, which touch no field.
    connect(&model->fields, &Fields::changed, this, &MainMenuView::refresh);
    connect(model, &Screen::changed, this, &MainMenuView::refresh);

    // The message panels and the catalogued function screens lie over the menu.
    hostChild(new ServerMessageView(model->submesmc(), this));
    hostChild(new ServerMessageView(model->magomesmc(), this));
    // Starts out wide as a guess; the first resize event corrects it. The call is needed even so,
    // because it puts the tiles into the grid.
    arrange(true);
    refresh();
}

QWidget* MainMenuView::buildHeader() {
    FormBinder* f = form();
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("menuHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    auto* lay = new QHBoxLayout(header);
    lay->setContentsMargins(28, 14, 20, 14);
    lay->setSpacing(16);

    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(f->widget(QStringLiteral("maintitle")));
    auto* member = new QHBoxLayout;
    member->setSpacing(6);
    member->addWidget(f->widget(QStringLiteral("namedawax")));
    auto* sama = view::roleLabel(QStringLiteral("様"), QString(), header);
    sama->setObjectName(QStringLiteral("menuHonorific"));
    member->addWidget(sama);
    member->addStretch(1);
    left->addLayout(member);
    lay->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    auto* server = new QHBoxLayout;
    server->addStretch(1);
    auto* caption = view::roleLabel(QStringLiteral("接続先"), QString(), header);
    caption->setObjectName(QStringLiteral("menuServerCaption"));
    server->addWidget(caption);
    server->addWidget(f->widget(QStringLiteral("mainurlwa")));
    right->addLayout(server);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto* loading = view::roleLabel(QStringLiteral("読み込み中…"), QString(), header);
    loading->setObjectName(QStringLiteral("nowlodingmc"));
    // The present state is read once here, as the signal below reports only later changes.
    loading->setVisible(m_menu->nowlodingmc()->isShown());
    connect(m_menu->nowlodingmc(), &Screen::shownChanged, loading, &QWidget::setVisible);
    actions->addWidget(loading);

    ServerMessagePanel* second = m_menu->magomesmc();
    auto* notice = new QPushButton(QStringLiteral("● お知らせ"), header);
    notice->setObjectName(QStringLiteral("shirasebutton"));
    notice->setProperty("flavor", QStringLiteral("secondary"));
    notice->setAutoDefault(false);
    // The button's object name doubles as the name of the panel's field that controls its
    // visibility, so renaming one without the other would cut the link.
    notice->setVisible(second->fields.visible(notice->objectName()));
    // The signal comes for every field of the panel, hence the name check. Passing the button as
    // context ends the connection when the button is destroyed.
    connect(&second->fields, &Fields::changed, notice, [notice, second](const QString& name) {
        if (name == notice->objectName())
            notice->setVisible(second->fields.visible(name));
    });
    connect(notice, &QPushButton::clicked, second, &ServerMessagePanel::onShirasePressed);
    actions->addWidget(notice);

    auto* help = f->widget(QStringLiteral("tukaikatabutton"));
    help->setProperty("flavor", QStringLiteral("secondary"));
    actions->addWidget(help);
    auto* exit = f->widget(QStringLiteral("cancelbuttonx"));
    exit->setProperty("flavor", QStringLiteral("danger"));
    actions->addWidget(exit);
    right->addLayout(actions);
    lay->addLayout(right);
    return header;
}

// The banner takes no room while hidden. refresh() shows it when the member read has failed and
// hides it again once a new read is sent.
QWidget* MainMenuView::buildRetryBanner() {
    m_retry = new QFrame(this);
    m_retry->setObjectName(QStringLiteral("menuRetry"));
    auto* lay = new QHBoxLayout(m_retry);
    lay->setContentsMargins(28, 10, 28, 10);
    lay->addWidget(view::roleLabel(QStringLiteral("会員データを読み込めませんでした。通信環境を確かめて、もう一度読み込んでください。"),
                             QStringLiteral("message"), m_retry),
                   1);
    lay->addWidget(form()->widget(QStringLiteral("saiyomibutton")));
    m_retry->hide();
    return m_retry;
}

QWidget* MainMenuView::buildWriteOutCard() {
    FormBinder* f = form();
    m_writeOutCard = new QFrame(this);
    m_writeOutCard->setObjectName(QStringLiteral("card"));
    auto* lay = new QVBoxLayout(m_writeOutCard);
    lay->setContentsMargins(24, 22, 24, 22);
    lay->setSpacing(14);
    lay->addWidget(view::roleLabel(QStringLiteral("年度別の書き出し"), QStringLiteral("heading"), m_writeOutCard));
    auto* hint = view::roleLabel(QStringLiteral("選んだ年度の契約・返金を一覧表にして、ブラウザで開きます。"), QStringLiteral("muted"),
                           m_writeOutCard);
    hint->setWordWrap(true);
    lay->addWidget(hint);

    auto* yearRow = new QHBoxLayout;
    yearRow->setSpacing(12);
    yearRow->addWidget(f->label(QStringLiteral("nencombob")));
    auto* combo = f->widget(QStringLiteral("nencombob"));
    combo->setMinimumWidth(140);
    yearRow->addWidget(combo, 1);
    // The arrow uses the box at once, so the form must have built this field as a real combo box;
    // a failed cast would crash here.
    addDropArrow(qobject_cast<QComboBox*>(combo));
    lay->addLayout(yearRow);

    auto* target = new QHBoxLayout;
    target->setSpacing(4);
    target->addWidget(view::roleLabel(QStringLiteral("対象"), QStringLiteral("muted"), m_writeOutCard));
    target->addStretch(1);
    // Shows the menu's `nendo`, the year a write-out will really use. The selector can differ from
    // it, because the menu ignores some choices, such as its first entry.
    target->addWidget(f->widget(QStringLiteral("nendo")));
    target->addWidget(view::roleLabel(QStringLiteral("年度"), QString(), m_writeOutCard));
    lay->addLayout(target);

    m_writeOutButtons = new QBoxLayout(QBoxLayout::TopToBottom);
    m_writeOutButtons->setSpacing(10);
    m_writeOutButtons->addWidget(f->widget(QStringLiteral("idbetukeibutton")));
    m_writeOutButtons->addWidget(f->widget(QStringLiteral("harimodoshibutton")));
    lay->addLayout(m_writeOutButtons);
    lay->addStretch(1);
    return m_writeOutCard;
}

QWidget* MainMenuView::buildStatusCard() {
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(24, 22, 24, 22);
    lay->setSpacing(12);
    lay->addWidget(view::roleLabel(QStringLiteral("ご利用状況"), QStringLiteral("heading"), card));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    // The order is fixed: refresh() addresses these rows by number, 0 for the login ID up to 3 for
    // the unmatched count. A caption inserted in between shifts the values below it.
    const QStringList captions{QStringLiteral("ログインID"), QStringLiteral("契約登録"), QStringLiteral("返金申請"),
                               QStringLiteral("本部未確認の契約")};
    for (int i = 0; i < captions.size(); ++i) {
        grid->addWidget(view::roleLabel(captions.at(i), QStringLiteral("muted"), card), i, 0);
        auto* value = new QLabel(card);
        value->setObjectName(QStringLiteral("menuStatus%1").arg(i));
        // Keeps markup characters in a value visible as typed; by default a label may take such
        // text for rich text.
        value->setTextFormat(Qt::PlainText);
        // Gives refresh() a known starting kind to compare with, so a plain row needs no
        // restyling.
        value->setProperty("menuStatus", QStringLiteral("plain"));
        grid->addWidget(value, i, 1, Qt::AlignRight);
        m_status.append(value);
    }
    lay->addLayout(grid);
    lay->addStretch(1);
    return card;
}

// Turns a plain form button into a tile by putting a layout of labels inside it. The button itself
// stays the one that is clicked, enabled and disabled, so the form's wiring keeps working.
void MainMenuView::makeTile(const QString& name, const QString& glyph, const QString& accent) {
    auto* b = qobject_cast<QPushButton*>(form()->widget(name));
    // The caption from the form table moves into the tile's own labels.
    const QString caption = b->text();
    b->setText(QString());
    // With its text gone the button would have no name for screen readers, so the caption is kept
    // here.
    b->setAccessibleName(caption);
    b->setProperty("tile", true);
    // A push button takes its size hint from its own text, now empty, and not from the layout
    // inside, so the limits are set by hand.
    b->setMinimumSize(200, 150);
    b->setMaximumHeight(260);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* lay = new QVBoxLayout(b);
    lay->setContentsMargins(20, 18, 18, 16);
    lay->setSpacing(6);

    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(glyph, b);
    icon->setProperty("tileGlyph", true);
    icon->setProperty("accent", accent);
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(52, 52);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addStretch(1);
    if (name == QLatin1String("hyouzibutton")) {
        // The unmatched count rides on the list tile as a badge.
        m_badge = new QFrame(b);
        m_badge->setObjectName(QStringLiteral("misuumc"));
        m_badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* bl = new QHBoxLayout(m_badge);
        bl->setContentsMargins(12, 3, 12, 3);
        bl->setSpacing(3);
        bl->addWidget(new QLabel(QStringLiteral("本部未確認"), m_badge));
        bl->addWidget(form()->widget(QStringLiteral("hmisuu")));
        bl->addWidget(new QLabel(QStringLiteral("件"), m_badge));
        top->addWidget(m_badge, 0, Qt::AlignTop);
    }
    lay->addLayout(top);
    lay->addStretch(1);

    auto* cap = new QLabel(caption, b);
    cap->setProperty("tileCaption", true);
    lay->addWidget(cap);
    auto* desc = new QLabel(b);
    desc->setProperty("tileText", true);
    desc->setWordWrap(true);
    lay->addWidget(desc);

    // The search is recursive and runs after all labels exist, so it also reaches those in the
    // badge. Without it they would take the mouse events meant for the button.
    for (QLabel* l : b->findChildren<QLabel*>())
        l->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // The list keeps the reading order for arrange(); the map lets refresh() find the description
    // by field name.
    m_tileNames.append(name);
    m_descriptions.insert(name, desc);
}

// Does work only when the layout really changes, since it is called on every resize. m_arranged
// lets the very first call through whatever m_wide holds.
void MainMenuView::arrange(bool wide) {
    if (m_arranged && wide == m_wide)
        return;
    m_arranged = true;
    m_wide = wide;
    const int columns = wide ? 3 : 2;
    // The old cells are released first so that no tile is held by the grid twice. The buttons keep
    // their parent and stay alive.
    for (const QString& name : m_tileNames)
        m_tiles->removeWidget(form()->widget(name));
    // The fifth tile, index 4, lands in row 1, column 1 with three columns and in row 2, column 0
    // with two.
    for (int i = 0; i < m_tileNames.size(); ++i)
        m_tiles->addWidget(form()->widget(m_tileNames.at(i)), i / columns, i % columns);
    // All three columns are set each time: the third must fall back to 0 in the narrow layout, or
    // it would go on claiming width while empty.
    for (int c = 0; c < 3; ++c)
        m_tiles->setColumnStretch(c, c < columns ? 1 : 0);
    // Space the tiles cannot use gathers below them.
    const int rows = int((m_tileNames.size() + columns - 1) / columns);
    // Six tiles give (6 + 2) / 3 = 2 rows when wide and (6 + 1) / 2 = 3 when narrow. Going through
    // four rows resets what the other layout left behind and keeps at least one spare row at the
    // bottom.
    for (int r = 0; r < 4; ++r)
        m_tiles->setRowStretch(r, r < rows ? 10 : 1);
    m_body->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_body->setStretch(0, 1);
    m_body->setStretch(1, 0);
    if (wide) {
        m_side->setFixedWidth(360);
    } else {
        // A fixed width sets both the minimum and the maximum to 360, so both have to be lifted
        // before the cards can spread across a narrow window.
        m_side->setMinimumWidth(0);
        m_side->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // Narrow windows put the two cards side by side below the tiles.
    m_sideLayout->setDirection(wide ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// Rebuilds everything shown from the menu's present values, so it can be called at any time and in
// any order with the signals that trigger it.
void MainMenuView::refresh() {
    for (const TileText& t : kTiles) {
        const QString name = QLatin1String(t.name);
        // A tile without a closed text keeps its normal description even while its button is
        // disabled.
        const bool open = m_menu->fields.enabled(name) || *t.closed == '\0';
        if (QLabel* d = m_descriptions.value(name))
            d->setText(QString::fromUtf8(open ? t.open : t.closed));
    }
    // With 3 the badge shows and the status row reads 3 件; with 0 the badge is hidden and the row
    // reads 0 件; with no count yet the badge is hidden and the row shows a dash.
    const QString count = m_menu->fields[QStringLiteral("hmisuu")];
    if (m_badge)
        m_badge->setVisible(!count.isEmpty() && count != QLatin1String("0")); // nothing waiting: no red badge
    auto status = [this](int row, const QString& text, const QString& kind) {
        QLabel* l = m_status.value(row);
        if (!l)
            return;
        l->setText(text);
        // Style rules that depend on a property are not applied again when it changes, so the
        // label is unpolished and polished. Doing this only for a new kind spares the work on
        // ordinary refreshes.
        if (l->property("menuStatus").toString() != kind) {
            l->setProperty("menuStatus", kind);
            l->style()->unpolish(l);
            l->style()->polish(l);
        }
    };
    auto openText = [](bool open) { return open ? QStringLiteral("受付中") : QStringLiteral("受付停止中"); };
    auto openKind = [](bool open) { return open ? QStringLiteral("open") : QStringLiteral("closed"); };
    const bool registering = m_menu->fields.enabled(QStringLiteral("tourokubutton"));
    const bool refunding = m_menu->fields.enabled(QStringLiteral("haraikakuninbutton"));
    status(0, m_menu->kaiinidwa, QStringLiteral("plain"));
    status(1, openText(registering), openKind(registering));
    status(2, openText(refunding), openKind(refunding));
    status(3, count.isEmpty() ? QStringLiteral("—") : count + QStringLiteral(" 件"), QStringLiteral("plain"));
    // Follows the menu's state and flag together, so the banner disappears as soon as the retry
    // leaves the waiting state.
    if (m_retry)
        m_retry->setVisible(m_menu->memberReadFailed());
}

void MainMenuView::resizeEvent(QResizeEvent* e) {
    // A width of exactly kWideFrom counts as wide. The new size is taken from the event, and
    // arrange() returns at once unless the limit was crossed.
    arrange(e->size().width() >= kWideFrom);
    ScreenView::resizeEvent(e);
}

} // namespace kaden
