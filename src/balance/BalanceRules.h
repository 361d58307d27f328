#pragma once
#include "util/Export.h"
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

// Rules of the balance screen that do not depend on widgets: the year it
// opens on, its two text lines, the twelve month rows of a balance reply and
// the fields of the balance read and of a month's statement page.
namespace kaden::balance {

using Pairs = QList<QPair<QString, QString>>;

// Year the screen opens on: in January up to the 19th the previous year,
// otherwise the settings' year. Arguments are the settings year, mon, mday.
KADEN_EXPORT QString defaultYear(const QString& year, const QString& mon, const QString& mday);

// Heading line: the year followed by "の残高データ".
KADEN_EXPORT QString heading(const QString& year);
// Second line: empty when the year has data, the no-data text otherwise.
KADEN_EXPORT QString noDataLine(const QString& year, bool hasData);
// The reply's total counts as data only when it is 1.
KADEN_EXPORT bool hasData(const QString& total);

// One month row as shown: amounts grouped by thousands, a missing value empty.
struct MonthRow {
    QString no;     // month number
    QString kaisu;  // bills issued (zseiku n)
    QString zankin; // balance still open (zanda n)
    QString seikyu; // amount billed (zanyobi n)
};
// The twelve rows from the balance reply, read key by key.
KADEN_EXPORT QList<MonthRow> monthRows(const std::function<QString(const QString&)>& mapyomu);

// kobetuzan's fields in order.
KADEN_EXPORT Pairs readFields(const QString& year, const QString& loginId);
// The statement page's query fields in order.
KADEN_EXPORT Pairs statementFields(const QString& year, int month, const QString& ango, const QString& loginId,
                      const QString& memberName);

} // namespace kaden::balance
