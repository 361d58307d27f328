// The read of one stored record by the screens that show one (a contract,
// the contract a claim is filed against, a stored claim), on a scripted head
// office: a record without its customer, a refusal and a lost request each
// close the screen with one notice and give the list back.
#include "TestSupport.h"

#include "app/App.h"
#include "app/NoticeBox.h"
#include "net/Channel.h"

#include <QTest>

using namespace kaden;
using namespace kaden::test;

class RecordReadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unusableRecordClosesTheScreen_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reply"); // "" for a request lost on the way
        QTest::addColumn<QString>("notice");
        QTest::addColumn<quint32>("rgb");
        QTest::addColumn<bool>("listRereads"); // the list reads its page again, or is simply free
        const QString missing = QStringLiteral("ファイルが存在しません。\r問題が発生した可能性があります、管理者に連絡下さい。");
        const QString reason = QStringLiteral("データが見つかりません");
        const struct {
            const char* screen;
            const char* command;
            const char* key;
            bool rereads;
        } screens[] = {{"kakuninmc", "keiyakukobetuyomu", "tname", true},
                       {"modoshimc", "keiyakukobetuyomu", "tname", false},
                       {"hahyouzimc", "haraikobetuyomu", "hatname", false}};
        for (const auto& s : screens) {
            const QString other = QStringLiteral("hayobia=RF-1&%1x=名").arg(QLatin1String(s.key));
            QTest::addRow("%s without %s", s.screen, s.key)
                << s.screen << s.command << other << missing << quint32(0xFF3300) << s.rereads;
            QTest::addRow("%s refused", s.screen)
                << s.screen << s.command << QStringLiteral("error=") + reason << reason << quint32(0xFF3300)
                << s.rereads;
            QTest::addRow("%s lost", s.screen)
                << s.screen << s.command << QString() << Channel::unreachableText() << quint32(0xCC0000)
                << s.rereads;
        }
    }
    void unusableRecordClosesTheScreen() {
        QFETCH(QString, screen);
        QFETCH(QString, command);
        QFETCH(QString, reply);
        QFETCH(QString, notice);
        QFETCH(quint32, rgb);
        QFETCH(bool, listRereads);
        TestHome home;
        ScriptedClient client(home);
        QVERIFY(client.login());
        if (reply.isEmpty())
            client.transport().fail(command);
        else
            client.transport().answer(command, reply);
        Screen* s = findScreen(&client.app(), screen);
        QVERIFY(s && s->parentScreen());
        // Its lists are open (only open screens tick their children).
        for (Screen* p = s->parentScreen(); p; p = p->parentScreen())
            p->setActive(true);
        s->startWith({{QStringLiteral("idnowa"), QStringLiteral("7")}, {QStringLiteral("idnowax"), QStringLiteral("7")}});
        QCOMPARE(s->parentScreen()->dame, 1);
        QVERIFY(client.stepUntil([&] { return !s->channel.waiting() && s->stateValue() == 0; }));
        QCOMPARE(client.transport().sentOf(command).size(), 1);
        QVERIFY(!s->isShown());
        // (a re-read has just been sent; its reply is not in yet)
        QCOMPARE(s->parentScreen()->dame, listRereads ? 1 : 0);
        QCOMPARE(s->parentScreen()->channel.waiting(), listRereads);
        const NoticeBox& box = client.app().gaidmc();
        QVERIFY(box.isVisible());
        QCOMPARE(box.tyuitext(), notice);
        QCOMPARE(box.color(), rgb);
    }
};

QTEST_MAIN(RecordReadTest)
#include "RecordReadTest.moc"
