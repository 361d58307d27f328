// ../tomail8.cgi: the stand-in sends no mail; it keeps each one in the outbox
// table and appends it to a readable log beside the database.
//
// The only mail a client sends is the access notification right after a
// login, naming the site and the login ID on its last two lines. It is taken
// only from the session that login opened, once per session and a few times an
// hour per client, and no header field may carry a line break (which would
// write header lines of its own).
#include "CommandContext.h"
#include "Router.h"
#include "Sessions.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>

namespace {
constexpr int kMailsPerHour = 10;
} // namespace

ReplyText mailScript(const Store& store, const QString& client, const QString& session, qint64 now,
                     const FormFields& fields, const QString& logPath) {
    if (!fields.value(QStringLiteral("command")).isEmpty()) throw Refusal{reasons::unknownCommand};
    if (fields.value(QStringLiteral("end")) != QLatin1String("end")) throw Refusal{reasons::truncated};
    if (fields.value(QStringLiteral("mailto")).trimmed().isEmpty())
        throw Refusal{QStringLiteral("宛先がありません")};
    for (const char* header : {"mailto", "email", "subject", "errormail", "onamae"}) {
        const QString v = fields.value(QString::fromLatin1(header));
        if (v.contains(QLatin1Char('\r')) || v.contains(QLatin1Char('\n')))
            throw Refusal{QStringLiteral("メールの項目に改行は使えません")};
    }

    const sessions::Session s = sessions::find(store, QString(), client, session, now);
    if (s.member.id == 0) throw Refusal{reasons::notLoggedIn};
    const QStringList lines = fields.value(QStringLiteral("message")).split(QLatin1Char('\n'));
    if (lines.size() < 2 || lines.last() != s.member.userid || lines.at(lines.size() - 2) != s.site)
        throw Refusal{reasons::otherMember};
    const qint64 recent =
        store
            .scalar(QStringLiteral("SELECT COUNT(*) FROM outbox WHERE client = ? AND received > ?"),
                    {client, now - 3600})
            .toLongLong();
    if (recent >= kMailsPerHour || !sessions::markMailed(store, session))
        throw Refusal{QStringLiteral("メールの送信が多すぎます")};

    store.exec(QStringLiteral(
                   "INSERT INTO outbox (received, client, onamae, mailto, email, subject, message, errormail)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               {now, client, fields.value("onamae"), fields.value("mailto"), fields.value("email"),
                fields.value("subject"), fields.value("message"), fields.value("errormail")});
    if (!logPath.isEmpty()) {
        QFile log(logPath);
        if (log.open(QIODevice::Append | QIODevice::Text)) {
            QTextStream out(&log);
            out << "----- " << QDateTime::fromSecsSinceEpoch(now).toString(Qt::ISODate) << "\n"
                << "From: " << fields.value("onamae") << " <" << fields.value("email") << ">\n"
                << "To: " << fields.value("mailto") << "\n"
                << "Errors-To: " << fields.value("errormail") << "\n"
                << "Subject: " << fields.value("subject") << "\n\n"
                << fields.value("message") << "\n\n";
        }
    }
    ReplyText r;
    r.add(QStringLiteral("kekka"), QStringLiteral("1"));
    return r;
}
