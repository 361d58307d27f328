#pragma once

#include <QString>

class QRandomGenerator;
class Store;

// The demo site "velmaron": its settings, members, products, makers, branches,
// several hundred contracts over two decades, a few refunds and two messages.
namespace demo {

inline constexpr const char* site = "velmaron";

// Does nothing when the demo site already exists.
void seed(const Store& store);

// A customer such as the demo shop has: a name with its reading, a town with
// its postal code, an address and a phone number there.
struct Customer {
    QString tname, fkana, yubin, sumai, denwa;
};
Customer randomCustomer(QRandomGenerator& g);

} // namespace demo
