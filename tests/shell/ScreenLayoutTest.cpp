// Every screen in the one window, at the sizes stores run the client at
// (1280x800, 1024x768, an 800x1280 tablet): nothing overlaps or is cut off,
// fields show their whole text from its first character, list columns keep
// room for their text and elide the rest with its tooltip. Each screen is
// also grabbed to PNG at each size, to be looked at.
#include "ContractsFixture.h"
#include "FaultServer.h"
#include "app/StartupScreen.h"
#include "ListFixture.h"

#include "app/ListRowsView.h"
#include "app/FormDraft.h"
#include "app/NoticeBox.h"
#include "app/NoticeView.h"
#include "app/QuestionPanel.h"
#include "app/ScreenView.h"
#include "app/StartPanels.h"
#include "app/WarrantyNumber.h"
#include "menu/ServerMessagePanel.h"
#include "shell/ModuleLoader.h"
#include "refunds/RefundHistoryView.h"
#include "shell/MainWindowView.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTest>

using namespace kaden;
using namespace kaden::test;

namespace {

const QList<QSize> kSizes = {{1280, 800}, {1024, 768}, {800, 1280}};

bool inLayout(const QLayout* layout, const QWidget* w) {
    if (!layout) return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w || (item->layout() && inLayout(item->layout(), w))) return true;
    }
    return false;
}

// Laid out by its parent's layout (overlays such as notices and child
// screens are placed by hand and cover on purpose).
bool laidOut(const QWidget* w) {
    const QWidget* p = w->parentWidget();
    return p && inLayout(p->layout(), w);
}

QString where(const QWidget* w) {
    QStringList path;
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty()) path.prepend(p->objectName());
    const QRect g(w->mapTo(w->window(), QPoint()), w->size());
    return QStringLiteral("%1 (%2) at %3,%4 %5x%6")
        .arg(path.join(QLatin1Char('/')), QLatin1String(w->metaObject()->className()))
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height());
}

// The room a line edit has for its text, as it paints it (its style
// option as QLineEdit fills it).
int textRoom(const QLineEdit* e) {
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->contentsRect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    if (e->isReadOnly()) opt.state |= QStyle::State_ReadOnly;
    QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    r = r.marginsRemoved(e->textMargins());
    return r.width() - 2 * 2; // the line edit's own margin on each side
}

int textRoom(const QComboBox* c) {
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    opt.currentText = c->currentText();
    opt.subControls = QStyle::SC_All;
    return c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
}

// The screen on top: child screens cover their parent whole.
QWidget* topScreen(MainWindowView* window) {
    QWidget* v = window->appView();
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (QObject* c : v->children())
            if (auto* child = qobject_cast<ScreenView*>(c); child && child->isVisible()) {
                v = child;
                deeper = true;
                break;
            }
    }
    return v;
}

// What is wrong with the screen on top as laid out now; empty when nothing.
QStringList layoutFaults(MainWindowView* mainWindow, QWidget* window, bool withNotices) {
    QStringList faults;
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    QHash<QWidget*, QList<QWidget*>> siblings;
    for (QWidget* w : all) {
        if (!w->isVisible() || !laidOut(w)) continue;
        QWidget* p = w->parentWidget();
        siblings[p] << w;
        if (!p->rect().contains(w->geometry()))
            faults << QStringLiteral("outside its parent: ") + where(w);
        // A layout gives every widget at least its minimum unless the room
        // ran out: then it is squeezed and its content cut.
        // The least a layout may give it, as Qt's layouts work it out: the
        // minimum hint where the policy lets it shrink, else its size hint.
        const QSizePolicy sp = w->sizePolicy();
        const QSize hint = w->sizeHint(), least = w->minimumSizeHint();
        QSize min((sp.horizontalPolicy() & QSizePolicy::ShrinkFlag) ? least.width() : hint.width(),
                  (sp.verticalPolicy() & QSizePolicy::ShrinkFlag) ? least.height() : hint.height());
        if (sp.horizontalPolicy() & QSizePolicy::IgnoreFlag) min.setWidth(0);
        if (sp.verticalPolicy() & QSizePolicy::IgnoreFlag) min.setHeight(0);
        if (w->minimumWidth() > 0) min.setWidth(w->minimumWidth());
        if (w->minimumHeight() > 0) min.setHeight(w->minimumHeight());
        min = min.boundedTo(w->maximumSize());
        if (w->width() + 1 < min.width() || w->height() + 1 < min.height())
            faults << QStringLiteral("squeezed below its minimum %1x%2: ").arg(min.width()).arg(min.height()) +
                          where(w);
    }
    for (auto it = siblings.cbegin(); it != siblings.cend(); ++it) {
        const QList<QWidget*>& ws = it.value();
        for (int i = 0; i < ws.size(); ++i)
            for (int j = i + 1; j < ws.size(); ++j)
                if (ws[i]->geometry().intersects(ws[j]->geometry()))
                    faults << QStringLiteral("overlap: ") + where(ws[i]) + QStringLiteral(" and ") + where(ws[j]);
    }
    // A list's rows scroll only where the window is too low for them, not
    // while a row's height or more lies free under the list.
    for (ListRowsView* l : window->findChildren<ListRowsView*>()) {
        auto* rowScroll = l->findChild<QScrollArea*>();
        if (!l->isVisible() || !rowScroll || !rowScroll->verticalScrollBar()->isVisible() || !l->row(1)) continue;
        int below = l->geometry().bottom();
        for (QWidget* sibling : l->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (sibling != l && sibling->isVisible() && laidOut(sibling) && sibling->geometry().top() > l->geometry().top())
                below = qMax(below, sibling->geometry().bottom());
        const int free = l->parentWidget()->contentsRect().bottom() - below;
        if (free >= l->row(1)->height())
            faults << QStringLiteral("rows scroll with %1 px free under them: ").arg(free) + where(l);
    }
    // Scrolling down is fine in a low window; sideways nobody expects.
    for (QScrollArea* a : window->findChildren<QScrollArea*>())
        if (a->isVisible() && a->horizontalScrollBar()->isVisible())
            faults << QStringLiteral("scrolls sideways (content %1 px wide): ").arg(a->widget()->minimumSizeHint().width()) +
                          where(a);
    for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
        if (!e->isVisible() || e->displayText().isEmpty()) continue;
        const QString text = e->displayText();
        const int need = e->fontMetrics().horizontalAdvance(text);
        const bool fits = need <= textRoom(e);
        // A short value (a price, a date part, a number) is shown whole;
        // a long one (an address) at least from its first character.
        if (!fits && text.size() <= 24)
            faults << QStringLiteral("field cuts '%1' (%2 of %3 px): ").arg(text).arg(textRoom(e)).arg(need) +
                          where(e);
        if (!fits && !e->hasFocus() && e->cursorPosition() != 0)
            faults << QStringLiteral("field shows the end of '%1': ").arg(text) + where(e);
    }
    for (QComboBox* c : window->findChildren<QComboBox*>()) {
        if (!c->isVisible() || c->currentText().isEmpty() || c->currentText().size() > 16) continue;
        const int need = c->fontMetrics().horizontalAdvance(c->currentText());
        if (need > textRoom(c))
            faults << QStringLiteral("list cuts '%1' (%2 of %3 px): ")
                              .arg(c->currentText())
                              .arg(textRoom(c))
                              .arg(need) +
                          where(c);
    }
    // A label shows its whole text: a wrapped one is as tall as its lines,
    // another as wide as its longest line (one cut on purpose says so in
    // its tooltip).
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty() || l->property("rowField").toBool() || l->property("mark").toBool())
            continue;
        if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
            continue;
        const QRect room = l->contentsRect();
        if (l->wordWrap()) {
            if (l->heightForWidth(l->width()) > l->height() + 1)
                faults << QStringLiteral("label cuts '%1' (%2 of %3 px high): ")
                                  .arg(l->text().left(24))
                                  .arg(l->height())
                                  .arg(l->heightForWidth(l->width())) +
                              where(l);
            continue;
        }
        int need = 0;
        for (const QString& line : l->text().split(QLatin1Char('\n')))
            need = qMax(need, l->fontMetrics().horizontalAdvance(line));
        if (need > room.width() + 1 && l->toolTip().isEmpty())
            faults << QStringLiteral("label cuts '%1' (%2 of %3 px): ").arg(l->text()).arg(room.width()).arg(need) +
                          where(l);
    }
    // List cells: room for a few characters, and a cut text elided with the
    // whole of it as the tooltip. A column fitted to its texts (the row
    // number, the warranty number) and a row's marks show theirs whole.
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->isVisible()) continue;
        const QFontMetrics fm(l->font());
        // As the text is laid out: a fraction of a pixel too wide is cut.
        const bool cut = QFontMetricsF(l->font()).horizontalAdvance(l->text()) > l->contentsRect().width();
        if (l->property("mark").toBool() && (cut || l->width() < l->sizeHint().width()))
            faults << QStringLiteral("cut mark '%1' (%2 px for %3): ")
                              .arg(l->text())
                              .arg(l->width())
                              .arg(l->sizeHint().width()) +
                          where(l);
        if (!l->property("rowField").toBool()) continue;
        if (l->property("fitted").toBool()) {
            // A column that shows whole its values up to a length cuts a
            // longer one, with its tooltip.
            const int upTo = l->property("wholeUpTo").toInt();
            if (cut && upTo > 0 && l->text().size() > upTo) {
                if (l->toolTip() != l->text())
                    faults << QStringLiteral("cut cell '%1' without its tooltip: ").arg(l->text()) + where(l);
            } else if (cut) {
                faults << QStringLiteral("cut '%1' in a column fitted to it: ").arg(l->text()) + where(l);
            }
            continue;
        }
        if (l->width() < fm.horizontalAdvance(QStringLiteral("山田…")))
            faults << QStringLiteral("column too narrow: ") + where(l);
        if (cut && l->toolTip() != l->text())
            faults << QStringLiteral("cut cell '%1' without its tooltip: ").arg(l->text()) + where(l);
    }
    // A notice leaves in sight the field being typed in and what a view
    // keeps clear of notices (a done panel's heading).
    for (NoticeView* n : mainWindow->findChildren<NoticeView*>()) {
        if (!n->isVisible() || !withNotices) continue;
        // Placed by hand, it still lies whole in the window, its text and
        // its button as laid out as a screen's.
        if (!n->parentWidget()->rect().contains(n->geometry()))
            faults << QStringLiteral("notice outside the window: ") + where(n);
        faults << layoutFaults(mainWindow, n, false);
        const QRect nr(n->mapToGlobal(QPoint()), n->size());
        for (QWidget* w : mainWindow->findChildren<QWidget*>()) {
            const bool keep = w->property("keepClearOfNotices").toBool() ||
                              (w == QApplication::focusWidget() && qobject_cast<QLineEdit*>(w));
            if (keep && w->isVisible() && nr.intersects(QRect(w->mapToGlobal(QPoint()), w->size())))
                faults << QStringLiteral("notice covers ") + where(w);
        }
    }
    return faults;
}

QStringList layoutFaults(MainWindowView* mainWindow, const QString& root) {
    QWidget* window = root.isEmpty() ? topScreen(mainWindow) : mainWindow->findChild<QWidget*>(root);
    if (!window) return {QStringLiteral("no ") + root};
    return layoutFaults(mainWindow, window, true);
}

// The characters a character-class body names ("0-9A-Z,\\-").
QString charactersOf(const QString& body) {
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        QChar c = body[i];
        if (c == u'\\' && i + 1 < body.size()) c = body[++i];
        if (i + 2 < body.size() && body[i + 1] == u'-') {
            for (char16_t u = c.unicode(); u <= body[i + 2].unicode(); ++u) out += QChar(u);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// The longest warranty numbers the lists show whole: numbers as long as the
// lists keep room for, of each character the registration form allows.
QStringList longestWarrantyNumbers() {
    for (const FieldSpec& f : RegistrationScreen::formTable())
        if (f.name == QLatin1String("yobia")) {
            QStringList out;
            for (QChar c : charactersOf(f.allowed)) out << QString(kaden::warranty::kNumberRoomFor, c);
            return out;
        }
    return {};
}

// What a clerk looks a contract up by: every list that shows warranty
// numbers shows whole each of up to the length the lists keep room for, of
// any characters the form takes (the rows hold the widest of them), and
// cuts a longer one with its tooltip; the list of contracts shows its
// customers' names whole, and a product's name as long as the demo's.
QStringList warrantyNumberFaults(MainWindowView* window, bool demoNumbers) {
    QStringList faults;
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->isVisible() || !l->property("rowField").toBool()) continue;
        const QString field = l->objectName();
        const QFontMetricsF fm(l->font()); // as the cells lay their texts out
        // A column is told by its heading (the customer search's rows show
        // the application date under the field of the warranty number).
        QWidget* rows = l->parentWidget();
        while (rows && !qobject_cast<ListRowsView*>(rows)) rows = rows->parentWidget();
        auto* heading = rows ? rows->findChild<QLabel*>(QStringLiteral("head_") + field) : nullptr;
        if (heading && heading->text() == QStringLiteral("保証書番号")) {
            const QString n = l->text().left(kaden::warranty::kNumberRoomFor);
            if (fm.horizontalAdvance(n) > l->contentsRect().width())
                faults << QStringLiteral("no room for the warranty number %1 (%2 of %3 px): ")
                                  .arg(n)
                                  .arg(l->contentsRect().width())
                                  .arg(fm.horizontalAdvance(n)) +
                              where(l);
            if (l->text().size() > kaden::warranty::kNumberRoomFor &&
                fm.horizontalAdvance(l->text()) > l->contentsRect().width() && l->toolTip() != l->text())
                faults << QStringLiteral("cuts the number '%1' without its tooltip: ").arg(l->text()) + where(l);
        }
        if (field == QLatin1String("tname") && l->text() == QStringLiteral("長谷川 久美子") &&
            fm.horizontalAdvance(l->text()) > l->contentsRect().width())
            faults << QStringLiteral("cuts the name '%1': ").arg(l->text()) + where(l);
        if (demoNumbers && field == QLatin1String("hinme") && l->text() == QStringLiteral("ブルーレイレコーダー") &&
            fm.horizontalAdvance(l->text()) > l->contentsRect().width())
            faults << QStringLiteral("cuts the product '%1' (%2 of %3 px): ")
                              .arg(l->text())
                              .arg(l->contentsRect().width())
                              .arg(fm.horizontalAdvance(l->text())) +
                          where(l);
    }
    return faults;
}

} // namespace

// The client reaches the stand-in through a fault server, which passes
// every request on until a test holds them (a request in flight).
struct LayoutFixture : ListFixture {
    LayoutFixture() : front(server.address()) {
        client.reset();
        client = std::make_unique<Client>(home, front.address(), true);
        // The member data the update needs, so that its press sends it.
        server.office().store().exec(QStringLiteral(
            "UPDATE members SET udenwa = '0355550101', ufaxno = '0355550102', uyobib = 'ひかり銀行本店営業部' "
            "WHERE userid = 'tenpo'"));
    }
    // Every request from now on stays in flight.
    void holdRequests() { front.setDefaultFault(FaultServer::Fault::stall); }
    FaultServer front;
};

using Opener = std::function<bool(LayoutFixture&)>;
Q_DECLARE_METATYPE(Opener)

namespace {

// The window at each size in turn, grabbed to "<shot>-<size>.png", with the
// faults that check() finds there, each headed by its size. Each fault is
// also printed on its own line: a long failure message is cut short.
QStringList faultsAtEverySize(LayoutFixture& s, const QString& shot, const std::function<QStringList()>& check) {
    MainWindowView* window = s.client->window();
    QStringList faults;
    for (const QSize& size : kSizes) {
        window->resize(size);
        s.client->step(3);
        QCoreApplication::processEvents();
        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        grabPng(window, shot + QLatin1Char('-') + tag);
        for (const QString& f : check()) faults << tag + QStringLiteral(": ") + f;
    }
    for (const QString& f : faults) qWarning("%s", qPrintable(f));
    return faults;
}

} // namespace

class ScreenLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyScreenFits_data();
    void everyScreenFits();
    void busyTextLeavesControlsInSight_data();
    void busyTextLeavesControlsInSight();

private:
    // Adds the rows of every screen to the table being built.
    static void screenRows();
};

namespace {

// A customer whose values are as long as real ones get.
ContractSpec longCustomer() {
    ContractSpec c{QStringLiteral("長谷川 久美子"), QStringLiteral("W-2031-0001234"), 2026, 10, 24};
    c.more = {{"sumai", QStringLiteral("北海道札幌市中央区北一条西二丁目1番地 札幌時計台ビル10階")},
              {"hinme", QStringLiteral("ブルーレイレコーダー")},
              {"maker", QStringLiteral("東栄電機")},
              {"kinga", QStringLiteral("54800")},
              {"hokin", QStringLiteral("10240")}};
    return c;
}

bool shownAndSettled(ListFixture& s, const QString& instance) {
    return s.client->stepUntil([&] {
        auto* v = s.client->window()->findChild<ScreenView*>(instance);
        return v && v->isVisible() && !s.app().waitingForServer();
    });
}

bool toMenu(ListFixture& s) {
    if (!s.login()) return false;
    s.closeNotices();
    return true;
}

bool toRegistration(ListFixture& s) {
    if (!toMenu(s)) return false;
    s.menu()->fields.userPress(QStringLiteral("tourokubutton"), 300);
    if (!shownAndSettled(s, QStringLiteral("tourokumc"))) return false;
    auto* r = s.screen<RegistrationScreen>(QStringLiteral("tourokumc"));
    fillRegistration(*r, s.app());
    Fields& f = r->fields;
    f.userEdit(QStringLiteral("yobia"), QStringLiteral("W-2031-0001234"));
    f.userEdit(QStringLiteral("kinga"), QStringLiteral("54800"));
    f.userLeave(QStringLiteral("kinga"));
    s.closeNotices();
    return s.client->stepUntil([&] { return !s.app().waitingForServer(); });
}

// Contracts whose rows show both marks, and warranty numbers as long as
// the form takes them: one of its widest letter, one as stores write them.
bool addLongContracts(ListFixture& s) {
    ContractSpec marked = longCustomer();
    marked.more.insert("yobi1", QStringLiteral("1"));
    marked.more.insert("yobi5", QStringLiteral("1"));
    const QStringList longest = longestWarrantyNumbers();
    if (longest.isEmpty()) return false;
    marked.yobia = QString(longest.first().size(), u'W');
    s.add(marked);
    ContractSpec written = longCustomer();
    written.yobia = QStringLiteral("W-2031-000123456").left(longest.first().size());
    s.add(written);
    // A maker's number longer than the lists keep room for.
    ContractSpec printed = longCustomer();
    printed.yobia = QStringLiteral("W-2031-0001234-0000056789-REFUND");
    s.add(printed);
    s.add(longCustomer());
    s.add({QStringLiteral("山田 陽子"), QStringLiteral("5-0001"), 2025, 1, 10});
    return true;
}

// The rows of a list that `instance`'s view shows, once the list is in.
bool rowsShown(ListFixture& s, const QString& instance) {
    return s.client->stepUntil([&] {
        auto* v = s.client->window()->findChild<QWidget*>(instance);
        auto* rows = v ? v->findChild<ListRowsView*>() : nullptr;
        return rows && rows->isVisible() && !rows->row(1)->fieldText(QStringLiteral("no")).isEmpty() &&
               !s.app().waitingForServer();
    });
}

bool toListPage(ListFixture& s) {
    if (!addLongContracts(s) || !toMenu(s) || !s.openList()) return false;
    s.list()->fields.userPress(QStringLiteral("mainrirekibutton"), 300);
    return s.waitFor(ContractListScreen::State::list) && shownAndSettled(s, QStringLiteral("ichiranmc"));
}

bool rowButton(ListFixture& s, const char* button, const char* instance) {
    if (!toListPage(s)) return false;
    QPushButton* b = s.view()->findChild<ListRowsView*>()->row(1)->button(QLatin1String(button));
    if (!b || !b->isEnabled()) return false;
    QTest::mouseClick(b, Qt::LeftButton);
    if (!shownAndSettled(s, QLatin1String(instance))) return false;
    s.closeNotices();
    return true;
}

// A claim as long as real ones get, with its copy of the contract c ("ha"
// before each name).
QMap<QString, QString> longClaim(const ContractSpec& c) {
    QMap<QString, QString> claim = {{"hayobi4", "1"},
                                    {"hayobig", QStringLiteral("コンプレッサー交換、冷媒ガス再充填および制御基板交換")},
                                    {"hayobih", QStringLiteral("コンプレッサーユニット（KX-9900-A）")},
                                    {"hayobii", "128000"},
                                    {"hayobij", "45000"},
                                    {"hayobi1", "12000"},
                                    {"hayobi2", "185000"},
                                    {"hayobip", "18500"},
                                    {"hayobi5", "5500"},
                                    {"hayobiq", "209000"},
                                    {"hayobi6", QStringLiteral("部品取り寄せ 2週間")},
                                    {"hayobi7", QStringLiteral("お客様立会い済み")},
                                    {"hayobi8", "2024"},
                                    {"hayobi9", "12"},
                                    {"hayobik", "20"},
                                    {"hayobim", "2024"},
                                    {"hayobin", "12"},
                                    {"hayobio", "28"},
                                    {"hakinga", "254800"},
                                    {"hatname", c.tname},
                                    {"hayobia", c.yobia},
                                    {"hadenwa", QStringLiteral("011-555-0123")},
                                    {"hakeisi", QStringLiteral("DMR-BZT9600-K")},
                                    {"haseiba", QStringLiteral("VN2031A0012345")},
                                    {"hahonen", "10"},
                                    {"hasnenw", "2026"},
                                    {"hastuki", "10"},
                                    {"hasniti", "24"},
                                    {"hahnitn", "2026"},
                                    {"hahnitt", "10"},
                                    {"hahniti", "24"},
                                    {"hahoyuu", "2036"},
                                    {"hahoyut", "10"},
                                    {"hahoyun", "23"},
                                    {"hayobib", QStringLiteral("マンション管理人室経由で連絡")},
                                    {"habikou", QStringLiteral("平日午前中の訪問希望")}};
    for (auto it = c.more.cbegin(); it != c.more.cend(); ++it) claim.insert(QStringLiteral("ha") + it.key(), it.value());
    return claim;
}

// A contract's refund history, its claims as long as real ones get, and the
// first claim's detail.
bool toRefundDetail(ListFixture& s) {
    const ContractSpec c = longCustomer();
    const qint64 id = s.add(c);
    QMap<QString, QString> claim = longClaim(c);
    for (const char* amount : {"198000", "54800"}) {
        claim.insert(QStringLiteral("hayobi3"), QLatin1String(amount));
        s.server.office().addRefund(QStringLiteral("velmaron"), id, claim);
    }
    if (!toMenu(s) || !s.openList()) return false;
    s.list()->fields.userPress(QStringLiteral("mainrirekibutton"), 300);
    if (!s.waitFor(ContractListScreen::State::list) || !shownAndSettled(s, QStringLiteral("ichiranmc"))) return false;
    QPushButton* b = s.view()->findChild<ListRowsView*>()->row(1)->button(QStringLiteral("harakakubutton"));
    if (!b || !b->isEnabled()) return false;
    QTest::mouseClick(b, Qt::LeftButton);
    if (!shownAndSettled(s, QStringLiteral("haraikakuninmc"))) return false;
    auto* history = s.client->window()->findChild<RefundHistoryView*>(QStringLiteral("haraikakuninmc"));
    if (!history || !s.client->stepUntil([&] { return history->rows()->row(1)->fieldText("no") == "1"; }))
        return false;
    QTest::mouseClick(history->rows()->row(1)->button(QStringLiteral("modoshibutton")), Qt::LeftButton);
    if (!shownAndSettled(s, QStringLiteral("hahyouzimc"))) return false;
    s.closeNotices();
    return true;
}

// The demo member's pending applications, the first opened in the
// module's detail, each as long as real claims get.
bool toModuleDetail(ListFixture& s) {
    const QMap<QString, QString> claim = longClaim(longCustomer());
    QStringList sets;
    QVariantList values;
    for (auto it = claim.cbegin(); it != claim.cend(); ++it) {
        sets << it.key() + QStringLiteral(" = ?");
        values << it.value();
    }
    s.server.office().store().exec(
        QStringLiteral("UPDATE refund_applications SET %1 WHERE state = 'pending'").arg(sets.join(QStringLiteral(", "))),
        values);
    if (!s.login(QStringLiteral("lumo"), QStringLiteral("lumo"))) return false;
    s.closeNotices();
    s.menu()->fields.userPress(QStringLiteral("haraikakuninbutton"), 300);
    if (!rowsShown(s, QStringLiteral("subharaikakuninmc"))) return false;
    auto* module = s.client->window()->findChild<QWidget*>(QStringLiteral("subharaikakuninmc"));
    QPushButton* b = module->findChild<ListRowsView*>()->row(1)->button(QStringLiteral("modoshibutton"));
    if (!b || !b->isEnabled()) return false;
    QTest::mouseClick(b, Qt::LeftButton);
    if (!s.client->stepUntil([&] {
            auto* v = module->findChild<ScreenView*>(QStringLiteral("hahyouzimc"));
            return v && v->isVisible() && !s.app().waitingForServer();
        }))
        return false;
    s.closeNotices();
    return true;
}

// Connects to a head office whose settings s has been given; true once the
// start-up shows the panel.
bool connectUntil(ListFixture& s, const std::function<bool()>& shown) {
    s.app().begin();
    s.app().startup()->onConnectPressed(300);
    return s.client->stepUntil([&] { return shown() && !s.app().waitingForServer(); });
}

} // namespace

// An entry left unfinished: the next login's registration asks whether to
// restore it.
static bool toDraftQuestion(LayoutFixture& s) {
    if (!toRegistration(s)) return false;
    FormDraft* d = s.screen<RegistrationScreen>(QStringLiteral("tourokumc"))->draft();
    if (!s.client->stepUntil([d] { return d->writes() > 0 && !d->pending(); })) return false;
    s.client.reset();
    s.client = std::make_unique<Client>(s.home, s.front.address(), true);
    if (!toMenu(s)) return false;
    s.menu()->fields.userPress(QStringLiteral("tourokubutton"), 300);
    return s.client->stepUntil([&] {
        auto* r = s.screen<RegistrationScreen>(QStringLiteral("tourokumc"));
        auto* q = s.client->window()->findChild<QWidget*>(QStringLiteral("fukugenmc"));
        return r && r->draft()->question()->asking() && q && q->isVisible() && !s.app().waitingForServer();
    });
}

void ScreenLayoutTest::everyScreenFits_data() {
    QTest::addColumn<QString>("shot");
    QTest::addColumn<Opener>("open");
    screenRows();
}

void ScreenLayoutTest::screenRows() {
    QTest::newRow("connection") << "connection" << Opener([](ListFixture& s) {
        s.app().begin();
        return s.client->stepUntil([&] { return s.app().startup()->state() == StartupScreen::State::setuzoku; });
    });
    QTest::newRow("login") << "login" << Opener([](ListFixture& s) { return s.client->toLoginForm(); });
    QTest::newRow("menu") << "menu" << Opener(toMenu);
    QTest::newRow("registration") << "registration" << Opener(toRegistration);
    QTest::newRow("registration done") << "registration-done" << Opener([](ListFixture& s) {
        if (!toRegistration(s)) return false;
        auto* r = s.screen<RegistrationScreen>(QStringLiteral("tourokumc"));
        r->fields.userPress(QStringLiteral("jikkoubutton"), 760);
        // The outcome's notice stays, over the done panel.
        return s.client->stepUntil([&] { return r->state() == RegistrationScreen::State::owarimae; }) &&
               s.app().gaidmc().isVisible();
    });
    QTest::newRow("customer search") << "customer-search" << Opener([](ListFixture& s) {
        if (!toRegistration(s)) return false;
        auto* r = s.screen<RegistrationScreen>(QStringLiteral("tourokumc"));
        r->fields.set(QStringLiteral("tname"), QStringLiteral("長谷川"));
        r->fields.userPress(QStringLiteral("kensakubutton"), 300);
        return shownAndSettled(s, QStringLiteral("kensakumc"));
    });
    QTest::newRow("customer search results") << "customer-search-results" << Opener([](ListFixture& s) {
        if (!addLongContracts(s) || !toRegistration(s)) return false;
        auto* r = s.screen<RegistrationScreen>(QStringLiteral("tourokumc"));
        r->fields.set(QStringLiteral("tname"), QStringLiteral("長谷川"));
        r->fields.userPress(QStringLiteral("kensakubutton"), 300);
        if (!shownAndSettled(s, QStringLiteral("kensakumc"))) return false;
        s.screen<Screen>(QStringLiteral("kensakumc"))->fields.userPress(QStringLiteral("namaebutton"), 300);
        return rowsShown(s, QStringLiteral("kensakumc"));
    });
    QTest::newRow("list search results") << "list-results" << Opener([](ListFixture& s) {
        if (!addLongContracts(s) || !toMenu(s) || !s.openList()) return false;
        s.list()->fields.userEdit(QStringLiteral("namaex"), QStringLiteral("長谷川"));
        s.list()->fields.userPress(QStringLiteral("namaebutton"), 300);
        return rowsShown(s, QStringLiteral("ichiranmc"));
    });
    // The demo member's pending applications, under the longest warranty
    // numbers and a real name.
    QTest::newRow("module pending") << "module-pending" << Opener([](ListFixture& s) {
        const QStringList longest = longestWarrantyNumbers();
        if (longest.isEmpty()) return false;
        s.server.office().store().exec(
            QStringLiteral("UPDATE refund_applications SET hayobia = ?, hatname = ? WHERE state = 'pending'"),
            {QString(longest.first().size(), u'W'), QStringLiteral("長谷川 久美子")});
        if (!s.login(QStringLiteral("lumo"), QStringLiteral("lumo"))) return false;
        s.closeNotices();
        s.menu()->fields.userPress(QStringLiteral("haraikakuninbutton"), 300);
        return rowsShown(s, QStringLiteral("subharaikakuninmc"));
    });
    QTest::newRow("module detail") << "module-detail" << Opener(toModuleDetail);
    QTest::newRow("module") << "module" << Opener([](ListFixture& s) {
        if (!toMenu(s)) return false;
        s.menu()->fields.userPress(QStringLiteral("haraikakuninbutton"), 300);
        return s.client->stepUntil([&] {
            auto* v = s.client->window()->findChild<QWidget*>(QStringLiteral("subharaikakuninmc"));
            return v && v->isVisible() && !s.app().waitingForServer();
        });
    });
    QTest::newRow("calculator") << "calculator" << Opener([](ListFixture& s) {
        if (!toMenu(s)) return false;
        s.menu()->fields.userPress(QStringLiteral("keisanbutton"), 300);
        return shownAndSettled(s, QStringLiteral("keisanmc"));
    });
    QTest::newRow("list search") << "list-search" << Opener([](ListFixture& s) {
        return toMenu(s) && s.openList() && shownAndSettled(s, QStringLiteral("ichiranmc"));
    });
    QTest::newRow("list page") << "list-page" << Opener(toListPage);
    // The demo member's contracts, their numbers as the demo writes them,
    // under the demo's longest product name.
    QTest::newRow("list page demo") << "list-page-demo" << Opener([](ListFixture& s) {
        s.server.office().store().exec(QStringLiteral("UPDATE contracts SET hinme = ? WHERE site = 'velmaron'"),
                                       {QStringLiteral("ブルーレイレコーダー")});
        if (!s.login(QStringLiteral("lumo"), QStringLiteral("lumo"))) return false;
        s.closeNotices();
        if (!s.openList()) return false;
        s.list()->fields.userPress(QStringLiteral("mainrirekibutton"), 300);
        return s.waitFor(ContractListScreen::State::list) && rowsShown(s, QStringLiteral("ichiranmc"));
    });
    QTest::newRow("confirmation") << "confirmation" << Opener([](ListFixture& s) {
        return rowButton(s, "kakuninbutton", "kakuninmc");
    });
    QTest::newRow("refund registration") << "refund-registration" << Opener([](ListFixture& s) {
        return rowButton(s, "modoshibutton", "modoshimc");
    });
    QTest::newRow("refund history") << "refund-history" << Opener([](ListFixture& s) {
        return rowButton(s, "harakakubutton", "haraikakuninmc");
    });
    QTest::newRow("refund detail") << "refund-detail" << Opener(toRefundDetail);
    QTest::newRow("member data") << "member-data" << Opener([](ListFixture& s) {
        if (!toMenu(s)) return false;
        s.menu()->fields.userPress(QStringLiteral("passhen"), 300);
        return shownAndSettled(s, QStringLiteral("kobetumc"));
    });
    QTest::newRow("balance") << "balance" << Opener([](ListFixture& s) {
        if (!toMenu(s)) return false;
        s.menu()->fields.userPress(QStringLiteral("zandakabutton"), 300);
        return shownAndSettled(s, QStringLiteral("seikyumc"));
    });
    // The message panels of the start-up, with messages as long as the head
    // office writes them.
    QTest::newRow("special message") << "special-message" << Opener([](ListFixture& s) {
        s.server.setSetting("tokumes", QStringLiteral("サーバーを移転しました。長期保証の会員サービスは新しいサーバーで"
                                                      "引き続きご利用いただけます。ブックマークの変更をお願いいたします。"));
        s.server.setSetting("tokuurl", " " + s.server.address().replace("//", "// "));
        return connectUntil(s, [&] { return s.app().startup()->tokumesmc()->isShown(); });
    });
    QTest::newRow("upgrade") << "upgrade" << Opener([](ListFixture& s) {
        s.server.setSetting("airversion", "13");
        s.server.setSetting("airfilename", "kaiin13.lzh");
        return connectUntil(s, [&] { return s.app().startup()->airvermc()->isShown(); });
    });
    // A refusal as long as the head office words them, over the menu.
    QTest::newRow("long notice") << "long-notice" << Opener([](ListFixture& s) {
        if (!toMenu(s)) return false;
        s.app().gaid(QStringLiteral("この契約は本部で確認中のため、変更・払戻の登録はできません。確認が終わり次第、"
                                    "本部よりご連絡いたします。お急ぎの場合は保証センター（0120-000-000、"
                                    "受付時間 平日9:00〜17:00）までお問い合わせください。\r"
                                    "保証番号：W-2031-0001234-0000056789-REFUND-PENDING"),
                     0xCC0000, s.app().noticeY());
        return s.client->stepUntil([&] { return s.app().gaidmc().isVisible(); });
    });
    // An entry left unfinished: the next login asks whether to restore it.
    QTest::newRow("draft question") << "draft-question" << Opener(toDraftQuestion);
}

void ScreenLayoutTest::everyScreenFits() {
    QFETCH(QString, shot);
    QFETCH(Opener, open);
    LayoutFixture s;
    QVERIFY2(open(s), "the screen did not open");
    MainWindowView* window = s.client->window();
    const QStringList faults = faultsAtEverySize(s, QStringLiteral("layout-") + shot, [&] {
        // The module's view lies over the menu, outside the screens' views.
        const QString root = shot.startsWith(QLatin1String("module")) ? QStringLiteral("subharaikakuninmc") : QString();
        return layoutFaults(window, root) + warrantyNumberFaults(window, shot.endsWith(QLatin1String("-demo")));
    });
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

namespace {

bool isControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

ScreenView* screenOf(const QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* v = qobject_cast<ScreenView*>(p)) return v;
    return nullptr;
}

// The controls a user sees under root: those of the screen on top (the
// deepest one shown) and, where it lets what is under it show through (a
// question), those of the screens below it; and the buttons of the notices.
QList<QWidget*> seenControls(MainWindowView* window, QWidget* root) {
    QList<ScreenView*> seen;
    int depth = -1;
    for (ScreenView* v : root->findChildren<ScreenView*>()) {
        if (!v->isVisible()) continue;
        int d = 0;
        for (ScreenView* up = screenOf(v); up; up = screenOf(up)) ++d;
        if (d >= depth) {
            depth = d;
            seen = {v};
        }
    }
    while (!seen.isEmpty() && !seen.last()->testAttribute(Qt::WA_OpaquePaintEvent) && screenOf(seen.last()))
        seen << screenOf(seen.last());
    QList<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisible() && isControl(w) && seen.contains(screenOf(w))) out << w;
    for (NoticeView* n : window->findChildren<NoticeView*>())
        if (n->isVisible())
            for (QWidget* w : n->findChildren<QWidget*>())
                if (w->isVisible() && isControl(w)) out << w;
    return out;
}

// While a request is in flight the window says so, over none of the
// controls a user sees: each such control's seen part (cut to what its
// scroll area shows) lies clear of 「通信中…」.
QStringList busyTextFaults(LayoutFixture& s, QWidget* root) {
    MainWindowView* window = s.client->window();
    if (!s.app().waitingForServer()) return {QStringLiteral("no request in flight")};
    QWidget* busy = window->waitingIndicator();
    if (!busy->isVisible()) return {QStringLiteral("no busy text while a request is in flight")};
    const QRect b(busy->mapTo(window, QPoint()), busy->size());
    QStringList faults;
    if (!window->rect().contains(b)) faults << QStringLiteral("busy text outside the window: ") + where(busy);
    for (QWidget* c : seenControls(window, root)) {
        const QRect part = c->visibleRegion().boundingRect().translated(c->mapTo(window, QPoint()));
        if (!part.isEmpty() && part.intersects(b))
            faults << QStringLiteral("busy text at %1,%2 over ").arg(b.x()).arg(b.y()) + where(c);
    }
    return faults;
}

} // namespace

// Each screen while its own request is in flight (the fault server holds
// it): opened, then the action that sends the request, and the screen and
// command that must be waiting.
void ScreenLayoutTest::busyTextLeavesControlsInSight_data() {
    QTest::addColumn<QString>("shot");
    QTest::addColumn<Opener>("open");
    QTest::addColumn<Opener>("act");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("command");
    const auto press = [](const char* screen, const char* button) {
        return Opener([screen, button](LayoutFixture& s) {
            s.screen<Screen>(QLatin1String(screen))->fields.userPress(QLatin1String(button), 300);
            return true;
        });
    };
    // A button of the list's first row.
    const auto rowPress = [](const char* button) {
        return Opener([button](LayoutFixture& s) {
            QPushButton* b = s.view()->findChild<ListRowsView*>()->row(1)->button(QLatin1String(button));
            if (!b || !b->isEnabled()) return false;
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
        });
    };
    QTest::newRow("connection") << "connection" << Opener([](LayoutFixture& s) {
        s.app().begin();
        return s.client->stepUntil([&] { return s.app().startup()->state() == StartupScreen::State::setuzoku; });
    }) << Opener([](LayoutFixture& s) {
        s.app().startup()->onConnectPressed(300);
        return true;
    }) << "startup" << "setuyomu";
    QTest::newRow("login") << "login" << Opener([](LayoutFixture& s) { return s.client->toLoginForm(); })
                           << Opener([](LayoutFixture& s) {
                                  s.app().startup()->fields.set(QStringLiteral("tomarubx"), QLatin1String(s.member));
                                  s.app().startup()->fields.set(QStringLiteral("passbx"), QLatin1String(s.password));
                                  s.app().startup()->onLoginRequested();
                                  return true;
                              })
                           << "startup" << "subpcheck";
    QTest::newRow("menu") << "menu" << Opener(toMenu) << press("mainmc", "keisanbutton") << "keisanmc"
                          << "mekeryomu";
    QTest::newRow("registration") << "registration" << Opener(toRegistration) << press("tourokumc", "jikkoubutton")
                                  << "tourokumc" << "tyoufukuyomu";
    // The question over the form while the menu reads its second message again.
    QTest::newRow("draft question") << "draft-question" << Opener(toDraftQuestion) << Opener([](LayoutFixture& s) {
        s.menu()->magomesmc()->start();
        return true;
    }) << "magomesmc" << "magomesyomu";
    QTest::newRow("list search") << "list-search" << Opener([](LayoutFixture& s) {
        return toMenu(s) && s.openList() && shownAndSettled(s, QStringLiteral("ichiranmc"));
    }) << press("ichiranmc", "mainrirekibutton") << "ichiranmc" << "rirekiyomu";
    QTest::newRow("list page") << "list-page" << Opener(toListPage) << rowPress("kakuninbutton") << "kakuninmc"
                               << "keiyakukobetuyomu";
    QTest::newRow("member data") << "member-data" << Opener([](LayoutFixture& s) {
        if (!toMenu(s)) return false;
        s.menu()->fields.userPress(QStringLiteral("passhen"), 300);
        return shownAndSettled(s, QStringLiteral("kobetumc"));
    }) << press("kobetumc", "tourokubutton") << "kobetumc" << "shibhenkou";
    QTest::newRow("module pending") << "module-pending" << Opener([](LayoutFixture& s) {
        if (!s.login(QStringLiteral("lumo"), QStringLiteral("lumo"))) return false;
        s.closeNotices();
        s.menu()->fields.userPress(QStringLiteral("haraikakuninbutton"), 300);
        return rowsShown(s, QStringLiteral("subharaikakuninmc"));
    }) << Opener([](LayoutFixture& s) {
        auto* v = s.client->window()->findChild<QWidget*>(QStringLiteral("subharaikakuninmc"));
        QPushButton* b = v->findChild<ListRowsView*>()->row(1)->button(QStringLiteral("modoshibutton"));
        if (!b || !b->isEnabled()) return false;
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
    }) << "hahyouzimc" << "kaiinbuhinyomu";
    // Closing the detail reads the list again.
    QTest::newRow("module detail") << "module-detail" << Opener(toModuleDetail) << Opener([](LayoutFixture& s) {
        auto* detail = s.client->window()->findChild<QWidget*>(QStringLiteral("subharaikakuninmc"))
                           ->findChild<ScreenView*>(QStringLiteral("hahyouzimc"));
        auto* close = detail ? detail->findChild<QPushButton*>(QStringLiteral("cancelbutton")) : nullptr;
        if (!close) return false;
        QTest::mouseClick(close, Qt::LeftButton);
        return true;
    }) << "haraikakuninmc" << "kaiinharaiyomu";
}

void ScreenLayoutTest::busyTextLeavesControlsInSight() {
    QFETCH(QString, shot);
    QFETCH(Opener, open);
    QFETCH(Opener, act);
    QFETCH(QString, screen);
    QFETCH(QString, command);
    LayoutFixture s;
    QVERIFY2(open(s), "the screen did not open");
    s.holdRequests();
    QVERIFY2(act(s), "the action was not there to take");
    // The row's own request, not one that happens to be out meanwhile.
    const auto sending = [&] {
        // The module's screens live under its own shell.
        ModuleLoader* loader = s.client->window()->moduleLoader();
        Screen* sc = screen == QLatin1String("startup") ? s.app().startup()
                     : shot.startsWith(QLatin1String("module"))
                         ? (loader->module() ? findScreen(loader->module()->shell(), screen) : nullptr)
                         : s.screen<Screen>(screen);
        return sc && sc->channel.waiting() && sc->channel.command == command;
    };
    QVERIFY2(s.client->stepUntil([&] { return sending() && s.app().waitingForServer(); }),
             qPrintable(screen + QStringLiteral(" sent no ") + command));
    MainWindowView* window = s.client->window();
    const QStringList faults = faultsAtEverySize(s, QStringLiteral("layout-busy-") + shot, [&] {
        QWidget* root = shot.startsWith(QLatin1String("module"))
                            ? window->findChild<QWidget*>(QStringLiteral("subharaikakuninmc"))
                            : window->appView();
        return busyTextFaults(s, root);
    });
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(ScreenLayoutTest)
#include "ScreenLayoutTest.moc"
