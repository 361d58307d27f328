#pragma once

#include <QByteArray>
#include <QString>

// The client sends the MD5 digest of the password; the server keeps only a
// salted PBKDF2 of that digest.
namespace passwords {

struct Stored {
    QByteArray salt;
    QByteArray key;
    int rounds = 0;
};

Stored derive(const QString& digest);
bool matches(const Stored& stored, const QString& digest);
// The same work as matches() against a key nobody holds, always false: a
// check for a login ID that is not there, or with a digest of the wrong
// shape, takes as long as one for a member.
bool matchesNobody(const QString& digest);
// Key derivations run by this process, for tests.
quint64 derivations();
// The digest the client would send for a password typed as ASCII text.
QString clientDigest(const QString& password);
// Compares in time independent of where the texts differ.
bool sameText(const QString& a, const QString& b);
// True for 32 hex digits.
bool looksLikeDigest(const QString& text);

} // namespace passwords
