/*
 * Turns an HTTP call into an answer: handle recognises the client by its cookie, picks the page or
 * script by path and adds the cookies to the answer. Site commands go on to runScript, which finds
 * the entry in the table filled at construction and runs it in one store transaction. Access code,
 * login and member are checked there before the command runs. Refusals and store errors are thrown
 * inside and become answers at the edge, and the request record is filled in along the way.
 */
#include "Router.h"
#include "RequestKeys.h"

#include "PageSignature.h"
#include "Sessions.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

const QByteArray Router::clientCookieName = "kadenclient";
const QByteArray Router::sessionCookieName = "kadensession";

namespace {

constexpr qsizetype kMaxBody = 512 * 1024;
constexpr qsizetype kMaxValue = 20000;

// Takes the first cookie of that name and cuts at the first '=', so "a=b=c" gives "b=c". Parts
// without a name are passed over, and no match gives an empty string.
QString cookieValue(const HttpCall& call, const QByteArray& name) {
    const QByteArray header = call.header("Cookie");
    for (QByteArray part : header.split(';')) {
        part = part.trimmed();
        const int eq = part.indexOf('=');
        if (eq > 0 && part.left(eq) == name) return QString::fromLatin1(part.mid(eq + 1)).trimmed();
    }
    return {};
}

// The limits are inclusive: a name of 100 or a value of 20000 still passes, one more does not.
bool valuesTooLong(const FormFields& fields) {
    for (const auto& p : fields.pairs)
        if (p.first.size() > 100 || p.second.size() > kMaxValue) return true;
    return false;
}

} // namespace

HttpAnswer textAnswer(const ReplyText& reply, int status) {
    HttpAnswer a;
    a.status = status;
    a.body = reply.toUtf8();
    if (a.body.isEmpty()) a.body = "kekka=ok"; // a reply is never empty
    return a;
}

HttpAnswer errorAnswer(const QString& reason, int status) {
    ReplyText r;
    r.add(QStringLiteral("error"), reason);
    return textAnswer(r, status);
}

HttpAnswer htmlAnswer(const QString& html, int status) {
    HttpAnswer a;
    a.status = status;
    a.contentType = "text/html; charset=UTF-8";
    a.body = html.toUtf8();
    return a;
}

// The control category covers line feed, carriage return and tab; U+2028 and U+2029 have
// categories of their own and are named for that reason.
void refuseBrokenLines(const CommandContext& ctx, const QStringList& fields) {
    for (const QString& f : fields)
        for (const QChar c : ctx.field(f))
            if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029))
                throw Refusal{QStringLiteral("改行やタブは入力できません（%1）").arg(f)};
}

// An empty field returns the fallback without the range check, so a caller may pass one outside
// min and max to mean "not given". Text such as "12abc" does not parse and is refused like a
// number out of range.
qint64 numberField(const CommandContext& ctx, const QString& name, qint64 min, qint64 max, qint64 fallback) {
    const QString text = ctx.field(name).trimmed();
    if (text.isEmpty()) return fallback;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < min || v > max)
        throw Refusal{reasons::badNumber + QStringLiteral("（") + name + QStringLiteral("）")};
    return v;
}

Router::Router(Store& store, QString mailLogPath)
    : m_store(store), m_mailLogPath(std::move(mailLogPath)),
      m_clock([] { return QDateTime::currentSecsSinceEpoch(); }),
      // In the database, so that every server process on it counts the same failures.
      m_throttle(std::make_unique<StoreThrottleCounts>(store)) {
    addMemberCommands(m_table);
    addCookieCommands(m_table);
    addContractCommands(m_table);
    addListCommands(m_table);
    addBalanceCommands(m_table);
    addRefundCommands(m_table);
    // A store error here is only logged: the server still starts, with the key made below. Client
    // IDs signed with that key are unknown after a restart, and those clients get new ones.
    try {
        m_clientKey = m_store.scalar(QStringLiteral("SELECT value FROM server_keys WHERE name = 'clientid'"))
                          .toByteArray();
    } catch (const StoreError& e) {
        qWarning("kaden-server: %s", qPrintable(e.message));
    }
    if (m_clientKey.size() < 16) m_clientKey = sessions::randomHex(32).toLatin1(); // good for this run only
}

Router::~Router() = default;

void Router::setClock(std::function<qint64()> clock) {
    QMutexLocker lock(&m_clockMutex);
    m_clock = std::move(clock);
}

// The clock is copied under the lock and called outside it, so a clock function that itself calls
// setClock does not deadlock.
qint64 Router::now() const {
    std::function<qint64()> clock;
    {
        QMutexLocker lock(&m_clockMutex);
        clock = m_clock;
    }
    return clock();
}

// A client ID is a random part and its MAC under the server's key: an ID the
// server never handed out is not taken, whatever its shape.
QString Router::newClientId() const {
    // 32 hex digits at random and 32 of MAC make the 64 that knownClient expects.
    const QString random = sessions::randomHex(16);
    return random + clientMac(random);
}

// The MAC is taken over the hex text, not the bytes it stands for, and cut from 64 digits to 32.
// Changing either makes the IDs already handed out unknown.
QString Router::clientMac(const QString& random) const {
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(random.toLatin1(), m_clientKey, QCryptographicHash::Sha256)
            .toHex()
            .left(32));
}

QString Router::knownClient(const HttpCall& call) const {
    static const QRegularExpression idShape(QStringLiteral("^[0-9a-f]{64}$"));
    const QString id = cookieValue(call, clientCookieName);
    // The shape must hold before the loop below, which reads 32 characters from each half.
    if (!idShape.match(id).hasMatch()) return {};
    const QByteArray mac = clientMac(id.left(32)).toLatin1();
    const QByteArray sent = id.mid(32).toLatin1();
    // The differences are gathered over the whole length with no early exit, so the time taken
    // does not tell how many characters matched.
    unsigned char diff = 0;
    for (int i = 0; i < 32; ++i)
        diff |= static_cast<unsigned char>(mac[i] ^ sent[i]);
    return diff == 0 ? id : QString();
}

// Expects `record` to be non-null and fills it step by step, so a request refused early keeps what
// was known by then.
HttpAnswer Router::handle(const HttpCall& call, ReceivedRequest* record) {
    QString client = knownClient(call);
    const bool newClient = client.isEmpty();
    if (newClient) client = newClientId();
    const QString session = cookieValue(call, sessionCookieName);
    // Read once, so the checks and stores of one request share the same time.
    const qint64 now = this->now();
    SessionCookie sessionOut;

    record->path = call.path;
    record->rawBody = call.method == "GET" ? call.query : call.body;

    // A lambda, so that each early return still reaches the cookie headers below.
    HttpAnswer answer = [&]() -> HttpAnswer {
        const QStringList parts = call.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const bool post = call.method == "POST";
        if (call.body.size() > kMaxBody) return errorAnswer(reasons::tooLong, 413);

        if (parts == QStringList{"kaden", "subhelpair.html"}) return helpPage();

        FormFields fields;
        const QByteArray encoded = post ? call.body : call.query;
        // Counted on the encoded text, before decoding builds the fields.
        if (tooManyPairs(encoded)) return errorAnswer(reasons::tooLong, 413);
        // A failed decoding is not answered yet: the record takes its fields first, and each
        // branch below reports the failure in its own format, text or HTML.
        const bool decoded = decodeForm(encoded, &fields);
        record->fields = fields.pairs;
        record->command = fields.value(QStringLiteral("command"));

        // These two scripts belong to no site. Their paths have two parts, so they must be handled
        // before the check for three.
        if (parts == QStringList{"zip", "zip8.php"} || parts == QStringList{"kaden", "tomail8.cgi"}) {
            record->script = parts.last();
            if (!post) return errorAnswer(reasons::wrongMethod, 405);
            if (!decoded) return errorAnswer(reasons::malformed);
            if (valuesTooLong(fields)) return errorAnswer(reasons::tooLong);
            try {
                return textAnswer(parts.first() == QLatin1String("zip")
                                      ? zipLookup(m_store, fields)
                                      : m_store.transaction([&] {
                                            return mailScript(m_store, client, session, now, fields,
                                                              m_mailLogPath);
                                        }));
            } catch (const Refusal& r) {
                return errorAnswer(r.reason);
            } catch (const StoreError& e) {
                qWarning("kaden-server: %s", qPrintable(e.message));
                return errorAnswer(reasons::serverFault, 500);
            }
        }

        if (parts.size() != 3 || parts.first() != QLatin1String("kaden"))
            return errorAnswer(reasons::notFound, 404);
        const QString site = parts.at(1);
        const QString script = parts.at(2);
        record->script = script;
        bool knownScript = false;
        for (const CommandEntry& e : m_table)
            knownScript = knownScript || e.script == script;
        if (!m_store.siteExists(site)) {
            // A command sent to a site that is not there is refused like any other
            // command; only what is no command at all is an HTTP error.
            if (knownScript && post) return errorAnswer(reasons::unknownSite);
            return errorAnswer(reasons::unknownSite, 404);
        }

        // The written-out page is a GET with no command: the signature in its fields admits it,
        // not a session. Its errors are HTML because a browser shows them.
        if (script == QLatin1String("kakidashi8.cgi")) {
            if (call.method != "GET") return errorAnswer(reasons::wrongMethod, 405);
            if (!decoded)
                return htmlAnswer(QStringLiteral("<p>") + reasons::malformed + QStringLiteral("</p>"), 400);
            try {
                if (!m_store.transaction([&] { return pagesig::valid(m_store, site, fields, now); }))
                    return htmlAnswer(QStringLiteral("<!DOCTYPE html>\n<html lang=\"ja\"><head><meta "
                                                     "charset=\"utf-8\"><title>%1</title></head>\n<body><p>%1</p>"
                                                     "</body></html>\n")
                                          .arg(reasons::pageExpired),
                                      403);
                return writeOutPage(m_store, site, fields);
            } catch (const StoreError& e) {
                qWarning("kaden-server: %s", qPrintable(e.message));
                return htmlAnswer(QStringLiteral("<p>") + reasons::serverFault + QStringLiteral("</p>"), 500);
            }
        }

        if (!knownScript) return errorAnswer(reasons::notFound, 404);
        // Commands are taken by POST only, so fields in the address of a GET do not run one.
        if (!post) return errorAnswer(reasons::wrongMethod, 405);
        if (!decoded) return errorAnswer(reasons::malformed);
        return runScript(site, script, client, newClient, session, now, fields, &sessionOut);
    }();

    // Over HTTPS the cookies travel over HTTPS only.
    const QByteArray secure = call.secure ? "; Secure" : "";
    // Sent only with a new ID, so a known client's cookie is not renewed. The age is 3650 days of
    // 86400 seconds.
    if (newClient)
        answer.headers.append({"Set-Cookie", clientCookieName + '=' + client.toLatin1() +
                                                 "; Max-Age=315360000; Path=/; HttpOnly; SameSite=Lax" + secure});
    // A session cookie has no lifetime of its own: it ends with the client's run.
    if (!sessionOut.opened.isEmpty())
        answer.headers.append({"Set-Cookie", sessionCookieName + '=' + sessionOut.opened.toLatin1() +
                                                 "; Path=/; HttpOnly; SameSite=Strict" + secure});
    else if (sessionOut.clear)
        answer.headers.append(
            {"Set-Cookie", sessionCookieName + "=; Max-Age=0; Path=/; HttpOnly; SameSite=Strict" + secure});
    return answer;
}

// Runs one command. The cheap checks on the request's form come before the transaction; those that
// need the store run inside it, where a Refusal leaves by exception and is turned into an answer
// at the end.
HttpAnswer Router::runScript(const QString& site, const QString& script, const QString& client,
                             bool newClient, const QString& session, qint64 now, const FormFields& fields,
                             SessionCookie* sessionOut) {
    const QString command = fields.value(QStringLiteral("command"));
    const CommandEntry* entry = nullptr;
    // The search does not stop at a match, so of two entries with the same script and command the
    // later one wins.
    for (const CommandEntry& s : m_table)
        if (s.script == script && s.command == command) entry = &s;
    if (!entry) return errorAnswer(reasons::unknownCommand);
    if (valuesTooLong(fields)) return errorAnswer(reasons::tooLong);
    // Every request ends with end=end: a body cut short must not store half a record.
    if (fields.value(QStringLiteral("end")) != QLatin1String("end")) return errorAnswer(reasons::truncated);

    CommandContext ctx{m_store, site, client, fields, {}, now, session, newClient, &m_throttle, {}, false, {}};
    try {
        const ReplyText reply = m_store.transaction([&] {
            // Comes first because the checks below, the key lookup and the command itself read
            // ctx.member. A member id of 0 means that no one is logged in.
            ctx.member = sessions::find(m_store, site, client, session, now).member;
            if (entry->needsAngo &&
                fields.value(QStringLiteral("ango")) != m_store.setting(site, QStringLiteral("ango")))
                throw Refusal{reasons::wrongAccessCode};
            if (entry->scope != Scope::Open) {
                if (ctx.member.id == 0) throw Refusal{reasons::notLoggedIn};
                // The member named in the form must be the one logged in: by login name or by
                // number as the entry says. Scope::Session passes with neither compared.
                const QString named = fields.value(entry->memberField);
                if (entry->scope == Scope::ByLogin && named != ctx.member.userid)
                    throw Refusal{reasons::otherMember};
                if (entry->scope == Scope::ByNumber && named != ctx.member.userno)
                    throw Refusal{reasons::otherMember};
            }
            // A store sent again under its key gets its first answer and stores nothing.
            const QString key = fields.value(QStringLiteral("uketukeid"));
            // Without a key the command runs each time it is sent; a key sent with any other
            // command is ignored.
            const bool keyed = requestkeys::keyed(command) && !key.isEmpty();
            if (keyed) {
                requestkeys::check(key);
                // Looked up after the login and member checks, so a kept reply goes only to the
                // member who stored under the key.
                if (const auto first = requestkeys::find(m_store, ctx.member.id, key)) {
                    if (first->command != command)
                        throw Refusal{QStringLiteral("この受付IDは別の処理で使われています")};
                    return ReplyText::fromUtf8(first->reply);
                }
            }
            ReplyText answer = entry->run(ctx);
            // Kept in the same transaction as the store itself. A refusal skips this line, so the
            // key stays free and the entries can be sent under it again.
            if (keyed) requestkeys::keep(m_store, ctx.member.id, key, command, answer.toUtf8(), now);
            return answer;
        });
        sessionOut->opened = ctx.openedSession;
        // Cleared when the command ended the session or the cookie named no live one. If a session
        // was also opened, handle sends the new cookie and ignores this.
        sessionOut->clear = ctx.sessionEnded || (!session.isEmpty() && ctx.member.id == 0);
        return textAnswer(reply);
    } catch (const Refusal& r) {
        // A cookie that names no live session is of no further use to the client.
        sessionOut->clear = !session.isEmpty() && ctx.member.id == 0;
        return errorAnswer(r.reason);
    } catch (const StoreError& e) {
        // The detail goes to the log and the client gets a general reason. sessionOut is left as
        // it was, so a store fault does not log the client out.
        qWarning("kaden-server: %s failed: %s", qPrintable(command), qPrintable(e.message));
        return errorAnswer(reasons::serverFault, 500);
    }
}
