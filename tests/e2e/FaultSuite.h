#pragma once
// Shared by the fault tests: the landed screens against a misbehaving head
// office. A fault server in front of the stand-in passes every request on,
// except the one command under test, which it refuses, answers with 500,
// cuts short, leaves empty, floods or never answers. For each read and each
// storing command: no crash, a notice, nothing acted on that did not arrive,
// a store never sent again by itself, the entries kept, and a way forward.
#include "../contracts/ContractsFixture.h"
#include "../lists/ListFixture.h"
#include "FaultServer.h"

#include "contracts/ContractConfirmationScreen.h"
#include "app/ListRowsView.h"

#include <QPushButton>
#include <QTest>

namespace kaden::test::faults {

using Fault = FaultServer::Fault;

inline const QList<QPair<QString, QString>> kJune = {{"year", "2026"}, {"mon", "6"}, {"mday", "20"}};

// The faults a started request can meet. A stall takes the client's
// time-out, so it runs for one read and one store only.
inline void addFaultRows(bool withStall) {
    QTest::addColumn<int>("fault");
    QTest::newRow("closed") << int(Fault::close);
    QTest::newRow("HTTP 500") << int(Fault::status500);
    QTest::newRow("cut body") << int(Fault::cutBody);
    QTest::newRow("empty body") << int(Fault::empty);
    QTest::newRow("oversized body") << int(Fault::oversized);
    if (withStall)
        QTest::newRow("no answer") << int(Fault::stall);
}

// The typed entries of the registration form, to compare after a failure.
inline QHash<QString, QString> entries(const Fields& f) {
    QHash<QString, QString> out;
    for (const char* name : {"yobia", "tname", "fkana", "yubin", "sumai", "denwa", "keisi", "kinga", "hinme", "maker",
                             "snenw", "stuki", "sniti", "honen", "hokin"})
        out.insert(QLatin1String(name), f.value(QLatin1String(name)));
    return out;
}

inline bool unreachableShown(App& a) {
    return a.gaidmc().isVisible() && a.gaidmc().tyuitext() == Channel::unreachableText();
}

// The faults of a read: the connection closed, an error status, a flood.
inline void addReadFaultRows() {
    QTest::addColumn<int>("fault");
    QTest::newRow("closed") << int(Fault::close);
    QTest::newRow("HTTP 500") << int(Fault::status500);
    QTest::newRow("oversized body") << int(Fault::oversized);
}

} // namespace kaden::test::faults
