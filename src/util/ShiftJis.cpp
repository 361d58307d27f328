#include "ShiftJis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace kaden {

std::optional<QString> readShiftJisFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    QStringDecoder dec("Shift_JIS", QStringConverter::Flag::Stateless);
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    QString text = dec.decode(bytes);
    return text;
}

bool writeShiftJisFile(const QString& path, const QString& text) {
    QString s = text;
    // Unicode forms that CP932 writes with other code points.
    s.replace(QChar(0x301C), QChar(0xFF5E)); // 〜 -> ～
    s.replace(QChar(0x2212), QChar(0xFF0D)); // − -> －
    s.replace(QChar(0x2016), QChar(0x2225)); // ‖ -> ∥
    s.replace(QChar(0x2014), QChar(0x2015)); // — -> ―
    s.replace(QChar(0x00A5), QChar(0xFFE5)); // ¥ -> ￥
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QStringEncoder enc("Shift_JIS", QStringConverter::Flag::Stateless);
    if (!enc.isValid())
        return false;
    const QByteArray bytes = enc.encode(s);
    if (enc.hasError())
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(bytes);
    return f.commit();
}

} // namespace kaden
