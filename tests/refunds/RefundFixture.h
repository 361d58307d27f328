#pragma once
// A logged-in store with one contract of its own, and the refund screens
// driven through their widgets: the contract list's rows open them as a
// clerk would. The client talks to the stand-in through a fault server that
// passes everything on until a test tells it otherwise.
#include "../lists/ListFixture.h"
#include "FaultServer.h"

#include "Admin.h"
#include "app/NoticeView.h"
#include "app/ScreenView.h"
#include "refunds/RefundRegistrationScreen.h"

#include <QApplication>
#include <QComboBox>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kaden::test {

using DbRow = QMap<QString, QString>;

class RefundFixture : public ListFixture {
public:
    // The shop's calendar and the refund settings: 20 June 2025, 10 % tax
    // rounded half up, 1000 yen for a maker repair, 500 for a store repair.
    static QMap<QString, QString> settings() {
        return {{"year", "2025"},      {"mon", "6"},     {"mday", "20"},          {"startnen", "2020"},
                {"syouhizei", "1"},    {"maetime", "1"}, {"syouhizeiritu", "10"}, {"zenzituseigen", "1000"},
                {"csvmainsaki", "500"}};
    }

    RefundFixture() : ListFixture(settings()), faults(server.address()) {
        // The contract claimed against: price 100000, 20000 refunded once.
        ContractSpec c;
        c.tname = QStringLiteral("払戻 一郎");
        c.yobia = QStringLiteral("RF-1");
        contractId = add(c);
        client.reset();
        client = std::make_unique<Client>(home, faults.address(), true);
        QApplication::setActiveWindow(client->window());
    }

    // The list of the contracts found by the customer name.
    bool searchContract() {
        if (list()->state() == ContractListScreen::State::list) {
            press(QStringLiteral("modorubutton"));
            if (!waitFor(ContractListScreen::State::form)) return false;
        }
        type(QStringLiteral("namaex"), QStringLiteral("払戻"));
        press(QStringLiteral("namaebutton"));
        return waitFor(ContractListScreen::State::list);
    }
    ListRowView* row(int n) { return view()->rows()->row(n); }

    // A claim filed on the first row's refund registration screen as a
    // clerk files it: maker repair, the first repair content and part, the
    // three costs, repair requested on 6/1. True once the list is back and
    // the head office holds one more application.
    bool fileClaim(const QString& hayobii = QStringLiteral("10000"), const QString& hayobij = QStringLiteral("5000"),
                   const QString& hayobi1 = QStringLiteral("3000")) {
        auto* reg = qobject_cast<RefundRegistrationScreen*>(list()->child(QStringLiteral("modoshimc")));
        const qsizetype before = applications().size();
        if (!reg || !click(row(1)->button(QStringLiteral("modoshibutton"))) ||
            !client->stepUntil([reg] { return reg->state() == RefundRegistrationScreen::State::stopmae; }))
            return false;
        const QString s = QStringLiteral("modoshimc");
        const bool filled = click(s, "makerbutton") && choose(s, "syuuricombo", 1) && choose(s, "zyumokucombo", 1) &&
                            typeOver(s, "hayobii", hayobii) && typeOver(s, "hayobij", hayobij) &&
                            typeOver(s, "hayobi1", hayobi1) && choose(s, "tukicomboax", "6") &&
                            choose(s, "niticomboax", "1") && click(s, "keisanbutton") && click(s, "jikkoubutton");
        return filled && client->stepUntil([reg] { return reg->idle(); }) &&
               waitFor(ContractListScreen::State::list) && applications().size() == before + 1 && closeNoticesWithOk();
    }

    // Rows of a table of the head office, by field name.
    QList<DbRow> rows(const QString& sql) {
        QSqlQuery q(server.office().database());
        QList<DbRow> out;
        if (!q.exec(sql)) {
            qWarning("%s", qPrintable(sql));
            return out;
        }
        while (q.next()) {
            DbRow r;
            for (int i = 0; i < q.record().count(); ++i)
                r.insert(q.record().fieldName(i), q.value(i).toString());
            out.append(r);
        }
        return out;
    }
    DbRow contractRow() {
        return rows(QStringLiteral("SELECT * FROM contracts WHERE id = %1").arg(contractId)).value(0);
    }
    QList<DbRow> applications() {
        return rows(QStringLiteral("SELECT * FROM refund_applications WHERE contract_id = %1 ORDER BY id")
                        .arg(contractId));
    }
    QList<DbRow> refunds() {
        return rows(
            QStringLiteral("SELECT * FROM refunds WHERE contract_id = %1 ORDER BY id").arg(contractId));
    }
    void sql(const QString& statement) {
        QSqlQuery q(server.office().database());
        if (!q.exec(statement)) qWarning("%s", qPrintable(statement));
    }
    // The head office's admin command on the same database.
    int admin(const QStringList& args) {
        return admin::run(QStringList{"kaden-server", "--db", server.dbPath(), "--site", "velmaron"} + args);
    }

    FaultServer faults;
    qint64 contractId = 0;
};

// Every expected field of a stored row, all differences reported at once.
inline QString differences(const DbRow& row, const QList<QPair<QString, QString>>& expected) {
    QStringList out;
    for (const auto& [name, value] : expected)
        if (row.value(name) != value)
            out << QStringLiteral("%1: stored \"%2\", expected \"%3\"").arg(name, row.value(name), value);
    return out.join(QStringLiteral("; "));
}

} // namespace kaden::test
