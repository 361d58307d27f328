#pragma once
#include "util/Export.h"
#include <QHash>
#include <QString>

namespace kaden {

// The client's own settings: one file (kaden/client.ini in the home folder)
// over built-in defaults, then command-line overrides. Nothing else in the
// code carries these values as literals.
class KADEN_EXPORT ClientSettings {
public:
    ClientSettings(); // the defaults
    // Reads an ini file over the current values; a missing file changes
    // nothing. Only the first 64 KB are read; lines that are not
    // "key=value" are skipped.
    void load(const QString& iniFile);
    // The same for the text of such a file.
    void parse(const QByteArray& text, bool cut = false);
    void set(const QString& key, const QString& value) { m_values.insert(key, value); }
    QString value(const QString& key) const { return m_values.value(key); }
    int intValue(const QString& key) const { return m_values.value(key).toInt(); }

    QString defaultServer() const { return value(QStringLiteral("defaultServer")); }
    QString accessCode() const { return value(QStringLiteral("accessCode")); }
    QString helpHost() const { return value(QStringLiteral("helpHost")); }
    QString mapHost() const { return value(QStringLiteral("mapHost")); }
    QString downloadHost() const { return value(QStringLiteral("downloadHost")); }
    QString noticeMailTo() const { return value(QStringLiteral("noticeMailTo")); }
    QString noticeMailFrom() const { return value(QStringLiteral("noticeMailFrom")); }
    QString platformTag() const { return value(QStringLiteral("platformTag")); }
    int requestTimeoutMs() const { return intValue(QStringLiteral("requestTimeoutMs")); }
    // A PEM file of certificates trusted for HTTPS servers besides the system's ("" none).
    QString caFile() const { return value(QStringLiteral("caFile")); }
    // A reply larger than this is a failed request.
    static constexpr qint64 kDefaultMaxReplyBytes = 4 * 1024 * 1024;
    qint64 maxReplyBytes() const {
        bool ok = false;
        const qint64 v = value(QStringLiteral("maxReplyBytes")).toLongLong(&ok);
        return ok && v > 0 ? v : kDefaultMaxReplyBytes;
    }
    QStringList keys() const { return m_values.keys(); }

private:
    QHash<QString, QString> m_values;
};

} // namespace kaden
