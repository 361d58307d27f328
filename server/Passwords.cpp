/*
 * Turns the client's password digest into a salted, slow key and checks digests against it.
 * derive() makes the record to store, and matches() repeats the derivation with that record's own
 * salt and rounds. matchesNobody() spends the same effort where there is no record to check.
 */
#include "Passwords.h"

#include <QAtomicInteger>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace passwords {

namespace {
// Saved with each key, so changing it leaves existing records checkable with their own count.
constexpr int kRounds = 20000;
constexpr int kKeyLength = 32;

QAtomicInteger<quint64> g_derivations = 0;

QByteArray pbkdf2(const QString& digest, const QByteArray& salt, int rounds) {
    g_derivations.fetchAndAddRelaxed(1);
    // Lower case first, so a digest in either case of hex gives the same key.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, digest.toLower().toUtf8(), salt,
                                              rounds, kKeyLength);
}

bool constantTimeEqual(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences are collected over the full length instead of returning at the first one.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

Stored derive(const QString& digest) {
    Stored s;
    s.salt.resize(16);
    QRandomGenerator::system()->generate(s.salt.begin(), s.salt.end());
    s.rounds = kRounds;
    s.key = pbkdf2(digest, s.salt, s.rounds);
    return s;
}

bool matches(const Stored& stored, const QString& digest) {
    // A record without rounds or key matches nothing, whatever digest is sent.
    if (stored.rounds <= 0 || stored.key.isEmpty()) return false;
    return constantTimeEqual(pbkdf2(digest, stored.salt, stored.rounds), stored.key);
}

bool matchesNobody(const QString& digest) {
    // Made once per process with random bytes; only the rounds and sizes must equal those of
    // derive().
    static const Stored nobody = [] {
        Stored s;
        s.salt.resize(16);
        s.key.resize(kKeyLength);
        QRandomGenerator::system()->generate(s.salt.begin(), s.salt.end());
        QRandomGenerator::system()->generate(s.key.begin(), s.key.end());
        s.rounds = kRounds;
        return s;
    }();
    constantTimeEqual(pbkdf2(digest, nobody.salt, nobody.rounds), nobody.key);
    return false;
}

quint64 derivations() {
    return g_derivations.loadRelaxed();
}

QString clientDigest(const QString& password) {
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool sameText(const QString& a, const QString& b) {
    return constantTimeEqual(a.toUtf8(), b.toUtf8());
}

bool looksLikeDigest(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{32}$"));
    return hex.match(text).hasMatch();
}

} // namespace passwords
