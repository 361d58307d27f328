/*
 * Keeps the first reply to a store under the member and the client's key, so that a resend can be
 * answered from it. The router calls check, then find, and calls keep only when find returned
 * nothing and the command succeeded.
 */
#include "RequestKeys.h"

#include "CommandContext.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace requestkeys {

bool keyed(const QString& command) {
    return command == QLatin1String("keiyakutouroku") || command == QLatin1String("kaiinharaitouroku") ||
           command == QLatin1String("shibhenkou");
}

void check(const QString& key) {
    static const QRegularExpression shape(QStringLiteral("^[0-9A-Za-z_-]{1,64}$"));
    if (!shape.match(key).hasMatch()) throw Refusal{QStringLiteral("受付IDが正しくありません")};
}

std::optional<Stored> find(const Store& store, qint64 member, const QString& key) {
    QSqlQuery q = store.exec(
        QStringLiteral("SELECT command, reply FROM request_keys WHERE member_id = ? AND uketukeid = ?"),
        {member, key});
    if (!q.next()) return std::nullopt;
    // The command comes back with the reply so that the caller can refuse a key reused for another
    // command.
    return Stored{q.value(0).toString(), q.value(1).toString().toUtf8()};
}

void keep(const Store& store, qint64 member, const QString& key, const QString& command,
          const QByteArray& reply, qint64 now) {
    store.exec(QStringLiteral("INSERT INTO request_keys (member_id, uketukeid, command, reply, stored)"
                              " VALUES (?, ?, ?, ?, ?)"),
               {member, key, command, QString::fromUtf8(reply), now});
}

} // namespace requestkeys
