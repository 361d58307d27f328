#include "Contracts.h"

#include "Records.h"
#include "SearchText.h"

#include <QDateTime>

namespace contracts {

namespace {
QString marks(int n) {
    QStringList m;
    for (int i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}
} // namespace

qint64 insert(const Store& store, const QString& site, qint64 memberId, QMap<QString, QString> values,
              const QDate& processed) {
    values.insert(QStringLiteral("tnenw"), QString::number(processed.year()));
    values.insert(QStringLiteral("ttuki"), QString::number(processed.month()));
    values.insert(QStringLiteral("tniti"), QString::number(processed.day()));
    values.remove(QStringLiteral("idnow"));

    QStringList cols{"site", "member_id", "y", "m", "d", "created"};
    QVariantList binds{site,
                       memberId,
                       values.value("snenw").toInt(),
                       values.value("stuki").toInt(),
                       values.value("sniti").toInt(),
                       QDateTime::currentSecsSinceEpoch()};
    for (const QString& f : records::contractFields()) {
        if (f == QLatin1String("idnow")) continue;
        cols << f;
        binds << values.value(f);
    }
    for (const QString& f : records::searchableContractFields()) {
        cols << QStringLiteral("n_") + f;
        binds << searchtext::forField(f, values.value(f));
    }
    QSqlQuery q = store.exec(
        QStringLiteral("INSERT INTO contracts (%1) VALUES (%2)").arg(cols.join(", "), marks(cols.size())),
        binds);
    return q.lastInsertId().toLongLong();
}

qint64 insertRefund(const Store& store, const QString& site, qint64 memberId, qint64 contractId,
                    QMap<QString, QString> values) {
    values.insert(QStringLiteral("haidnow"), QString::number(contractId));
    QStringList cols{"site", "member_id", "contract_id", "y", "m", "created"};
    QVariantList binds{site,
                       memberId,
                       contractId,
                       values.value("hayobim").toInt(),
                       values.value("hayobin").toInt(),
                       QDateTime::currentSecsSinceEpoch()};
    for (const QString& f : records::refundFields()) {
        cols << f;
        binds << values.value(f);
    }
    QSqlQuery q = store.exec(
        QStringLiteral("INSERT INTO refunds (%1) VALUES (%2)").arg(cols.join(", "), marks(cols.size())),
        binds);
    const qint64 id = q.lastInsertId().toLongLong();
    store.exec(QStringLiteral("UPDATE refunds SET hayobil = ? WHERE id = ?"), {QString::number(id), id});
    return id;
}

} // namespace contracts
