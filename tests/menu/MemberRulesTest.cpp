/*
 * Runs the member form's rules on plain value maps, with no widgets and no server: classing the
 * bank name, recognising a mail address, checking and converting the entries, building the update
 * request and filling the form from a read record. The functions share data through the screen
 * map: checkUpdate rewrites entries in place, and updateRequest turns such a map, the read record
 * and a bank code into ordered name/value pairs. Tests of checkUpdate therefore look at the map
 * after the call as well as at the returned result. The last test holds the field tables for
 * reading and updating against each other.
 */
#include "menu/MemberRules.h"
#include "util/Digest.h"

#include <QTest>

using namespace kaden;
using namespace kaden::member;

namespace {
// A screen as the member read fills it, typed over by the tests.
Values filledScreen() {
    // As it stands this map passes checkUpdate: the five required fields are filled, the mail has
    // a valid shape, and ginmei equals the bank setting the tests pass, which gives class 2. Each
    // caller gets its own copy to type over. Emptying a required field here would turn the Ok rows
    // into MissingField.
    return {{"useridx", "lumo"},
            {"uspassx", ""},
            {"usnamex", "ルモ電器 本店"},
            {"uyubinx", "100-0001"},
            {"usumaix", "東京都千代田区千代田1-1"},
            {"udenwax", "0312345678"},
            {"ufaxnox", "03-1234-5679"},
            {"uemailx", "info@lumo.example"},
            {"uyobiax", ""},
            {"utantox", "山本"},
            {"uyobi3", "るもでんき"},
            {"uyobi4", "本店"},
            {"pashin", "いつもの四文字"},
            {"keitaidenwa", "090-1234-5678"},
            {"ginmei", "ひかり銀行本店営業部"},
            {"ginmeigi", "ルモ電器"},
            {"ginkana", "ﾙﾓﾃﾞﾝｷ"},
            {"ginbangou", "1234567"},
            {"ginsyurui", "普通"}};
}
} // namespace

// Qt Test pairs each slot with the one of the same name plus _data and runs it once per row. The
// names and types in QFETCH must match the addColumn calls. No slot leaves state for another, so
// rows can be run singly.
class MemberRulesTest : public QObject {
    Q_OBJECT
private slots:
    // The bank name is the part of the setting up to and including its first 行. Code 2 means equal
    // texts, 1 the same bank name with a different rest, 0 anything else. Equality has to win over
    // the prefix rule, since equal texts share the prefix too.
    void bankClass_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("code");
        const QString hikari = QStringLiteral("ひかり銀行本店営業部");
        QTest::newRow("equal") << hikari << hikari << "2";
        // Both begin with ひかり銀行, and 本店営業部 against 駅前支店 is the difference that lowers the code
        // from 2 to 1.
        QTest::newRow("same up to and including 行") << hikari << "ひかり銀行駅前支店"
                                                     << "1";
        QTest::newRow("same bank name, nothing after it") << hikari << "ひかり銀行"
                                                          << "1";
        // The first four characters, ひかり銀, agree and the fifth is 座 instead of 行. A comparison
        // that stopped before 行 would wrongly give 1.
        QTest::newRow("same only before 行") << hikari << "ひかり銀座信用金庫"
                                             << "0";
        // The field ends before the setting's 行, so a field that is itself a prefix of the bank
        // name does not count as the same bank.
        QTest::newRow("shorter than the bank name") << hikari << "ひかり銀"
                                                    << "0";
        QTest::newRow("other bank") << hikari << "みなと銀行梅田支店"
                                    << "0";
        QTest::newRow("empty field") << hikari << ""
                                     << "0";
        // Without 行 there is no bank name to cut out, so equality is the one way to a code other
        // than 0; the next row shares a long prefix and still gets 0.
        QTest::newRow("setting without 行, equal") << "ひかり信用金庫本店"
                                                   << "ひかり信用金庫本店"
                                                   << "2";
        QTest::newRow("setting without 行, same prefix") << "ひかり信用金庫本店"
                                                         << "ひかり信用金庫北支店"
                                                         << "0";
        QTest::newRow("setting with 行 first, equal") << "行橋信用組合本店"
                                                      << "行橋信用組合本店"
                                                      << "2";
        // A 行 at the very start has no name before it and is treated like no 行. Otherwise every
        // field starting with 行 would pass as the same bank.
        QTest::newRow("setting with 行 first, same 行") << "行橋信用組合本店"
                                                        << "行橋信用組合北支店"
                                                        << "0";
        // 𠮷 is outside the basic plane: one character, two UTF-16 units.
        QTest::newRow("wide character before 行, other branch") << "𠮷野銀行本店"
                                                                << "𠮷野銀行北支店"
                                                                << "1";
        // In UTF-16 units 行 stands at index 4, though it is the fourth character. A cut counted in
        // characters would take 𠮷野銀, which also starts this field, and give 1 instead of 0.
        QTest::newRow("wide character before 行, differs at 行") << "𠮷野銀行本店"
                                                                 << "𠮷野銀座支店"
                                                                 << "0";
    }
    void bankClass() {
        QFETCH(QString, setting);
        QFETCH(QString, field);
        QFETCH(QString, code);
        // The field comes first and the setting second. Both are strings, so swapping them
        // compiles, but the bank name would then be cut from what the member typed.
        const BankClass c = member::bankClass(field, setting);
        QCOMPARE(c.code, code);
        static const QHash<QString, QString> texts{
            {"2", "振込先と同一銀行同一支店"}, {"1", "振込先と同一銀行別支店"}, {"0", "振込先と別銀行"}};
        // The text is compared with the row's expected code, so code and wording have to change
        // together.
        QCOMPARE(c.text, texts.value(code));
    }

    void mailShape_data() {
        QTest::addColumn<QString>("mail");
        QTest::addColumn<bool>("passes");
        QTest::newRow("plain") << "shop@sora.jp" << true;
        // The address may stand inside other text: this is a search, not a match of the whole
        // entry.
        QTest::newRow("surrounded by text") << "連絡先 shop@sora.jp まで" << true;
        QTest::newRow("dots, plus and hyphen") << "first.last+tag@mail-host.co.jp" << true;
        QTest::newRow("missing @") << "shop.sora.jp" << false;
        QTest::newRow("nothing before @") << "@sora.jp" << false;
        QTest::newRow("no dot after @") << "shop@sora" << false;
        // The part after the last dot needs at least two letters; longer endings pass because the
        // search can stop after six.
        QTest::newRow("one-letter top-level part") << "shop@sora.j" << false;
        QTest::newRow("six-letter top-level part") << "shop@sora.museum" << true;
        // The shape may stand anywhere: its first six letters already are one.
        QTest::newRow("seven-letter top-level part") << "info@lumo.example" << true;
        QTest::newRow("digits as top-level part") << "shop@sora.123" << false;
        // Full-width letters and signs are not converted by this function, so such an entry fails
        // as typed.
        QTest::newRow("full-width address") << "ｓｈｏｐ＠ｓｏｒａ．ｊｐ" << false;
    }
    void mailShape() {
        QFETCH(QString, mail);
        QFETCH(bool, passes);
        QCOMPARE(containsMailAddress(mail), passes);
    }

    // The update's checks stop at the first that fails, with what the earlier
    // steps converted left in the fields.
    void checks_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("phoneAfter");
        QTest::addColumn<QString>("mailAfter");
        QTest::addColumn<QString>("addressAfter");
        // Holds both a long-vowel mark and a full-width hyphen, so one value shows that the phone
        // conversion drops either kind.
        const QString wide = QStringLiteral("０３ー１２３４－５６７８");
        const QString addr = QStringLiteral("港区芝公園4=2&8");
        const QString addrReplaced = QStringLiteral("港区芝公園4＝2＆8");
        const QString mail = QStringLiteral("info@lumo.example");
        // The required fields are tested before any conversion, so phone and address are expected
        // exactly as typed. When the phone itself is the empty field, it is expected to stay
        // empty.
        for (const char* f : {"useridx", "usnamex", "udenwax", "ufaxnox", "ginmei"})
            QTest::newRow(qPrintable(QStringLiteral("%1 empty").arg(f)))
                << f << "" << int(UpdateCheck::MissingField) << (f == QByteArray("udenwax") ? "" : wide)
                << mail << addr;
        // An empty field name means that nothing is overridden. The address gets full-width ＝ and
        // ＆ while its digits 4, 2 and 8 stay half-width.
        QTest::newRow("all there") << ""
                                   << "" << int(UpdateCheck::Ok) << "0312345678" << mail << addrReplaced;
        QTest::newRow("empty mail is not checked") << "uemailx"
                                                   << "" << int(UpdateCheck::Ok) << "0312345678"
                                                   << "" << addrReplaced;
        // This row fixes the order of the steps: the phone is converted before the mail check and
        // the address is replaced after it. Moving either step changes what the member finds on
        // the form after a refusal.
        QTest::newRow("bad mail: converted phone kept, address not replaced")
            << "uemailx"
            << "info.lumo.example" << int(UpdateCheck::BadMail) << "0312345678"
            << "info.lumo.example" << addr;
        QTest::newRow("= removed before the check") << "uemailx"
                                                    << "info=@lumo.jp" << int(UpdateCheck::Ok) << "0312345678"
                                                    << "info@lumo.jp" << addrReplaced;
        QTest::newRow("carriage return removed before the check")
            << "uemailx"
            << "info@lu\rmo.jp" << int(UpdateCheck::Ok) << "0312345678"
            << "info@lumo.jp" << addrReplaced;
    }
    void checks() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, result);
        QFETCH(QString, phoneAfter);
        QFETCH(QString, mailAfter);
        QFETCH(QString, addressAfter);
        Values s = filledScreen();
        s["udenwax"] = QStringLiteral("０３ー１２３４－５６７８");
        s["usumaix"] = QStringLiteral("港区芝公園4=2&8");
        // Has to follow the two assignments above, or the row that empties udenwax would be
        // overwritten by the full-width number.
        if (!field.isEmpty()) s[field] = value;
        const UpdateCheck c = checkUpdate(s, QStringLiteral("ひかり銀行本店営業部"));
        QCOMPARE(int(c.result), result);
        QCOMPARE(c.notice, result == UpdateCheck::Ok             ? QString()
                           : result == UpdateCheck::MissingField ? kMissingNotice
                                                                 : kBadMailNotice);
        if (result != UpdateCheck::Ok) QCOMPARE(c.color, 0xCC0000u);
        QCOMPARE(s["udenwax"], phoneAfter);
        QCOMPARE(s["uemailx"], mailAfter);
        QCOMPARE(s["usumaix"], addressAfter);
        // The bank class is filled in even when the mail is refused. It is 2 because ginmei still
        // equals the setting in these rows; after a missing field the class is not looked at.
        if (result != UpdateCheck::MissingField) QCOMPARE(c.bank.code, QString("2"));
    }

    // The same text goes into both fields to show where they part: the phone loses its hyphens,
    // the fax keeps them in half-width form. The long-vowel mark counts as a hyphen in both.
    void phoneAndFax_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("fax");
        QTest::newRow("full-width digits and hyphens") << "０６－１２３４－５６７８"
                                                       << "0612345678"
                                                       << "06-1234-5678";
        QTest::newRow("long-vowel marks") << "０６ー１２３４ー５６７８"
                                          << "0612345678"
                                          << "06-1234-5678";
        QTest::newRow("half-width already") << "06-1234-5678"
                                            << "0612345678"
                                            << "06-1234-5678";
        // Neither conversion drops an ampersand; it becomes ＆, as in the address.
        QTest::newRow("& made full-width") << "06&1234"
                                           << "06＆1234"
                                           << "06＆1234";
    }
    void phoneAndFax() {
        QFETCH(QString, typed);
        QFETCH(QString, phone);
        QFETCH(QString, fax);
        Values s = filledScreen();
        s["udenwax"] = typed;
        s["ufaxnox"] = typed;
        // Ok is required first, because a check that stops early can leave entries unconverted and
        // the comparisons below would then fail for another reason.
        QCOMPARE(int(checkUpdate(s, QStringLiteral("ひかり銀行本店営業部")).result), int(UpdateCheck::Ok));
        QCOMPARE(s["udenwax"], phone);
        QCOMPARE(s["ufaxnox"], fax);
    }

    void updateRequestInOrder() {
        Values s = filledScreen();
        s["udenwax"] = QStringLiteral("0312345678");
        // Written already converted, since updateRequest is called here without checkUpdate and
        // passes the address on as it finds it.
        s["usumaix"] = QStringLiteral("港区芝公園4＝2");
        s["ginmei"] = QStringLiteral("ひかり銀行駅前支店");
        s["uyobi4"] = QStringLiteral("北支店");
        // Values the form does not show are carried over from the read record. uyobi4 is given
        // here as well, as 本店, to prove that the screen's 北支店 wins.
        Values read{{"uspass", ""},   {"uyobij", "j"},  {"uyobik", "k"},  {"uyobil", "1"},
                    {"uyobim", "0"},  {"uyobi1", "a1"}, {"uyobi2", "a2"}, {"uyobi6", "1112331600"},
                    {"uyobi7", "a7"}, {"uyobi8", "a8"}, {"uyobi9", "a9"}, {"uyobi4", "本店"}};
        // The arguments are the ango value, the record key, the screen, the read record and the
        // bank code. The key 1001 goes out as both sdata and userno, and the code 1 as both uyobi5
        // and ginwa.
        const Pairs pairs = updateRequest({"5678", "1001", s, read, "1"});
        QStringList text;
        for (const auto& p : pairs)
            text << p.first + "=" + p.second;
        // One joined string checks names, values and order together. Several entries go out twice
        // under different names, such as the phone as udenwa and kaidenwa, so a change to one has
        // to reach the other.
        QCOMPARE(text.join("&"),
                 QString("ango=5678&sdata=1001&userno=1001&userid=lumo&uspass=&usname=ルモ電器 本店"
                         "&uyubin=100-0001&usumai=港区芝公園4＝2&udenwa=0312345678&ufaxno=03-1234-5679"
                         "&uemail=info@lumo.example&uyobia=&utanto=山本&uyobib=ひかり銀行駅前支店"
                         "&uyobic=ルモ電器&uyobid=ﾙﾓﾃﾞﾝｷ&uyobie=1234567&uyobif=普通&uyobig=090-1234-5678"
                         "&uyobih=いつもの四文字&alldatakoushin=1&uyobij=j&uyobik=k&uyobil=1&uyobim=0"
                         "&logdata=ルモ電器 本店さん本人が会員データを変更&uyobi1=a1&uyobi2=a2"
                         "&uyobi3=るもでんき&uyobi4=北支店&uyobi5=1&ginwa=1&kaiyubin=100-0001"
                         "&kaidenwa=0312345678&email=info@lumo.example&faxno=03-1234-5679&pcfax=0"
                         "&kaiyomi=るもでんき&uyobi6=1112331600&uyobi7=a7&uyobi8=a8&uyobi9=a9"));
    }

    void passwordDigest_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("readDigest");
        QTest::addColumn<QString>("sent");
        QTest::newRow("empty field keeps the empty read digest") << ""
                                                                 << ""
                                                                 << "";
        // The form never shows the digest, so an empty entry means no change. Sending an empty
        // value instead would lose the digest that was read.
        QTest::newRow("empty field sends the read digest back") << ""
                                                                << "0123456789abcdef0123456789abcdef"
                                                                << "0123456789abcdef0123456789abcdef";
        QTest::newRow("typed password sent as its digest")
            << "hikari7"
            << "0123456789abcdef0123456789abcdef" << md5Hash("hikari7");
    }
    void passwordDigest() {
        QFETCH(QString, typed);
        QFETCH(QString, readDigest);
        QFETCH(QString, sent);
        Values s = filledScreen();
        s["uspassx"] = typed;
        const Pairs pairs = updateRequest({"5678", "1001", s, {{"uspass", readDigest}}, "2"});
        // The position is fixed by the request order: ango, sdata, userno and userid take 0 to 3.
        // A new pair before uspass would shift this index.
        QCOMPARE(pairs.at(4).first, QString("uspass"));
        QCOMPARE(pairs.at(4).second, sent);
        // Guards the rows themselves: a digest is either absent or 32 characters long.
        QVERIFY(sent.isEmpty() || sent.size() == 32);
    }

    void fillingAndBranches() {
        // The total of 3 decides how many branch names are taken, so shibumei4 must not show up in
        // the list.
        const Values read{{"userid", "lumo"},
                          {"uspass", "0123456789abcdef0123456789abcdef"},
                          {"uyobib", "ひかり銀行本店営業部"},
                          {"uyobih", "ヒント"},
                          {"shibumeitotal", "3"},
                          {"shibumei1", "本店"},
                          {"shibumei2", "北支店"},
                          {"shibumei3", "南支店"},
                          {"shibumei4", "数に入らない支店"}};
        const Values screen = screenFromRead(read);
        QCOMPARE(screen["useridx"], QString("lumo"));
        QCOMPARE(screen["ginmei"], QString("ひかり銀行本店営業部"));
        QCOMPARE(screen["pashin"], QString("ヒント"));
        // The record has no address, yet the screen must hold the key. Comparing with an empty
        // string alone would not tell an empty field from a missing one.
        QVERIFY(screen.contains("usumaix"));
        QCOMPARE(screen["usumaix"], QString());
        QVERIFY(screen.contains("uspassx"));
        QCOMPARE(screen["uspassx"], QString());

        const QStringList items = branchItems(read);
        QCOMPARE(items, (QStringList{"支部名", "本店", "北支店", "南支店"}));
        // Index 0 is the heading and not a branch, so choosing it gives an empty name. With four
        // items index 4 is just past the end and gives the same.
        QCOMPARE(chosenBranch(items, 0), QString());
        QCOMPARE(chosenBranch(items, 2), QString("北支店"));
        QCOMPARE(chosenBranch(items, 4), QString());
        // A record without a total yields the heading alone, so the selector is not left empty.
        QCOMPARE(branchItems({}), QStringList{"支部名"});
    }

    // Filling the screen: each shown record key has its own screen field, and
    // the password digest is never put into one.
    void recordScreenFields() {
        // A record field added to or taken from the table has to be counted here too.
        QCOMPARE(recordFields().size(), 30);
        QCOMPARE(screenFieldOf("uspass"), QString());
        QCOMPARE(screenFieldOf("uyobib"), QString("ginmei"));
        QCOMPARE(screenFieldOf("uyobih"), QString("pashin"));
        QSet<QString> shown;
        for (const RecordField& f : recordFields())
            if (!f.screenField.isEmpty()) {
                // Two record keys sharing one screen field would overwrite each other when the
                // form is filled, and the update could then send one value for both.
                QVERIFY2(!shown.contains(f.screenField), qPrintable(f.screenField));
                shown << f.screenField;
            }
        // Every screen field the update sends is one the read fills, or the new password.
        for (const UpdateField& f : updateFields())
            if (f.source == Source::Screen) QVERIFY2(shown.contains(f.from), qPrintable(f.from));
    }
};

// Starts a core application without a GUI, so the rules tested here must stay free of widgets. The
// moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(MemberRulesTest)
#include "MemberRulesTest.moc"
