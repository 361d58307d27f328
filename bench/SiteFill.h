#pragma once

#include <QString>
#include <functional>

class Store;

// Fills a head office's database with a generated site of a given size and
// member mix, for the benchmarks. The site gets the demo site's settings,
// products and makers; its members all have the demo member's password
// ("lumo"). One large member (login `largeLogin`) holds `large` contracts;
// the others (logins m0002, m0003, ...) share the rest evenly. Each member's
// contracts are spread evenly from 2005 to today, with the demo shop's
// customers, products and towns, and are stored in date order across all
// members, as a site fills in service, through contracts::insert.
namespace sitefill {

inline const QString largeLogin = QStringLiteral("ookii");
inline const QString password = QStringLiteral("lumo");
inline const QString angoValue = QStringLiteral("5678");

struct Shape {
    qint64 contracts = 1000000;
    int members = 2000;
    qint64 large = 100000;
};

// True when the site is there already (a database kept from an earlier run).
bool exists(const Store& store, const QString& site);
// Creates the site; throws StoreError. `progress` is told the contracts stored so far.
void fill(const Store& store, const QString& site, const Shape& shape,
          const std::function<void(qint64)>& progress = {});

} // namespace sitefill
