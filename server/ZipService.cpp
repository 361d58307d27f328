// ../../zip/zip8.php: address of a 7-digit postal code, as `kekka`.
#include "ZipService.h"

#include "CommandContext.h"
#include "Router.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlError>

namespace zipdata {

namespace {
// Tries dir/json, then dir/package/json, then dir itself, and takes the first that holds data
// files. An empty result means none did.
QString jsonFolder(const QString& dir) {
    for (const QString& sub : {QStringLiteral("json"), QStringLiteral("package/json"), QString()}) {
        const QDir d(QDir(dir).filePath(sub));
        // The pattern wants exactly three characters before .json, so 100.json counts but a
        // package.json does not.
        if (!d.entryList({QStringLiteral("???.json")}, QDir::Files).isEmpty()) return d.path();
    }
    return {};
}
} // namespace

qint64 importFrom(const Store& store, const QString& dir, QString* error) {
    const QString folder = jsonFolder(dir);
    if (folder.isEmpty()) {
        if (error) *error = QStringLiteral("no postal-code files under %1").arg(dir);
        return -1;
    }
    try {
        return store.writeTransaction([&]() -> qint64 {
            // The table must be emptied first: the insert below does nothing on a conflict, so a
            // code already present would keep its old address.
            store.exec(QStringLiteral("DELETE FROM postal_codes"));
            QSqlQuery insert(store.database());
            insert.prepare(
                QStringLiteral("INSERT INTO postal_codes (code, address) VALUES (?, ?) ON CONFLICT DO NOTHING"));
            // A code may have an underscore in front; the capture leaves it out, so "_1000001" is
            // stored as 1000001.
            static const QRegularExpression codeShape(QStringLiteral("^_?([0-9]{7})$"));
            const QStringList files =
                QDir(folder).entryList({QStringLiteral("???.json")}, QDir::Files, QDir::Name);
            // A code shared by several towns can only name its city for sure.
            QHash<QString, QString> firstAddress;
            QHash<QString, QString> sharedCity;
            for (const QString& name : files) {
                QFile f(QDir(folder).filePath(name));
                if (!f.open(QIODevice::ReadOnly))
                    throw StoreError{QStringLiteral("cannot read %1").arg(f.fileName())};
                QByteArray text = f.readAll();
                // Each file is a JSONP call: callback([...]);
                const qsizetype open = text.indexOf('(');
                const qsizetype close = text.lastIndexOf(')');
                // Cutting at the first opening and the last closing parenthesis keeps any
                // parentheses inside the addresses. A file with no such pair is parsed as it is.
                if (open >= 0 && close > open) text = text.mid(open + 1, close - open - 1);
                QJsonParseError perr;
                const QJsonDocument doc = QJsonDocument::fromJson(text, &perr);
                // One unreadable file ends the whole import through the catch below, while a
                // single row without a proper code is merely skipped.
                if (!doc.isArray()) throw StoreError{QStringLiteral("%1: %2").arg(name, perr.errorString())};
                for (const QJsonValue& row : doc.array()) {
                    const QJsonArray a = row.toArray();
                    const auto m = codeShape.match(a.at(0).toString());
                    if (!m.hasMatch()) continue;
                    const QString code = m.captured(1);
                    const QString city = a.at(1).toString() + a.at(2).toString();
                    const QString address = city + a.at(3).toString() + a.at(4).toString();
                    const auto first = firstAddress.constFind(code);
                    if (first != firstAddress.cend()) {
                        // Only the first row of a code is inserted. A repeat with the same address
                        // changes nothing; one with another town marks the code to be cut down to
                        // prefecture and city.
                        if (*first != address) sharedCity.insert(code, city);
                        continue;
                    }
                    firstAddress.insert(code, address);
                    insert.addBindValue(code);
                    insert.addBindValue(address);
                    if (!insert.exec()) throw StoreError{insert.lastError().text()};
                }
            }
            // This waits until every file has been read, since a later row can still show that a
            // code is shared.
            for (auto it = sharedCity.cbegin(); it != sharedCity.cend(); ++it)
                store.exec(QStringLiteral("UPDATE postal_codes SET address = ? WHERE code = ?"),
                           {it.value(), it.key()});
            return store.scalar(QStringLiteral("SELECT COUNT(*) FROM postal_codes")).toLongLong();
        });
    } catch (const StoreError& e) {
        if (error) *error = e.message;
        return -1;
    }
}

// An empty result is what zipLookup takes to mean that the code has no address.
QString lookup(const Store& store, const QString& sevenDigits) {
    return store.scalar(QStringLiteral("SELECT address FROM postal_codes WHERE code = ?"), {sevenDigits})
        .toString();
}

} // namespace zipdata

ReplyText zipLookup(const Store& store, const FormFields& fields) {
    if (fields.value(QStringLiteral("command")) != QLatin1String("address"))
        throw Refusal{reasons::unknownCommand};
    static const QRegularExpression seven(QStringLiteral("^[0-9]{7}$"));
    // Spaces around the code are forgiven, but nothing inside it: 1000001 passes, while 100-0001
    // or full-width digits are refused.
    QString code = fields.value(QStringLiteral("ubangou")).trimmed();
    if (!seven.match(code).hasMatch()) throw Refusal{QStringLiteral("七桁の数字を入れてください")};
    const QString address = zipdata::lookup(store, code);
    if (address.isEmpty()) throw Refusal{QStringLiteral("該当する住所がありません")};
    ReplyText r;
    r.add(QStringLiteral("kekka"), address);
    return r;
}
