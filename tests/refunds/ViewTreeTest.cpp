// The window holds one view per screen model: a view is built the first time
// its screen opens, hosted by its parent's view, and never again, however
// often the screen opens and however deep it sits in the tree. Every
// catalogued screen is opened on a stored contract with a refund, twice.
#include "RefundFixture.h"

#include "shell/ScreenCatalog.h"

using namespace kaden;
using namespace kaden::test;

namespace {

// How many views of each model the window holds.
QHash<const Screen*, int> viewsPerModel(QWidget* window) {
    QHash<const Screen*, int> count;
    for (ScreenView* v : window->findChildren<ScreenView*>())
        if (v->screenModel())
            ++count[v->screenModel()];
    return count;
}

// Models with more than one view, by instance name.
QStringList doubled(QWidget* window) {
    QStringList out;
    const auto count = viewsPerModel(window);
    for (auto it = count.begin(); it != count.end(); ++it)
        if (it.value() > 1)
            out.append(QStringLiteral("%1 x%2").arg(it.key()->instanceName()).arg(it.value()));
    out.sort();
    return out;
}

// Views not hosted by the view of their model's parent screen.
QStringList misplaced(QWidget* window) {
    QStringList out;
    for (ScreenView* v : window->findChildren<ScreenView*>()) {
        const Screen* model = v->screenModel();
        if (!model || !model->parentScreen())
            continue;
        QWidget* p = v->parentWidget();
        while (p && !qobject_cast<ScreenView*>(p))
            p = p->parentWidget();
        auto* host = qobject_cast<ScreenView*>(p);
        if (!host || host->screenModel() != model->parentScreen())
            out.append(model->instanceName());
    }
    out.sort();
    return out;
}

// A screen of the catalogue under its own parent (a write-out stands under
// two); null for the screens of the confirmation module, which are not in
// the tree until the module is loaded.
Screen* catalogued(Screen* root, const ScreenEntry& e) {
    if (e.belongsUnder(root))
        return root->child(e.instanceName);
    for (Screen* c : root->childScreens())
        if (Screen* found = catalogued(c, e))
            return found;
    return nullptr;
}

bool inModule(const ScreenEntry& e) { return e.parentName.startsWith(QLatin1String("subharaikakuninmc")); }

} // namespace

class ViewTreeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneViewPerModelAfterEveryScreenOpened();
};

void ViewTreeTest::oneViewPerModelAfterEveryScreenOpened() {
    RefundFixture f;
    const qint64 refund = f.server.office().addRefund(
        QStringLiteral("velmaron"), f.contractId,
        {{"hayobi3", "2024"}, {"hayobi4", "1"}, {"hayobig", "修理"}, {"hayobim", "2024"}, {"hayobin", "6"},
         {"hayobio", "3"}, {"hakinga", "100000"}, {"hatname", "払戻 一郎"}});
    QVERIFY(refund > 0);
    QVERIFY(f.login());
    QWidget* window = f.client->window();
    QCOMPARE(doubled(window), QStringList());

    // What a contract row and a history row hand over, all in one.
    const Values handOver = {{"kaiinidwa", QLatin1String(RefundFixture::member)},
                             {"namedawa", QStringLiteral("てんぽ電機")},
                             {"idnowa", QString::number(f.contractId)},
                             {"nenwa", "2024"},
                             {"tukiwa", "5"},
                             {"hatnamewa", QStringLiteral("払戻 一郎")},
                             {"idnowax", QString::number(refund)},
                             {"nenwax", "2024"}};
    // Every catalogued screen with a view, parents before their children (a
    // child ticks only below an open parent); then all close, children first.
    for (int round = 0; round < 2; ++round) {
        QList<Screen*> opened;
        for (const ScreenEntry& e : shell::catalog().entries()) {
            if (!e.view || e.instanceName == QLatin1String("mainmc") || inModule(e))
                continue;
            Screen* screen = catalogued(&f.app(), e);
            QVERIFY2(screen, qPrintable(e.instanceName));
            // A screen that close() left in its last state is shown again as it was.
            if (screen->stateValue() == 0)
                screen->startWith(handOver);
            else
                screen->setShown(true);
            QVERIFY2(f.client->stepUntil([screen] { return screen->isShown(); }),
                     qPrintable(e.instanceName + QStringLiteral(" did not open: ") + f.noticeText()));
            f.client->step(3);
            QVERIFY2(viewsPerModel(window).value(screen) == 1,
                     qPrintable(QStringLiteral("%1: %2 views").arg(e.instanceName).arg(viewsPerModel(window).value(screen))));
            QCOMPARE(doubled(window), QStringList());
            QCOMPARE(misplaced(window), QStringList());
            opened.prepend(screen);
        }
        for (Screen* screen : opened)
            screen->close();
        f.closeNotices();
    }
    for (const ScreenEntry& e : shell::catalog().entries())
        if (e.view && !inModule(e))
            QCOMPARE(viewsPerModel(window).value(catalogued(&f.app(), e)), 1);
}

QTEST_MAIN(ViewTreeTest)
#include "ViewTreeTest.moc"
