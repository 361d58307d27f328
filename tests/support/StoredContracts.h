#pragma once
// Contracts the tests store straight into the stand-in, as the head office
// would hold them.
#include <QMap>
#include <QString>

namespace kaden::test {

// One of lumo's contracts at its own store: a refrigerator priced 100,000,
// bought and insured from 15 June 2024 for five years (to 14 June 2029), with
// its fees; `changes` replace or add fields (the customer, the warranty
// number, the refunds so far).
inline QMap<QString, QString> storeContract(const QMap<QString, QString>& changes = {}) {
    QMap<QString, QString> c = {
        {"sumai", "東京都千代田区千代田1-1"}, {"yubin", "100-0001"}, {"denwa", "03-0000-0000"},
        {"kanri", "ルモ電器 本店"},          {"snenw", "2024"},     {"stuki", "6"},
        {"sniti", "15"},                     {"maker", "東栄電機"}, {"hinme", "冷蔵庫"},
        {"keisi", "NR-1"},                   {"seiba", "SN1"},      {"kinga", "100000"},
        {"honen", "5"},                      {"hokin", "5000"},     {"hnitn", "2024"},
        {"hnitt", "6"},                      {"hniti", "15"},       {"hoyuu", "2029"},
        {"hoyut", "6"},                      {"hoyun", "14"},       {"yobic", "1500"},
        {"yobid", "1000"},                   {"yobie", "2500"}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        c.insert(it.key(), it.value());
    return c;
}

} // namespace kaden::test
