/*
 * Creates member rows, changes single fields and passwords, and looks members up by login ID. A
 * password never reaches the table itself: it is reduced to the client's digest, then to a salt,
 * key and round count held in three columns of their own. Field names become SQL column names, so
 * they are checked against the record list first.
 */
#include "Members.h"

#include "Passwords.h"
#include "Records.h"

#include <QDateTime>

namespace members {

qint64 create(const Store& store, const QString& site, const NewMember& m) {
    const passwords::Stored pass = passwords::derive(passwords::clientDigest(m.password));
    QMap<QString, QString> values = m.fields;
    // These inserts replace entries of the same name in `m.fields`, so the named members of
    // NewMember win.
    values.insert(QStringLiteral("userid"), m.userid);
    values.insert(QStringLiteral("usname"), m.usname);
    values.insert(QStringLiteral("uyobih"), m.uyobih);
    if (!values.contains(QStringLiteral("uyobi6")))
        values.insert(QStringLiteral("uyobi6"), QString::number(QDateTime::currentSecsSinceEpoch()));
    QStringList cols{"site", "userno", "pass_salt", "pass_key", "pass_rounds"};
    QVariantList binds{site, m.userno, pass.salt, pass.key, pass.rounds};
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Column names cannot be bound as parameters, so only listed names enter the SQL text;
        // others are dropped silently.
        if (!records::memberFields().contains(it.key()) || it.key() == QLatin1String("uspass")) continue;
        cols << it.key();
        binds << it.value();
    }
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    return store.insert(
        QStringLiteral("INSERT INTO members (%1) VALUES (%2)").arg(cols.join(", "), marks.join(", ")), binds);
}

void setDigest(const Store& store, qint64 memberId, const QString& digest) {
    const passwords::Stored pass = passwords::derive(digest);
    store.exec(QStringLiteral("UPDATE members SET pass_salt = ?, pass_key = ?, pass_rounds = ? WHERE id = ?"),
               {pass.salt, pass.key, pass.rounds, memberId});
}

void forgetRememberedLogins(const Store& store, qint64 memberId) {
    store.exec(QStringLiteral("DELETE FROM stored_logins WHERE member_id = ?"), {memberId});
}

// Gives 0 when nobody has the login ID, which the member update reads as free to take.
qint64 idByLogin(const Store& store, const QString& site, const QString& userid) {
    return store
        .scalar(QStringLiteral("SELECT id FROM members WHERE site = ? AND userid = ?"), {site, userid})
        .toLongLong();
}

bool setField(const Store& store, qint64 memberId, const QString& field, const QString& value) {
    // True means the name was accepted, not that a row with this id exists.
    if (!records::memberFields().contains(field) || field == QLatin1String("uspass")) return false;
    store.exec(QStringLiteral("UPDATE members SET %1 = ? WHERE id = ?").arg(field), {value, memberId});
    return true;
}

} // namespace members
