#pragma once

#include <QStringList>

// Numbered migrations: migration n (1-based) brings the schema from version n-1 to n.
// Never edit a released migration; append a new one.
namespace schema {
QList<QStringList> migrations();
}
