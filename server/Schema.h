#pragma once

#include "Store.h"

#include <QStringList>

// Numbered migrations: migration n (1-based) brings the schema from version n-1 to n.
// Never edit a released migration; append a new one, for both engines (the same
// statement where both understand it).
namespace schema {
QList<QStringList> migrations(Store::Engine engine = Store::Engine::SQLite);
}
