// A pending refund application from the clerk's side, against the stand-in
// head office: filed on the contract list's refund registration screen,
// then found through the main menu's confirmation module and opened in its
// detail, which runs inside the module (its requests, its notice box, its
// view) and shows the remaining guarantee as the head office kept it at
// filing.
#include "../refunds/RefundFixture.h"

#include "app/NoticeBox.h"
#include "app/NoticeView.h"
#include "app/RowListScreen.h"
#include "refunds/RefundDetailScreen.h"
#include "shell/MainWindowView.h"
#include "shell/ModuleLoader.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace kaden;
using namespace kaden::test;
using DetailState = RefundDetailScreen::State;

class ApplicationDetailTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { f.reset(); }
    void detailShowsTheGuaranteeAsFiledAndClosingRereads();
    void failedReadIsNoEmptyList();
    void applicationGoneMeanwhileIsToldInTheModule();
    void requestsGoToTheBaseUrlCopiedAtStart();
    void screenshots();

private:
    ModuleLoader* loader() { return f->client->window()->moduleLoader(); }
    QWidget* moduleView() { return loader()->module() ? loader()->module()->view() : nullptr; }
    RowListScreen* pending() {
        Screen* shell = loader()->module() ? loader()->module()->shell() : nullptr;
        return shell ? qobject_cast<RowListScreen*>(shell->child(QStringLiteral("haraikakuninmc"))) : nullptr;
    }
    RefundDetailScreen* detail() {
        return pending() ? qobject_cast<RefundDetailScreen*>(pending()->child(QStringLiteral("hahyouzimc"))) : nullptr;
    }
    ScreenView* detailView() { return moduleView()->findChild<ScreenView*>(QStringLiteral("hahyouzimc")); }
    template <class W = QWidget> W* inDetail(const char* name) {
        return detailView()->findChild<W*>(QLatin1String(name));
    }
    QString shownInDetail(const char* name) {
        auto* e = inDetail<QLineEdit>(name);
        return e ? e->text() : QStringLiteral("<no field %1>").arg(QLatin1String(name));
    }
    NoticeBox* moduleNotice() { return loader()->module()->shell()->findChild<NoticeBox*>(QStringLiteral("gaidmc")); }
    // From the contract list back to the menu, and its confirmation button.
    bool openModule();
    bool openDetail(int row);

    std::unique_ptr<RefundFixture> f;
};

void ApplicationDetailTest::init() {
    f = std::make_unique<RefundFixture>();
    QVERIFY(f->login());
    QVERIFY(f->openList());
    QVERIFY(f->searchContract());
}

bool ApplicationDetailTest::openModule() {
    if (!RefundFixture::click(f->view()->findChild<QPushButton*>(QStringLiteral("topbutton"))) ||
        !f->client->stepUntil([this] { return f->menu()->state() == MainMenuScreen::State::stop; }))
        return false;
    if (!RefundFixture::click(f->client->window()->findChild<QPushButton*>(QStringLiteral("haraikakuninbutton"))))
        return false;
    if (!loader()->loaded()) {
        qWarning("module not loaded: %s", qPrintable(loader()->lastError()));
        return false;
    }
    return f->client->stepUntil([this] { return pending() && pending()->stateName() == QLatin1String("list"); });
}

bool ApplicationDetailTest::openDetail(int row) {
    auto* rows = moduleView()->findChild<ListRowsView*>(QStringLiteral("haraikakuninmc"));
    if (!rows || !RefundFixture::click(rows->row(row)->button(QStringLiteral("modoshibutton"))))
        return false;
    return f->client->stepUntil([this] { return detail()->state() == DetailState::form || detail()->idle(); }) &&
           detail()->state() == DetailState::form;
}

void ApplicationDetailTest::detailShowsTheGuaranteeAsFiledAndClosingRereads() {
    // Two claims on the contract (price 100000, 20000 refunded before): both
    // filed with 80000 left; the second is then approved by the head office.
    QVERIFY(f->fileClaim());
    QVERIFY(f->fileClaim(QStringLiteral("20000"), QStringLiteral("2000"), QStringLiteral("1000")));
    const auto filed = f->applications();
    QCOMPARE(filed[0]["hayobit"], QStringLiteral("80000"));
    QCOMPARE(filed[0]["hayobi3"], QStringLiteral("19800"));
    QCOMPARE(f->admin({"--approve", filed[1]["id"]}), 0);
    QCOMPARE(f->contractRow()["yobih"], QStringLiteral("45300"));

    // The list's amount is the one the head office lists (hayobi3x), which
    // here differs from the claim's own hayobi3 of the same row.
    f->faults.rewrite(QStringLiteral("kaiinharaiyomu"), [](const QByteArray& reply) {
        return QByteArray(reply).replace("hayobi3x1=19800", "hayobi3x1=19850");
    });
    QVERIFY(openModule());
    auto* rows = moduleView()->findChild<ListRowsView*>(QStringLiteral("haraikakuninmc"));
    // Only the claim still pending is listed.
    QCOMPARE(rows->row(1)->fieldText(QStringLiteral("hayobi3")), QStringLiteral("19850"));
    QVERIFY(rows->row(2)->fieldText(QStringLiteral("no")).isEmpty());
    QCOMPARE(f->count("kaiinharaiyomu"), 1);

    QVERIFY(openDetail(1));
    QCOMPARE(pending()->dame, 1);
    // Its view is the module's, over the list.
    ScreenView* view = detailView();
    QVERIFY(view && view->isVisible());
    QCOMPARE(view->window(), f->client->window());
    // (inside the module's 1 px border)
    QCOMPARE(QRect(view->mapTo(moduleView(), QPoint(0, 0)), view->size()), moduleView()->rect().adjusted(1, 1, -1, -1));
    // The reads of the detail name the filing member and the application.
    QCOMPARE(RefundFixture::valueOf(f->lastFields("kaiinbuhinyomu"), "idwa"), QStringLiteral("tenpo"));
    QCOMPARE(RefundFixture::valueOf(f->lastFields("kariharaikobetuyomu"), "idnowa"), filed[0]["hayobil"]);
    QCOMPARE(f->count("haraikobetuyomu"), 0);

    // The remaining guarantee when it was filed, not the contract's 54700
    // now, nor the history's form of it.
    QCOMPARE(shownInDetail("yobihx"), QStringLiteral("80000"));
    QCOMPARE(shownInDetail("hayobiu"), QStringLiteral("2025年6月20日"));
    QCOMPARE(shownInDetail("kanri"), QStringLiteral("てんぽ電機"));
    QCOMPARE(shownInDetail("sibid"), QStringLiteral("tenpo"));
    QCOMPARE(shownInDetail("hayobi3"), QStringLiteral("19800"));
    QCOMPARE(inDetail<QComboBox>("niticomboa")->maxVisibleItems(), 14);
    QCOMPARE(inDetail<QComboBox>("niticomboax")->maxVisibleItems(), 14);
    auto* reg = inDetail<QPushButton>("jikkoubutton");
    auto* withdraw = inDetail<QPushButton>("delbutton");
    QCOMPARE(reg->text(), QStringLiteral("登録"));
    QCOMPARE(withdraw->text(), QStringLiteral("取下げ"));
    QVERIFY(!reg->isEnabled() && !withdraw->isEnabled());
    QVERIFY(withdraw->styleSheet().contains(QStringLiteral("#cc0000")));
    QVERIFY(withdraw->styleSheet().contains(QStringLiteral("font-size: 14px")));

    // Recompute only: a refusal goes to the module's notice box ...
    QVERIFY(f->typeOver(QStringLiteral("hahyouzimc"), "hayobii", QString()));
    QVERIFY(f->typeOver(QStringLiteral("hahyouzimc"), "hayobij", QString()));
    QVERIFY(f->typeOver(QStringLiteral("hahyouzimc"), "hayobi1", QString()));
    QVERIFY(RefundFixture::click(inDetail<QPushButton>("keisanbutton")));
    QVERIFY(moduleNotice()->isVisible());
    QVERIFY(!moduleNotice()->tyuitext().isEmpty());
    QVERIFY(!f->client->app().gaidmc().isVisible());
    auto* okay = moduleView()->findChild<NoticeView*>(QStringLiteral("gaidmc"));
    QVERIFY(okay && okay->isVisible());
    QVERIFY(RefundFixture::click(okay->okButton()));
    QVERIFY(f->client->stepUntil([this] { return !moduleNotice()->isVisible(); }));
    // ... and new costs are computed on the screen, nothing is sent.
    QVERIFY(f->typeOver(QStringLiteral("hahyouzimc"), "hayobii", QStringLiteral("20000")));
    QVERIFY(f->typeOver(QStringLiteral("hahyouzimc"), "hayobij", QStringLiteral("5000")));
    QVERIFY(f->typeOver(QStringLiteral("hahyouzimc"), "hayobi1", QStringLiteral("3000")));
    QVERIFY(RefundFixture::click(inDetail<QPushButton>("keisanbutton")));
    QCOMPARE(shownInDetail("hayobi3"), QStringLiteral("30800"));
    QCOMPARE(shownInDetail("hayobi5"), QStringLiteral("1000")); // the stored maker repair's fee
    QCOMPARE(shownInDetail("hayobiq"), QStringLiteral("31800"));
    detail()->fields.userPress(QStringLiteral("jikkoubutton"), 300);
    detail()->fields.userPress(QStringLiteral("delbutton"), 300);
    f->client->step(3);
    QCOMPARE(detail()->state(), DetailState::form);
    QCOMPARE(f->count("kaiinharaitouroku"), 2);

    // Closing gives the list back and reads the applications again.
    QVERIFY(RefundFixture::click(inDetail<QPushButton>("cancelbutton")));
    QVERIFY(detail()->idle());
    QVERIFY(!view->isVisible());
    QVERIFY(f->client->stepUntil([this] { return f->count("kaiinharaiyomu") == 2 && pending()->stateName() == "list"; }));
    QCOMPARE(pending()->dame, 0);
    QCOMPARE(RefundFixture::valueOf(f->lastFields("kaiinharaiyomu"), "kaiinidwa"), QStringLiteral("tenpo"));
    QCOMPARE(rows->row(1)->fieldText(QStringLiteral("hayobi3")), QStringLiteral("19850"));
    QCOMPARE(f->applications()[0]["hayobii"], QStringLiteral("10000")); // the edits were dropped
    QCOMPARE(f->menu()->dame, 1);                                        // the module still holds the menu
}

// A list read that fails is told, never shown as an empty list: the count
// does not read 「0件」 while applications are pending, and the next opening
// lists them.
void ApplicationDetailTest::failedReadIsNoEmptyList() {
    QVERIFY(f->fileClaim());
    f->faults.setFault(QStringLiteral("kaiinharaiyomu"), FaultServer::Fault::status500, 1);
    QVERIFY(openModule());
    auto* count = moduleView()->findChild<QLabel*>(QStringLiteral("kensu"));
    QVERIFY(count);
    QVERIFY2(!count->text().contains(QStringLiteral("0件")), qPrintable(count->text()));
    QCOMPARE(count->text(), QStringLiteral("（読み込めませんでした）"));
    QVERIFY(moduleNotice()->isVisible());
    QCOMPARE(moduleNotice()->tyuitext(), Channel::errorStatusText(500));
    // Left and opened again: the application is listed.
    QVERIFY(RefundFixture::click(moduleView()->findChild<QPushButton*>(QStringLiteral("topbutton"))));
    f->client->step(2);
    QCoreApplication::processEvents();
    QVERIFY(f->client->stepUntil([this] { return !loader()->loaded() && f->menu()->dame == 0; }));
    QVERIFY(RefundFixture::click(f->client->window()->findChild<QPushButton*>(QStringLiteral("haraikakuninbutton"))));
    QVERIFY(f->client->stepUntil([this] { return pending() && pending()->stateName() == QLatin1String("list"); }));
    QCOMPARE(moduleView()->findChild<QLabel*>(QStringLiteral("kensu"))->text(), QStringLiteral("1件"));
}

void ApplicationDetailTest::applicationGoneMeanwhileIsToldInTheModule() {
    QVERIFY(f->fileClaim());
    QVERIFY(openModule());
    // Withdrawn at the head office while the list was up.
    QCOMPARE(f->admin({"--reject", f->applications()[0]["id"], "--reason", "書類不備"}), 0);
    auto* rows = moduleView()->findChild<ListRowsView*>(QStringLiteral("haraikakuninmc"));
    QVERIFY(RefundFixture::click(rows->row(1)->button(QStringLiteral("modoshibutton"))));
    QVERIFY(f->client->stepUntil([this] { return detail()->idle(); }));
    QVERIFY(moduleNotice()->isVisible());
    // The head office's reason, as a refused read of the detail shows it.
    QCOMPARE(moduleNotice()->tyuitext(), QStringLiteral("申請中の払戻しデータが見つかりません"));
    QCOMPARE(moduleNotice()->color(), quint32(0xFF3300));
    QVERIFY(!f->client->app().gaidmc().isVisible());
    QVERIFY(!detailView() || !detailView()->isVisible());
    QCOMPARE(pending()->dame, 0);
    f->client->step(3);
    QCOMPARE(f->count("kaiinharaiyomu"), 1); // nothing to read again
}

void ApplicationDetailTest::requestsGoToTheBaseUrlCopiedAtStart() {
    QVERIFY(f->fileClaim());
    QVERIFY(openModule());
    App& app = f->client->app();
    const QString hostUrl = app.mainurl;
    // The host's base URL changes under the module: the module keeps its copy.
    app.mainurl = QStringLiteral("nowhere/");
    QVERIFY(openDetail(1));
    QCOMPARE(shownInDetail("yobihx"), QStringLiteral("80000"));
    QVERIFY(RefundFixture::click(inDetail<QPushButton>("cancelbutton")));
    QVERIFY(f->client->stepUntil([this] { return f->count("kaiinharaiyomu") == 2 && pending()->stateName() == "list"; }));
    app.mainurl = hostUrl;

    // A copy a request cannot start on: told in the module's box, the list free.
    loader()->module()->shell()->setProperty("mainurl", QStringLiteral("nowhere/"));
    auto* rows = moduleView()->findChild<ListRowsView*>(QStringLiteral("haraikakuninmc"));
    QVERIFY(RefundFixture::click(rows->row(1)->button(QStringLiteral("modoshibutton"))));
    f->client->step(2);
    QVERIFY(detail()->idle());
    QCOMPARE(moduleNotice()->tyuitext(), QStringLiteral("URLをロードできません。"));
    QCOMPARE(moduleNotice()->color(), quint32(0xCC0000));
    QVERIFY(!app.gaidmc().isVisible());
    QCOMPARE(pending()->dame, 0);
}

void ApplicationDetailTest::screenshots() {
    QVERIFY(f->fileClaim());
    f->client->window()->resize(1280, 800);
    QVERIFY(openModule());
    QVERIFY(openDetail(1));
    f->client->step(2);
    grabPng(f->client->window(), QStringLiteral("confirm-detail-1280x800"));
    f->client->window()->resize(800, 1280);
    f->client->step(2);
    grabPng(f->client->window(), QStringLiteral("confirm-detail-800x1280"));
    // A notice of the detail, over it in the module.
    QVERIFY(f->typeOver(QStringLiteral("hahyouzimc"), "hayobii", QString()));
    QVERIFY(f->typeOver(QStringLiteral("hahyouzimc"), "hayobij", QString()));
    QVERIFY(f->typeOver(QStringLiteral("hahyouzimc"), "hayobi1", QString()));
    QVERIFY(RefundFixture::click(inDetail<QPushButton>("keisanbutton")));
    f->client->step(2);
    grabPng(f->client->window(), QStringLiteral("confirm-detail-notice-800x1280"));
}

QTEST_MAIN(ApplicationDetailTest)
#include "ApplicationDetailTest.moc"
