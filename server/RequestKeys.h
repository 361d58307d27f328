#pragma once

#include "Store.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The key a client sends with a store (`uketukeid`): made once per press of
// the clerk's button and sent again with every resend of the same entries.
// The first store under a key keeps the answer it got; the same key again is
// answered with it and stores nothing. Keys are the member's own: another
// member's key is unknown here.
namespace requestkeys {

// The stores that carry a key.
bool keyed(const QString& command);
// Refuses a key that is not one a client makes (letters, digits, '-' and
// '_', up to 64 of them).
void check(const QString& key);

struct Stored {
    QString command;
    QByteArray reply;
};
std::optional<Stored> find(const Store& store, qint64 member, const QString& key);
void keep(const Store& store, qint64 member, const QString& key, const QString& command,
          const QByteArray& reply, qint64 now);

} // namespace requestkeys
