#pragma once
#include <QHash>
#include <QString>

namespace kaden {

// The client's own settings: one file (kaden/client.ini in the home folder)
// over built-in defaults, then command-line overrides. Nothing else in the
// code carries these values as literals.
class ClientSettings {
public:
    ClientSettings(); // the defaults
    // Reads an ini file over the current values; a missing file changes nothing.
    void load(const QString& iniFile);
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
    QStringList keys() const { return m_values.keys(); }

private:
    QHash<QString, QString> m_values;
};

} // namespace kaden
