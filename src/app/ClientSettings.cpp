#include "ClientSettings.h"

#include <QFile>
#include <QSettings>

namespace kaden {

ClientSettings::ClientSettings() {
    m_values = {
        {QStringLiteral("defaultServer"), QStringLiteral("http://127.0.0.1:8080/")},
        // The four-digit code the client sends before any setting is read.
        {QStringLiteral("accessCode"), QStringLiteral("1234")},
        {QStringLiteral("helpHost"), QStringLiteral("http://127.0.0.1:8080/")},
        {QStringLiteral("mapHost"), QStringLiteral("https://www.google.co.jp/")},
        {QStringLiteral("downloadHost"), QStringLiteral("http://127.0.0.1:8080/")},
        {QStringLiteral("noticeMailTo"), QStringLiteral("access-notice@kaden-hosyou.example.jp")},
        {QStringLiteral("noticeMailFrom"), QStringLiteral("member-client@kaden-hosyou.example.jp")},
        {QStringLiteral("platformTag"), QStringLiteral("QtDesk")},
        {QStringLiteral("requestTimeoutMs"), QStringLiteral("20000")},
    };
}

void ClientSettings::load(const QString& iniFile) {
    if (!QFile::exists(iniFile))
        return;
    QSettings ini(iniFile, QSettings::IniFormat);
    for (const QString& key : ini.allKeys())
        m_values.insert(key, ini.value(key).toString());
}

} // namespace kaden
