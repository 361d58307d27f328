#include "ClientSettings.h"

#include "util/LocalFile.h"

namespace kaden {

ClientSettings::ClientSettings() {
    m_values = {
        {QStringLiteral("defaultServer"), QStringLiteral("http://127.0.0.1:8080/")},
        // The four-digit code the client sends before any setting is read.
        {QStringLiteral("accessCode"), QStringLiteral("1234")},
        // helpHost and downloadHost: empty, the server the client is connected to.
        {QStringLiteral("mapHost"), QStringLiteral("https://www.google.co.jp/")},
        {QStringLiteral("noticeMailTo"), QStringLiteral("access-notice@kaden-hosyou.example.jp")},
        {QStringLiteral("noticeMailFrom"), QStringLiteral("member-client@kaden-hosyou.example.jp")},
        {QStringLiteral("platformTag"), QStringLiteral("QtDesk")},
        {QStringLiteral("requestTimeoutMs"), QStringLiteral("20000")},
        // The largest real reply (a block of 60 rows) is tens of KB.
        {QStringLiteral("maxReplyBytes"), QString::number(kDefaultMaxReplyBytes)},
    };
}

void ClientSettings::load(const QString& iniFile) {
    const LocalRead r = readLocalFile(iniFile, kSettingsFileCap);
    if (r.found)
        parse(r.bytes, r.cut);
}

// The ini form as QSettings writes it for plain strings: "[section]" lines
// ("General" adds no prefix), "key=value" lines, ";" and "#" comments, a
// value in double quotes with \" and \\ inside.
void ClientSettings::parse(const QByteArray& text, bool cut) {
    QString section;
    for (const QByteArray& raw : localLines(LocalRead{true, cut, text})) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
                section.clear();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (key.isEmpty() || key.contains(QChar(0)))
            continue;
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
            QString unquoted;
            for (qsizetype i = 1; i < value.size() - 1; ++i) {
                if (value.at(i) == QLatin1Char('\\') && i + 1 < value.size() - 1)
                    ++i;
                unquoted += value.at(i);
            }
            value = unquoted;
        }
        m_values.insert(section.isEmpty() ? key : section + QLatin1Char('/') + key, value);
    }
}

} // namespace kaden
