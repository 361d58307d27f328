/*
 * Turns a member record into screen values, and checked screen values into an update request,
 * without touching widgets. Two tables carry the mapping, recordFields() for what is read and
 * updateFields() for what is sent, so a new field usually concerns both. For an update
 * checkUpdate() has to run first: it converts the values in place and yields the bank class, and
 * updateRequest() takes both as input.
 */
#include "MemberRules.h"

#include "util/Digest.h"
#include "util/Text.h"

#include <QRegularExpression>

namespace kaden::member {

// Two rows without a screen field are not simply sent back as read: updateFields() replaces uspass
// when a new password was typed, and fills uyobi5 with the computed bank class.
const QList<RecordField>& recordFields() {
    static const QList<RecordField> fields{
        {"userid", "useridx"},   {"uspass", ""}, // the new password field starts empty
        {"usname", "usnamex"},   {"uyubin", "uyubinx"},  {"usumai", "usumaix"}, {"udenwa", "udenwax"},
        {"ufaxno", "ufaxnox"},   {"uemail", "uemailx"},  {"uyobia", "uyobiax"}, {"utanto", "utantox"},
        {"uyobi3", "uyobi3"},    {"uyobi4", "uyobi4"},   {"uyobih", "pashin"},  {"uyobig", "keitaidenwa"},
        {"uyobib", "ginmei"},    {"uyobic", "ginmeigi"}, {"uyobid", "ginkana"}, {"uyobie", "ginbangou"},
        {"uyobif", "ginsyurui"}, {"uyobi5", ""},         {"uyobil", ""},        {"uyobim", ""},
        {"uyobij", ""},          {"uyobik", ""},         {"uyobi1", ""},        {"uyobi2", ""},
        {"uyobi6", ""},          {"uyobi7", ""},         {"uyobi8", ""},        {"uyobi9", ""},
    };
    return fields;
}

// The result is empty both for a key the screen does not show and for an unknown key; a caller
// cannot tell the two apart.
QString screenFieldOf(const QString& key) {
    for (const RecordField& f : recordFields())
        if (f.key == key) return f.screenField;
    return {};
}

Values screenFromRead(const Values& read) {
    Values screen;
    for (const RecordField& f : recordFields())
        if (!f.screenField.isEmpty()) screen.insert(f.screenField, read.value(f.key));
    // The loop skips uspass, so this entry is what clears a password left in the form from an
    // earlier visit.
    screen.insert(QStringLiteral("uspassx"), QString());
    return screen;
}

QStringList branchItems(const Values& read) {
    QStringList items{QStringLiteral("支部名")};
    // toInt() gives 0 for a missing or non-numeric total, which leaves just the caption. A total
    // of 2 gives three items: the caption, shibumei1 and shibumei2.
    const int total = read.value(QStringLiteral("shibumeitotal")).trimmed().toInt();
    for (int n = 1; n <= total; ++n)
        items << read.value(QStringLiteral("shibumei") + QString::number(n));
    return items;
}

// The caption holds index 0, so a valid index is also the number in shibumei<n>. An index of -1,
// for no selection, fails the first test.
QString chosenBranch(const QStringList& items, int index) {
    return index > 0 && index < items.size() ? items.at(index) : QString();
}

BankClass bankClass(const QString& bankName, const QString& schemeAccount) {
    // Tested first, because an identical name would also pass the prefix comparison below and be
    // classed "1".
    if (bankName == schemeAccount) return {QStringLiteral("2"), QStringLiteral("振込先と同一銀行同一支店")};
    // Positions are counted in characters, so a character outside the basic
    // plane (two UTF-16 units) counts once.
    const QList<uint> field = bankName.toUcs4();
    const QList<uint> scheme = schemeAccount.toUcs4();
    // The first 行 ends the bank's part of the name. With 例銀行本店 as the scheme account p is 2, so
    // 例銀行駅前 shares the first 3 characters and gives "1", while 別銀行本店 gives "0".
    const qsizetype p = scheme.indexOf(uint(u'行'));
    // p is -1 when there is no 行 and 0 when the name starts with it; neither leaves a bank name to
    // compare. The size test keeps first() inside an entry shorter than the prefix.
    if (p > 0 && field.size() >= p + 1 && field.first(p + 1) == scheme.first(p + 1))
        return {QStringLiteral("1"), QStringLiteral("振込先と同一銀行別支店")};
    return {QStringLiteral("0"), QStringLiteral("振込先と別銀行")};
}

bool containsMailAddress(const QString& text) {
    // Not anchored: the address may stand anywhere in the field.
    static const QRegularExpression shape(
        QStringLiteral("([A-Za-z0-9]+[-._+&])*[A-Za-z0-9]+@([A-Za-z0-9-]+\\.)+[A-Za-z]{2,6}"));
    // The part after the @ needs a dot followed by at least two letters. As the end is open too,
    // an ending longer than six letters still matches by its first six.
    return shape.match(text).hasMatch();
}

UpdateCheck checkUpdate(Values& screen, const QString& schemeAccount) {
    UpdateCheck c;
    // The first empty field ends the check. All five share one notice, and c.bank is still empty
    // at that point.
    for (const char* required : {"useridx", "usnamex", "udenwax", "ufaxnox", "ginmei"}) {
        if (screen.value(QString::fromLatin1(required)).isEmpty()) {
            c.result = UpdateCheck::MissingField;
            c.notice = kMissingNotice;
            c.color = kNoticeColor;
            return c;
        }
    }
    // The conversions below do not touch ginmei, so the class computed here also fits the name
    // that is sent.
    c.bank = bankClass(screen.value(QStringLiteral("ginmei")), schemeAccount);

    // The fax keeps its hyphens; the phone travels as digits only.
    screen.insert(QStringLiteral("udenwax"), syori(screen.value(QStringLiteral("udenwax"))).remove(u'-'));
    screen.insert(QStringLiteral("ufaxnox"), syori(screen.value(QStringLiteral("ufaxnox"))));

    // An empty mail field is allowed. Otherwise the cleaned text is stored before it is tested, so
    // the text judged is also the one shown and sent: "ab=c" becomes "abc".
    QString mail = screen.value(QStringLiteral("uemailx"));
    if (!mail.isEmpty()) {
        mail.remove(u'\r');
        mail.remove(u'=');
        screen.insert(QStringLiteral("uemailx"), mail);
        if (!containsMailAddress(mail)) {
            c.result = UpdateCheck::BadMail;
            c.notice = kBadMailNotice;
            c.color = kNoticeColor;
            return c;
        }
    }

    // Comes after the mail check, so a press refused there leaves both texts as typed and
    // freeText() does not run on its own result at the next press.
    for (const char* free : {"usumaix", "uyobiax"})
        screen.insert(QString::fromLatin1(free), freeText(screen.value(QString::fromLatin1(free))));
    return c;
}

const QList<UpdateField>& updateFields() {
    using S = Source;
    // Some values go out under two names: uyubinx as uyubin and kaiyubin, the bank class as uyobi5
    // and ginwa, uyobim as itself and pcfax. Changing the source of one row alone would make the
    // two copies in a request differ.
    static const QList<UpdateField> fields{
        {"ango", S::AccessCode, ""},          {"sdata", S::MemberNumber, ""},
        {"userno", S::MemberNumber, ""},      {"userid", S::Screen, "useridx"},
        {"uspass", S::Password, "uspassx"},   {"usname", S::Screen, "usnamex"},
        {"uyubin", S::Screen, "uyubinx"},     {"usumai", S::Screen, "usumaix"},
        {"udenwa", S::Screen, "udenwax"},     {"ufaxno", S::Screen, "ufaxnox"},
        {"uemail", S::Screen, "uemailx"},     {"uyobia", S::Screen, "uyobiax"},
        {"utanto", S::Screen, "utantox"},     {"uyobib", S::Screen, "ginmei"},
        {"uyobic", S::Screen, "ginmeigi"},    {"uyobid", S::Screen, "ginkana"},
        {"uyobie", S::Screen, "ginbangou"},   {"uyobif", S::Screen, "ginsyurui"},
        {"uyobig", S::Screen, "keitaidenwa"}, {"uyobih", S::Screen, "pashin"},
        {"alldatakoushin", S::Fixed, "1"},    {"uyobij", S::Read, "uyobij"},
        {"uyobik", S::Read, "uyobik"},        {"uyobil", S::Read, "uyobil"},
        {"uyobim", S::Read, "uyobim"},        {"logdata", S::LogLine, "usnamex"},
        {"uyobi1", S::Read, "uyobi1"},        {"uyobi2", S::Read, "uyobi2"},
        {"uyobi3", S::Screen, "uyobi3"},      {"uyobi4", S::Screen, "uyobi4"},
        {"uyobi5", S::BankClass, ""},         {"ginwa", S::BankClass, ""},
        {"kaiyubin", S::Screen, "uyubinx"},   {"kaidenwa", S::Screen, "udenwax"},
        {"email", S::Screen, "uemailx"},      {"faxno", S::Screen, "ufaxnox"},
        {"pcfax", S::Read, "uyobim"},         {"kaiyomi", S::Screen, "uyobi3"},
        {"uyobi6", S::Read, "uyobi6"},        {"uyobi7", S::Read, "uyobi7"},
        {"uyobi8", S::Read, "uyobi8"},        {"uyobi9", S::Read, "uyobi9"},
    };
    return fields;
}

// Appends one pair for each row of updateFields(), with an empty value when a key is absent, so
// the number and order of the fields do not depend on the input.
Pairs updateRequest(const UpdateInput& in) {
    Pairs pairs;
    pairs.reserve(updateFields().size());
    for (const UpdateField& f : updateFields()) {
        QString v;
        switch (f.source) {
        case Source::AccessCode:
            v = in.ango;
            break;
        case Source::MemberNumber:
            v = in.memberNumber;
            break;
        case Source::Screen:
            v = in.screen.value(f.from);
            break;
        case Source::Read:
            v = in.read.value(f.from);
            break;
        case Source::Password: {
            const QString typed = in.screen.value(f.from);
            // In this row the name is also the record key, while from is the screen field. The
            // value read is already a digest and goes back as it is; hashing it again would change
            // the member's password.
            v = typed.isEmpty() ? in.read.value(f.name) : md5Hash(typed);
            break;
        }
        case Source::Fixed:
            v = f.from;
            break;
        case Source::LogLine:
            // Takes the name from the screen, so after a name change the log line carries the new
            // one.
            v = in.screen.value(f.from) + QStringLiteral("さん本人が会員データを変更");
            break;
        case Source::BankClass:
            v = in.bankClass;
            break;
        }
        pairs.append({f.name, v});
    }
    return pairs;
}

} // namespace kaden::member
