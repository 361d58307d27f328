#pragma once

#include "FormCodec.h"
#include "Store.h"

class LoginThrottle;

#include <QHash>
#include <QString>
#include <functional>

// The member whose session sent the request (id 0 when nobody is logged in).
struct SessionMember {
    qint64 id = 0;
    QString userno;
    QString userid;
    QString usname;
};

// Thrown by a command to refuse the request: the transaction is rolled back
// and the reply carries only `error` with the reason.
struct Refusal {
    QString reason;
};

struct CommandContext {
    const Store& store;
    QString site;
    QString client;
    const FormFields& fields;
    SessionMember member;
    qint64 now = 0;                    // the server's clock, seconds since the epoch
    QString session;                   // the session cookie the request came with
    bool newClient = false;            // the request came without a client cookie of ours
    LoginThrottle* throttle = nullptr; // failed password checks
    QString openedSession;             // set by a login: the new session cookie to hand out
    bool sessionEnded = false;         // set by a refused login: the cookie is to be cleared
    // Password checks done in this request: a transaction that turns writer runs
    // its command again, and the key derivation is the expensive part of a login.
    QHash<QString, bool> passwordChecks;

    QString field(const QString& name) const { return fields.value(name); }
};

// Which member a command acts for, checked before the command runs.
enum class Scope {
    Open,     // anyone who reaches the site
    Session,  // someone must be logged in from this client
    ByLogin,  // memberField holds the login ID of the logged-in member
    ByNumber, // memberField holds the member number of the logged-in member
};

struct CommandEntry {
    QString script;
    QString command;
    bool needsAngo = true;
    Scope scope = Scope::Open;
    QString memberField;
    std::function<ReplyText(CommandContext&)> run;
};

// Each script's file adds its commands.
void addMemberCommands(QList<CommandEntry>& table);   // kadenkanri8.cgi
void addCookieCommands(QList<CommandEntry>& table);   // cooke8.cgi
void addContractCommands(QList<CommandEntry>& table); // keisansyori8.cgi
void addListCommands(QList<CommandEntry>& table);     // kakidashix8.cgi
void addBalanceCommands(QList<CommandEntry>& table);  // nyukinkanri8.cgi
void addRefundCommands(QList<CommandEntry>& table);   // refund claims on three scripts

namespace reasons {
inline const QString wrongAccessCode = QStringLiteral("アクセスコードが違います");
inline const QString notLoggedIn = QStringLiteral("ログインしてください");
inline const QString otherMember = QStringLiteral("他の会員のデータは扱えません");
inline const QString unknownCommand = QStringLiteral("不明なコマンドです");
inline const QString malformed = QStringLiteral("リクエストの形式が正しくありません");
inline const QString truncated = QStringLiteral("リクエストが途中で切れています");
inline const QString tooLong = QStringLiteral("入力が長すぎます");
inline const QString wrongMethod = QStringLiteral("POSTで送信してください");
inline const QString unknownSite = QStringLiteral("サイトがありません");
inline const QString notFound = QStringLiteral("ページがありません");
inline const QString serverFault = QStringLiteral("サーバーで問題が発生しました");
inline const QString badNumber = QStringLiteral("数値が正しくありません");
inline const QString pageExpired =
    QStringLiteral("このページの有効期限が切れています。会員システムの画面から開き直してください。");
inline const QString tooManyTries =
    QStringLiteral("ログインの失敗が続いたため、しばらくログインできません。時間をおいてやり直してください。");
} // namespace reasons

// Refuses the request when one of these fields holds a line break, a tab or
// another control character: each is one line of a form and is shown in
// one line of a list.
void refuseBrokenLines(const CommandContext& ctx, const QStringList& fields);

// Reads a whole number field; refuses the request when it is not one.
qint64 numberField(const CommandContext& ctx, const QString& name, qint64 min, qint64 max, qint64 fallback);
