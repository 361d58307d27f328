#include "FormCodec.h"

#include <QStringDecoder>

QString FormFields::value(const QString& name) const {
    for (const auto& p : pairs)
        if (p.first == name) return p.second;
    return {};
}

bool FormFields::has(const QString& name) const {
    for (const auto& p : pairs)
        if (p.first == name) return true;
    return false;
}

static bool decodePart(QByteArray part, QString* out) {
    part.replace('+', ' ');
    const QByteArray bytes = QByteArray::fromPercentEncoding(part);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    *out = decoder.decode(bytes);
    return !decoder.hasError();
}

bool decodeForm(const QByteArray& encoded, FormFields* out) {
    out->pairs.clear();
    QByteArray text = encoded;
    // A trailing line break is how some clients end a body; it is not part of a value.
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    if (text.isEmpty()) return true;
    for (const QByteArray& piece : text.split('&')) {
        if (piece.isEmpty()) continue;
        const int eq = piece.indexOf('=');
        QString name;
        QString value;
        if (!decodePart(eq < 0 ? piece : piece.left(eq), &name)) return false;
        if (eq >= 0 && !decodePart(piece.mid(eq + 1), &value)) return false;
        out->pairs.append({name, value});
    }
    return true;
}

QString ReplyText::escapeValue(QString value) {
    value.replace(QLatin1Char('&'), QChar(0xFF06));
    value.replace(QLatin1Char('='), QChar(0xFF1D));
    return value;
}

void ReplyText::add(const QString& key, const QString& value) {
    m_pairs.append({key, escapeValue(value)});
}

QByteArray ReplyText::toUtf8() const {
    QByteArray out;
    for (const auto& p : m_pairs) {
        if (!out.isEmpty()) out += '&';
        out += p.first.toUtf8();
        out += '=';
        out += p.second.toUtf8();
    }
    return out;
}
