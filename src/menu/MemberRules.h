#pragma once
#include "util/Export.h"
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Rules of the member data screen that do not depend on widgets: the member
// record and its screen fields, the bank class, the checks and conversions
// before an update, and the update request built by walking one table.
namespace kaden::member {

// Screen values keyed by screen field name (useridx, udenwax, ginmei, ...),
// or a reply map keyed by record key.
using Values = QHash<QString, QString>;
using Pairs = QList<QPair<QString, QString>>;

// One member record key and the screen field that shows it; an empty screen
// field means the value is kept as read and sent back unchanged.
struct RecordField {
    QString key;
    QString screenField;
};
// The member record as the member read returns it, in reply order.
KADEN_EXPORT const QList<RecordField>& recordFields();
// Screen field of a record key, "" when the screen does not show it.
KADEN_EXPORT QString screenFieldOf(const QString& key);

// The screen values after a member read: each shown field takes its reply
// value ("" when absent); the new password field starts empty.
KADEN_EXPORT Values screenFromRead(const Values& read);

// Items of the branch selector: the caption "支部名", then shibumei1 to
// shibumei<shibumeitotal>.
KADEN_EXPORT QStringList branchItems(const Values& read);
// The branch name chosen at a selector index; "" for the caption or an index
// outside the list (the branch field then stays as it is).
KADEN_EXPORT QString chosenBranch(const QStringList& items, int index);

// Bank class of the member's account against the scheme's transfer account
// (setting ginmei).
struct BankClass {
    QString code; // "2", "1" or "0"
    QString text; // shown in ginmeiwa
};
KADEN_EXPORT BankClass bankClass(const QString& bankName, const QString& schemeAccount);

// True when the text holds, somewhere in it, something of the shape of a
// mail address.
KADEN_EXPORT bool containsMailAddress(const QString& text);

// Outcome of the checks before an update.
struct UpdateCheck {
    enum Result { Ok, MissingField, BadMail };
    Result result = Ok;
    QString notice;    // "" when Ok
    quint32 color = 0; // notice colour
    BankClass bank;    // computed when the required fields are there
};

// Runs the checks and conversions of the update button on the screen values,
// in their order. The phone, fax and mail fields are converted in place even
// when the mail check then refuses, so the user sees what was made of them;
// the address and remark fields get their "="/"&" replacement only when every
// check passed. Nothing changes when a required field is missing.
KADEN_EXPORT UpdateCheck checkUpdate(Values& screen, const QString& schemeAccount);

// Where a field of the update request takes its value from.
enum class Source {
    AccessCode,   // setting ango
    MemberNumber, // idnowa
    Screen,       // a screen field (named in `from`)
    Read,         // the value read (record key in `from`)
    Password,     // digest of the new password, or the read digest when none was typed
    Fixed,        // the text in `from`
    LogLine,      // the name field + "さん本人が会員データを変更"
    BankClass,    // the computed class
};
struct UpdateField {
    QString name;
    Source source;
    QString from;
};
// The fields of shibhenkou, in the order they are sent.
KADEN_EXPORT const QList<UpdateField>& updateFields();

struct UpdateInput {
    QString ango;
    QString memberNumber;
    Values screen; // after checkUpdate()
    Values read;   // the member read's reply map
    QString bankClass;
};
// The update request's fields (without dameda/command/end), in order.
KADEN_EXPORT Pairs updateRequest(const UpdateInput& in);

// Notices of the screen.
inline const QString kMissingNotice = QStringLiteral("必須項目を入力してください。");
inline const QString kBadMailNotice = QStringLiteral("メールアドレスが正しくないようです。");
inline const QString kUpdatedNotice = QStringLiteral("会員データを更新しました。");
inline constexpr quint32 kNoticeColor = 0xCC0000;
inline const QString kUnreadableNotice = QStringLiteral("会員データを読み込めませんでした。");

// Whether a member read's reply holds a member record (its login ID). A 200
// with something else in it (a proxy's page, a cut or mangled body) is no
// record: the menu and the member screen would otherwise work on empty
// member values, and an update from such a form would overwrite the record.
inline bool holdsRecord(const Values& read) { return !read.value(QStringLiteral("userid")).isEmpty(); }

} // namespace kaden::member
