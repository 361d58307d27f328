// Rules of the registration form at model level, on a scripted head office:
// the checks before sending, the exact request, and the not-stored path.
#include "ContractsFixture.h"

#include "app/FormDraft.h"
#include "app/QuestionPanel.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <QTest>

using namespace kaden;
using namespace kaden::test;

namespace {
const QList<QPair<QString, QString>> kJune = {{"year", "2026"}, {"mon", "6"}, {"mday", "20"}};
}

class RegistrationRulesTest : public QObject {
    Q_OBJECT

    // The registration form filled, on a scripted head office.
    struct Form {
        TestHome home;
        ScriptedClient client{home, kJune};
        RegistrationScreen* reg = nullptr;
        bool open() {
            if (!client.login()) return false;
            reg = findScreen<RegistrationScreen>(client.app(), QStringLiteral("tourokumc"));
            reg->start();
            if (!client.stepUntil([this] { return reg->state() == RegistrationScreen::State::stopmae; })) return false;
            fillRegistration(*reg, client.app());
            return true;
        }
        QString notice() { return client.app().gaidmc().tyuitext(); }
        bool backInTheForm() {
            return client.stepUntil([this] { return reg->state() == RegistrationScreen::State::stopmae; });
        }
    };

private Q_SLOTS:
    void checksBeforeSending_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("notice");
        const QString missing = QStringLiteral("入力されてない必須項目があります");
        // The notice names what is missing.
        const QList<QPair<const char*, const char*>> named = {
            {"yobia", "保証書番号"}, {"tname", "お客様名"}, {"sumai", "住所"},       {"denwa", "電話番号"},
            {"maker", "メーカー"},   {"keisi", "型式"},     {"kinga", "購入価格"},   {"sniti", "申込日"},
            {"hoyun", "保証終了日"}};
        for (const auto& [name, shown] : named)
            QTest::addRow("%s empty", name) << QString::fromLatin1(name) << ""
                                            << missing + QLatin1Char('\r') + QString::fromUtf8(shown);
        QTest::newRow("a later month") << "stuki" << "7" << "先の月には登録できません";
        QTest::newRow("three months back") << "stuki" << "3" << "二か月より前の月には登録できません";
        QTest::newRow("start year two years back") << "hnitn" << "2024" << "二年前の登録はできません。";
        QTest::newRow("before the scheme") << "snenw" << "2004" << "申込み、または保証開始年度を確認してください。";
    }
    void checksBeforeSending() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, notice);
        Form f;
        QVERIFY(f.open());
        f.reg->fields.set(field, value);
        const QString hokin = f.reg->fields.value("hokin");
        f.reg->fields.userPress("jikkoubutton", 400);
        f.client.step(3);
        QCOMPARE(f.notice(), notice);
        QCOMPARE(f.client.app().gaidmc().color(), 0xFF3300u);
        QCOMPARE(f.reg->state(), RegistrationScreen::State::stopmae);
        QCOMPARE(f.reg->fields.value(field), value);
        QCOMPARE(f.reg->fields.value("hokin"), hokin);
        QCOMPARE(f.client.transport().sentOf(QStringLiteral("keiyakutouroku")).size(), 0);
    }

    // After the same-customer button the start year is empty: the period
    // switch shows no end year from it (not 0 + 8), and the register button
    // names what is still to be chosen.
    void noEndDateFromAnIncompleteStart() {
        Form f;
        QVERIFY(f.open());
        f.reg->fields.userPress("jikkoubutton", 400);
        QVERIFY(f.client.stepUntil([&] { return f.reg->state() == RegistrationScreen::State::owarimae; }));
        f.reg->fields.userPress("tudukebutton2", 400);
        QCOMPARE(f.reg->fields.value("hnitn"), QString());
        f.reg->fields.userChoose("zyumokucombo", 1);
        f.reg->fields.userEdit("kinga", "100000");
        f.reg->fields.userPress("playbutton", 400);
        f.reg->fields.userPress("playbutton", 400);
        QCOMPARE(f.reg->fields.value("honen"), QStringLiteral("8"));
        QCOMPARE(f.reg->fields.value("hoyuu"), QString());
        f.reg->fields.set("hnitn", "20"); // half typed
        f.reg->fields.userPress("playbutton", 400);
        QCOMPARE(f.reg->fields.value("hoyuu"), QString());
        f.reg->fields.set("hnitn", QString());
        f.reg->fields.userPress("jikkoubutton", 400);
        QCOMPARE(f.notice(), QStringLiteral("入力されてない必須項目があります\r申込日、保証書番号、メーカー、型式、"
                                            "保証開始年、保証開始日、保証終了年、保証終了日"));
        QCOMPARE(f.client.transport().sentOf(QStringLiteral("keiyakutouroku")).size(), 1);
    }

    // While the customer search is open over it the registration is busy:
    // its product and maker lists change nothing, and show what holds.
    void listsWaitWhileBusy_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("field");
        QTest::newRow("products") << "zyumokucombo" << "hinme";
        QTest::newRow("makers") << "zyumokucombob" << "maker";
    }
    void listsWaitWhileBusy() {
        QFETCH(QString, list);
        QFETCH(QString, field);
        Form f;
        QVERIFY(f.open());
        const QString before = f.reg->fields.value(field);
        const int index = f.reg->fields.index(list);
        QVERIFY(!before.isEmpty());
        f.reg->fields.userPress(QStringLiteral("kensakubutton"), 400);
        QVERIFY(f.client.stepUntil([&] { return f.reg->child(QStringLiteral("kensakumc"))->isShown(); }));
        QCOMPARE(f.reg->dame, 1);
        f.reg->fields.userChoose(list, 2);
        QCOMPARE(f.reg->fields.value(field), before);
        QCOMPARE(f.reg->fields.index(list), index);
    }

    // The reward request of a first contract says whether the member joined
    // within `setuyobiz` days before the head office's time `zikoku`: the
    // member's join time `uyobi6` is taken from the time, not the other way.
    void rewardDecision_data() {
        QTest::addColumn<QString>("setuyobiz");
        QTest::addColumn<qint64>("joinedBefore"); // seconds before zikoku
        QTest::addColumn<QString>("henkinsuru");
        QTest::newRow("joined 20 days ago") << "30" << qint64(20) * 86400 << "1";
        QTest::newRow("joined 40 days ago") << "30" << qint64(40) * 86400 << "0";
        QTest::newRow("no limit") << "0" << qint64(4000) * 86400 << "1";
    }
    void rewardDecision() {
        QFETCH(QString, setuyobiz);
        QFETCH(qint64, joinedBefore);
        const qint64 zikoku = 1798127963;
        TestHome home;
        auto settings = kJune;
        settings << QPair<QString, QString>{"zikoku", QString::number(zikoku)}
                 << QPair<QString, QString>{"setuyobiz", setuyobiz};
        ScriptedClient client(home, settings);
        // A member without its first contract yet, who joined `joinedBefore` ago.
        QStringList member = ScriptedTransport::storedReply(QStringLiteral("shibukobetu")).split(QLatin1Char('&'));
        for (QString& p : member) {
            if (p.startsWith(QLatin1String("uyobil="))) p = QStringLiteral("uyobil=0");
            if (p.startsWith(QLatin1String("uyobi6="))) p = QStringLiteral("uyobi6=%1").arg(zikoku - joinedBefore);
        }
        client.transport().answer(QStringLiteral("shibukobetu"), member.join(QLatin1Char('&')));
        QVERIFY(client.login());
        auto* reg = findScreen<RegistrationScreen>(client.app(), QStringLiteral("tourokumc"));
        reg->start();
        QVERIFY(client.stepUntil([&] { return reg->state() == RegistrationScreen::State::stopmae; }));
        fillRegistration(*reg, client.app());
        reg->fields.userPress("jikkoubutton", 400);
        QVERIFY(client.stepUntil([&] { return reg->state() == RegistrationScreen::State::owarimae; }));
        const auto sent = client.transport().sentOf(QStringLiteral("hatukeiyaku"));
        QCOMPARE(sent.size(), 1);
        QTEST(sent.first().field(QStringLiteral("henkinsuru")), "henkinsuru");
    }

    // The request begins as every screen request does, goes to its script,
    // and the member's values come from the session.
    void requestText() {
        Form f;
        QVERIFY(f.open());
        f.reg->fields.userPress("jikkoubutton", 400);
        QVERIFY(f.client.stepUntil([&] { return f.reg->state() == RegistrationScreen::State::owarimae; }));
        const auto sent = f.client.transport().sentOf(QStringLiteral("keiyakutouroku"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().url.path(), QStringLiteral("/kaden/velmaron/keisansyori8.cgi"));
        QVERIFY2(sent.first().text().startsWith(QStringLiteral("dameda=0&command=keiyakutouroku&ango=5678&idnow=&")),
                 qPrintable(sent.first().text()));
        QCOMPARE(sent.first().field(QStringLiteral("kaiyubin")), QStringLiteral("100-0001"));
        QCOMPARE(sent.first().field(QStringLiteral("sibid")), QStringLiteral("lumo"));
        QCOMPARE(sent.first().field(QStringLiteral("kinga")), QStringLiteral("100000"));
    }

    // Each send of a contract carries its request key as the last field
    // before end. A send that did not end in a stored contract leaves the key
    // with the draft on disk, and the next press sends it again; once stored,
    // the next contract goes under a new key.
    void requestKeyFollowsTheDraft_data() {
        QTest::addColumn<QString>("firstReply"); // "" when the request fails on the way
        QTest::newRow("lost on the way") << "";
        QTest::newRow("refused") << "error=保証書番号が重複しています";
        QTest::newRow("unreadable answer") << "<html>";
        QTest::newRow("no success in it") << "kekka=0";
    }
    void requestKeyFollowsTheDraft() {
        QFETCH(QString, firstReply);
        const QString command = QStringLiteral("keiyakutouroku");
        Form f;
        QVERIFY(f.open());
        ScriptedTransport& t = f.client.transport();
        if (firstReply.isEmpty())
            t.fail(command);
        else
            t.answer(command, firstReply);
        const auto keyOf = [&](int n) { return t.sentOf(command).value(n).field(RequestKey::field()); };
        const auto pressAndWait = [&](int sends, RegistrationScreen::State until) {
            f.reg->fields.userPress("jikkoubutton", 400);
            return f.client.stepUntil([&] { return t.sentOf(command).size() == sends && f.reg->state() == until; });
        };
        QVERIFY(pressAndWait(1, RegistrationScreen::State::stopmae));
        const QString key = keyOf(0);
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(key).hasMatch(), qPrintable(key));
        QVERIFY2(t.sentOf(command).first().text().endsWith(QStringLiteral("&uketukeid=") + key +
                                                            QStringLiteral("&end=end")),
                 qPrintable(t.sentOf(command).first().text()));
        // Kept with the draft from the press on.
        QFile file(f.reg->draft()->path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("uketukeid")).toString(), key);

        t.recover(command);
        t.answer(command, QStringLiteral("kekka=1&idnow=77"));
        QVERIFY(pressAndWait(2, RegistrationScreen::State::owarimae));
        QCOMPARE(keyOf(1), key);
        QCOMPARE(f.reg->fields.value(QStringLiteral("idnow")), QStringLiteral("77"));

        // The next contract.
        f.reg->fields.userPress("tudukebutton", 400);
        QVERIFY(f.backInTheForm());
        fillRegistration(*f.reg, f.client.app());
        QVERIFY(pressAndWait(3, RegistrationScreen::State::owarimae));
        QVERIFY(!keyOf(2).isEmpty());
        QVERIFY(keyOf(2) != key);
    }

    // Not stored: a refusal shows the head office's reason, a failure after
    // the request started says the outcome is unknown; either way the form
    // comes back with its entries and nothing is sent again by itself.
    void notStored_data() {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("notice");
        QTest::newRow("refused") << true << "契約申込みは登録されませんでした。\r保証書番号が重複しています";
        // Lost on the way: the duplicate check finds no such contract.
        QTest::newRow("failed") << false << RegistrationScreen::foundNotStoredText();
    }
    void notStored() {
        QFETCH(bool, refused);
        QFETCH(QString, notice);
        Form f;
        QVERIFY(f.open());
        if (refused)
            f.client.transport().answer(QStringLiteral("keiyakutouroku"),
                                        QStringLiteral("error=保証書番号が重複しています"));
        else
            f.client.transport().fail(QStringLiteral("keiyakutouroku"));
        f.reg->fields.userPress("jikkoubutton", 400);
        QVERIFY(f.client.stepUntil([&] { return f.notice() == notice; }));
        QVERIFY(f.backInTheForm());
        QCOMPARE(f.client.app().gaidmc().color(), 0xCC0000u);
        QCOMPARE(f.reg->dame, 0);
        QCOMPARE(f.reg->fields.value("yobia"), QStringLiteral("W-1001"));
        QCOMPARE(f.reg->fields.value("tname"), QStringLiteral("佐藤花子"));
        f.client.step(5);
        QCOMPARE(f.client.transport().sentOf(QStringLiteral("keiyakutouroku")).size(), 1);
        QCOMPARE(f.client.transport().sentOf(QStringLiteral("hatukeiyaku")).size(), 0);
    }

    // Before sending, the head office is asked whether the contract is
    // stored already. It finds nothing: no question, one send. It cannot
    // say (no answer, a refusal, no count in its reply, a count that is no
    // number): nothing is sent, the clerk is asked and chooses; going back
    // sends nothing, going on sends the contract once. Either way the
    // connection failure notice is not shown for the check.
    void headOfficeFindsNothingOrCannotSay_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("why"); // "" for no question
        QTest::newRow("nothing found") << "tyoufukutotal=0" << "";
        QTest::newRow("reply without its keys") << "kekka=1" << "サーバーの答えに確認の結果がありませんでした。";
        QTest::newRow("empty count") << "tyoufukutotal=&tyoufukukey1=yobia"
                                     << "サーバーの答えに確認の結果がありませんでした。";
        QTest::newRow("not a number") << "tyoufukutotal=x1" << "サーバーの答えに確認の結果がありませんでした。";
        QTest::newRow("unknown command refused") << "error=不明なコマンドです" << "不明なコマンドです";
        QTest::newRow("no answer (an empty body, an HTTP error)") << "<fails>" << "サーバーから答えがありませんでした。";
    }
    void headOfficeFindsNothingOrCannotSay() {
        QFETCH(QString, reply);
        QFETCH(QString, why);
        for (const bool goOn : {false, true}) {
        Form f;
        QVERIFY(f.open());
        f.reg->fields.set("seiba", "S&N=1");
        if (reply == QLatin1String("<fails>"))
            f.client.transport().fail(QStringLiteral("tyoufukuyomu"));
        else
            f.client.transport().answer(QStringLiteral("tyoufukuyomu"), reply);
        f.reg->fields.userPress("jikkoubutton", 400);
        if (!why.isEmpty()) {
            QVERIFY(f.client.stepUntil([&] { return f.reg->state() == RegistrationScreen::State::tyoufuku; }));
            QuestionPanel* q = f.reg->tyoufukumc();
            QVERIFY(q->asking());
            QCOMPARE(q->fields.value("situmon"), RegistrationScreen::uncheckedQuestion());
            QCOMPARE(q->fields.value("syousai"), why);
            QVERIFY(f.notice() != Channel::unreachableText());
            f.client.step(30);
            QCOMPARE(f.client.transport().sentOf(QStringLiteral("keiyakutouroku")).size(), 0);
            q->fields.userPress(goOn ? QStringLiteral("yesbutton") : QStringLiteral("nobutton"), 400);
            if (!goOn) {
                QVERIFY(f.backInTheForm());
                QCOMPARE(f.reg->fields.value("yobia"), QStringLiteral("W-1001"));
                f.client.step(5);
                QCOMPARE(f.client.transport().sentOf(QStringLiteral("keiyakutouroku")).size(), 0);
                continue;
            }
        } else if (!goOn) {
            continue;
        }
        QVERIFY(f.client.stepUntil([&] { return f.reg->state() == RegistrationScreen::State::owarimae; }));
        QVERIFY(why.isEmpty() || !f.reg->tyoufukumc()->asking());
        if (why.isEmpty()) QVERIFY(!f.reg->tyoufukumc()->isShown());
        const auto asked = f.client.transport().sentOf(QStringLiteral("tyoufukuyomu"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().url.path(), QStringLiteral("/kaden/velmaron/keisansyori8.cgi"));
        FormPairs expected = {{"dameda", "0"},  {"command", "tyoufukuyomu"},           {"ango", "5678"},
                              {"sibid", "lumo"}, {"yobia", "W-1001"}, {"maker", f.reg->fields.value("maker")},
                              {"keisi", "AX-1"}, {"seiba", "S＆N＝1"},                  {"end", "end"}};
        QCOMPARE(asked.first().pairs, expected);
        QCOMPARE(f.client.transport().sentOf(QStringLiteral("keiyakutouroku")).size(), 1);
        // The question comes before the contract, never after.
        QStringList order;
        for (const auto& sent : f.client.transport().sent) order << sent.command();
        QVERIFY(order.indexOf("tyoufukuyomu") < order.indexOf("keiyakutouroku"));
        }
    }

    // A contract whose outcome was lost on the way: the form is held, the
    // client asks the head office (again, while it does not answer)
    // whether it holds the contract, and tells the clerk what it found
    // before anything can be sent again.
    void unknownOutcomeIsFoundOut_data() {
        QTest::addColumn<int>("silentTries"); // checks that fail before one is answered
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored, answered at once") << 0 << true;
        QTest::newRow("not stored, answered at once") << 0 << false;
        QTest::newRow("stored, answered at the third try") << 2 << true;
    }
    void unknownOutcomeIsFoundOut() {
        QFETCH(int, silentTries);
        QFETCH(bool, stored);
        Form f;
        QVERIFY(f.open());
        auto& t = f.client.transport();
        const auto checks = [&] { return t.sentOf(QStringLiteral("tyoufukuyomu")).size(); };
        t.fail(QStringLiteral("keiyakutouroku"));
        f.reg->fields.userPress("jikkoubutton", 400);
        QVERIFY(f.client.stepUntil([&] { return t.sentOf(QStringLiteral("keiyakutouroku")).size() == 1; }));
        // From now on the head office answers as it does after the store.
        t.answer(QStringLiteral("tyoufukuyomu"),
                 stored ? QStringLiteral("tyoufukutotal=1&tyoufukukey1=yobia&tyoufukutasya1=0&tyoufukuidnow1=77"
                                         "&tyoufukutname1=佐藤花子&tyoufukusnenw1=2026&tyoufukustuki1=6&tyoufukusniti1=10")
                        : QStringLiteral("tyoufukutotal=0"));
        if (silentTries > 0) t.fail(QStringLiteral("tyoufukuyomu"));
        QVERIFY(f.client.stepUntil([&] { return f.reg->state() == RegistrationScreen::State::kakunin; }));
        QCOMPARE(f.notice(), RegistrationScreen::findingOutText());
        for (int n = 1; n <= silentTries; ++n) {
            // The n-th try after the lost store has failed.
            QVERIFY(f.client.stepUntil([&] { return checks() == 1 + n && !f.reg->channel.waiting(); }));
            // Meanwhile the form is held and the contract is not sent again.
            QVERIFY(f.reg->fields.sending());
            f.reg->fields.userPress("jikkoubutton", 400);
            QCOMPARE(f.reg->state(), RegistrationScreen::State::kakunin);
            QCOMPARE(f.notice(), RegistrationScreen::findingOutText());
        }
        t.recover(QStringLiteral("tyoufukuyomu"));
        if (stored) {
            QVERIFY(f.client.stepUntil([&] { return f.reg->state() == RegistrationScreen::State::owarimae; }));
            QCOMPARE(f.reg->fields.value("idnow"), QStringLiteral("77"));
            // Found stored: said so, or, for a first contract, the reward follows as after any store.
            QVERIFY2(f.notice() == RegistrationScreen::foundStoredText(QStringLiteral("77")) ||
                         f.notice().startsWith(QStringLiteral("契約申込み登録は無事に終了しました")),
                     qPrintable(f.notice()));
            QVERIFY(t.sentOf(QStringLiteral("hatukeiyaku")).size() <= 1);
        } else {
            QVERIFY(f.backInTheForm());
            QCOMPARE(f.notice(), RegistrationScreen::foundNotStoredText());
            QCOMPARE(f.reg->fields.value("yobia"), QStringLiteral("W-1001"));
            QVERIFY(!f.reg->fields.sending());
        }
        QCOMPARE(checks(), 2 + silentTries); // the check before sending, then the tries
        f.client.step(5);
        QCOMPARE(t.sentOf(QStringLiteral("keiyakutouroku")).size(), 1);
    }

    // A stored contract of the same number: the clerk sees it and goes back
    // (nothing sent, every entry kept) or registers anyway (sent once).
    void storedContractAsksFirst() {
        Form f;
        QVERIFY(f.open());
        f.client.transport().answer(
            QStringLiteral("tyoufukuyomu"),
            QStringLiteral("tyoufukutotal=2&tyoufukukey1=yobia&tyoufukutasya1=0&tyoufukuidnow1=77"
                           "&tyoufukutname1=佐藤花子&tyoufukusnenw1=2026&tyoufukustuki1=6&tyoufukusniti1=10"
                           "&tyoufukukey2=seiba&tyoufukutasya2=1&tyoufukuidnow2=&tyoufukutname2="
                           "&tyoufukusnenw2=&tyoufukustuki2=&tyoufukusniti2="));
        const QHash<QString, QString> before = [&] {
            QHash<QString, QString> v;
            for (const FieldSpec& s : RegistrationScreen::formTable()) v.insert(s.name, f.reg->fields.value(s.name));
            return v;
        }();
        for (int round = 0; round < 2; ++round) {
            f.reg->fields.userPress("jikkoubutton", 400);
            QVERIFY(f.client.stepUntil([&] { return f.reg->state() == RegistrationScreen::State::tyoufuku; }));
            QuestionPanel* q = f.reg->tyoufukumc();
            QVERIFY(q->asking());
            QCOMPARE(q->fields.value("situmon"), RegistrationScreen::duplicateQuestion());
            QCOMPARE(q->fields.value("syousai"),
                     QStringLiteral("契約番号 77　佐藤花子 様　2026年6月10日申込（保証書番号が同じ）\r"
                                    "他の会員の契約（メーカー・型式・製造番号が同じ）"));
            // While the question is open the form does nothing.
            f.reg->fields.userPress("jikkoubutton", 400);
            f.reg->fields.userPress("cancelbutton", 400);
            f.client.step(3);
            QCOMPARE(f.reg->state(), RegistrationScreen::State::tyoufuku);
            QCOMPARE(f.client.transport().sentOf(QStringLiteral("tyoufukuyomu")).size(), round + 1);
            if (round == 0) {
                q->fields.userPress("nobutton", 400);
                QCOMPARE(f.reg->state(), RegistrationScreen::State::stopmae);
                QCOMPARE(f.reg->dame, 0);
                for (auto it = before.begin(); it != before.end(); ++it)
                    QCOMPARE(f.reg->fields.value(it.key()), it.value());
                QCOMPARE(f.client.transport().sentOf(QStringLiteral("keiyakutouroku")).size(), 0);
            } else {
                q->fields.userPress("yesbutton", 400);
            }
        }
        QVERIFY(f.client.stepUntil([&] { return f.reg->state() == RegistrationScreen::State::owarimae; }));
        QCOMPARE(f.client.transport().sentOf(QStringLiteral("keiyakutouroku")).size(), 1);
    }
};

QTEST_MAIN(RegistrationRulesTest)
#include "RegistrationRulesTest.moc"
