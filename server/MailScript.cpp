// ../tomail8.cgi: the stand-in sends no mail; it keeps each one in the outbox
// table and appends it to a readable log beside the database.
//
// The only mail a client sends is the access notification right after a
// login, naming the site and the login ID on its last two lines. It is taken
// only from the session that login opened, once per session and a few times an
// hour per client and per member, and only to an address the head office
// knows for the member: the member's own, or one of the site's
// `noticemailto` (the operator's, separated by commas or spaces). No header
// field may carry a line break (which would write header lines of its own) or
// another control character, nor the body a NUL; the log writes every control
// character as an escape and every body line indented, so that no text sent
// can forge an entry of its own.
#include "CommandContext.h"
#include "Router.h"
#include "Sessions.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace {
constexpr int kMailsPerHour = 10;
const QString kControlCharacter = QStringLiteral("メールの項目に制御文字は使えません");

// Control characters (and the backslash that escapes them) as \xNN.
QString logText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029 || c == QLatin1Char('\\'))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString logBody(const QString& body) {
    QStringList lines;
    for (const QString& line : body.split(QLatin1Char('\n')))
        lines << QStringLiteral("  ") + logText(line);
    return lines.join(QLatin1Char('\n'));
}

bool knownAddress(const Store& store, const QString& site, qint64 memberId, const QString& address) {
    const QString to = address.trimmed();
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QStringList known = store.setting(site, QStringLiteral("noticemailto")).split(separators, Qt::SkipEmptyParts);
    known << store.scalar(QStringLiteral("SELECT uemail FROM members WHERE id = ?"), {memberId}).toString().trimmed();
    for (const QString& k : known)
        if (!k.isEmpty() && k.compare(to, Qt::CaseInsensitive) == 0) return true;
    return false;
}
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
        for (const QChar c : v)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) throw Refusal{kControlCharacter};
    }
    // A NUL is no text at all (and no database keeps it in one).
    if (fields.value(QStringLiteral("message")).contains(QChar(0))) throw Refusal{kControlCharacter};

    const sessions::Session s = sessions::find(store, QString(), client, session, now);
    if (s.member.id == 0) throw Refusal{reasons::notLoggedIn};
    const QStringList lines = fields.value(QStringLiteral("message")).split(QLatin1Char('\n'));
    if (lines.size() < 2 || lines.last() != s.member.userid || lines.at(lines.size() - 2) != s.site)
        throw Refusal{reasons::otherMember};
    if (!knownAddress(store, s.site, s.member.id, fields.value(QStringLiteral("mailto"))))
        throw Refusal{QStringLiteral("この宛先にはメールを送れません")};
    const auto recent = [&](const char* column, const QVariant& value) {
        return store
            .scalar(QStringLiteral("SELECT COUNT(*) FROM outbox WHERE %1 = ? AND received > ?")
                        .arg(QLatin1String(column)),
                    {value, now - 3600})
            .toLongLong();
    };
    if (recent("client", client) >= kMailsPerHour || recent("member_id", s.member.id) >= kMailsPerHour ||
        !sessions::markMailed(store, session))
        throw Refusal{QStringLiteral("メールの送信が多すぎます")};

    store.exec(QStringLiteral("INSERT INTO outbox (received, client, member_id, onamae, mailto, email, subject,"
                              " message, errormail) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {now, client, s.member.id, fields.value("onamae"), fields.value("mailto"), fields.value("email"),
                fields.value("subject"), fields.value("message"), fields.value("errormail")});
    if (!logPath.isEmpty()) {
        QFile log(logPath);
        if (log.open(QIODevice::Append | QIODevice::Text)) {
            QTextStream out(&log);
            out << "----- " << QDateTime::fromSecsSinceEpoch(now).toString(Qt::ISODate) << "\n"
                << "From: " << logText(fields.value("onamae")) << " <" << logText(fields.value("email")) << ">\n"
                << "To: " << logText(fields.value("mailto")) << "\n"
                << "Errors-To: " << logText(fields.value("errormail")) << "\n"
                << "Subject: " << logText(fields.value("subject")) << "\n\n"
                << logBody(fields.value("message")) << "\n\n";
        }
    }
    ReplyText r;
    r.add(QStringLiteral("kekka"), QStringLiteral("1"));
    return r;
}
