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
// The digest the client would send for a password typed as ASCII text.
QString clientDigest(const QString& password);
// Compares in time independent of where the texts differ.
bool sameText(const QString& a, const QString& b);
// True for 32 hex digits.
bool looksLikeDigest(const QString& text);

} // namespace passwords
