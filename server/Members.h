#pragma once

#include "Store.h"

#include <QMap>

// Member records of a site, for the commands, the demo seed and the admin tool.
namespace members {

struct NewMember {
    QString userno;   // member number
    QString userid;   // login ID
    QString password; // as typed; only a salted derivation of its digest is kept
    QString usname;
    QString uyobih;                // password hint
    QMap<QString, QString> fields; // further member record fields
};

// Returns the new member's row id; throws StoreError (e.g. a duplicate login ID).
qint64 create(const Store& store, const QString& site, const NewMember& m);
// Keeps a new password given as the client's digest.
void setDigest(const Store& store, qint64 memberId, const QString& digest);
// Forgets the logins that clients asked to be remembered for this member.
void forgetRememberedLogins(const Store& store, qint64 memberId);
qint64 idByLogin(const Store& store, const QString& site, const QString& userid);
// A member record field from the record table; false for an unknown field.
bool setField(const Store& store, qint64 memberId, const QString& field, const QString& value);

} // namespace members
