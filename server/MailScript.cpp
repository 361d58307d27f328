// ../tomail8.cgi: the stand-in sends no mail; it keeps each one in the outbox
// table and appends it to a readable log beside the database.
#include "CommandContext.h"
#include "Router.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>

ReplyText mailScript(const Store& store, const QString& client, const FormFields& fields,
                     const QString& logPath) {
    if (!fields.value(QStringLiteral("command")).isEmpty()) throw Refusal{reasons::unknownCommand};
    if (fields.value(QStringLiteral("end")) != QLatin1String("end")) throw Refusal{reasons::truncated};
    if (fields.value(QStringLiteral("mailto")).trimmed().isEmpty())
        throw Refusal{QStringLiteral("宛先がありません")};
    const qint64 now = QDateTime::currentSecsSinceEpoch();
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
