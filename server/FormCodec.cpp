#include "FormCodec.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>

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

// "+" has to become a space before the percent decoding, or an encoded plus would be lost too:
// "a%2Bb+c" gives "a+b c". Stateless makes a character cut off at the end count as an error.
static bool decodePart(QByteArray part, QString* out) {
    part.replace('+', ' ');
    const QByteArray bytes = QByteArray::fromPercentEncoding(part);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    *out = decoder.decode(bytes);
    return !decoder.hasError();
}

bool tooManyPairs(const QByteArray& encoded) {
    return encoded.count('&') >= kMaxFormPairs;
}

bool decodeForm(const QByteArray& encoded, FormFields* out) {
    out->pairs.clear();
    if (tooManyPairs(encoded)) return false;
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

void ReplyText::startPair() {
    if (!m_text.isEmpty()) m_text += '&';
}

void ReplyText::appendValue(const QString& value) {
    const qsizetype at = m_text.size();
    m_text += value.toUtf8();
    escapeFrom(at);
}

void ReplyText::addRowUtf8(QByteArrayView key, int row, QByteArrayView value) {
    if (row != m_row) {
        m_row = row;
        m_rowText = QByteArray::number(row);
    }
    // A block of 60 contracts is some 3,000 of these: the pair is copied in one
    // go into room made for it, and the value is looked at once for the two
    // delimiters, which are rare.
    const qsizetype at = m_text.size();
    const bool first = at == 0;
    const qsizetype length = (first ? 0 : 1) + key.size() + m_rowText.size() + 1 + value.size();
    if (m_text.capacity() < at + length) m_text.reserve(qMax(2 * m_text.capacity(), at + length));
    m_text.resize(at + length);
    char* p = m_text.data() + at;
    if (!first) *p++ = '&';
    std::memcpy(p, key.data(), size_t(key.size()));
    p += key.size();
    std::memcpy(p, m_rowText.constData(), size_t(m_rowText.size()));
    p += m_rowText.size();
    *p++ = '=';
    if (value.isEmpty()) return;
    std::memcpy(p, value.data(), size_t(value.size()));
    bool delimiter = false;
    for (const char c : value)
        delimiter |= c == '&' || c == '=';
    if (delimiter) escapeFrom(at + length - value.size());
}

namespace {
// The two delimiters, looked up a byte at a time without a branch.
struct Delimiters {
    bool is[256] = {};
    constexpr Delimiters() {
        is[static_cast<unsigned char>('&')] = true;
        is[static_cast<unsigned char>('=')] = true;
    }
};
constexpr Delimiters kDelimiters;
} // namespace

ReplyText::RowKeys::RowKeys(const QList<QByteArray>& keys) : m_keys(keys) {
    m_slots = QByteArray((keys.size() + 1) * kSlot, '\0');
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QByteArray& k = keys.at(i);
        m_fit = m_fit && k.size() < kSlot;
        m_lengths.append(k.size());
        m_length += k.size();
        if (k.size() >= kSlot) continue;
        m_slots[i * kSlot] = '&';
        std::memcpy(m_slots.data() + i * kSlot + 1, k.constData(), size_t(k.size()));
    }
}

void ReplyText::addRowUtf8(const RowKeys& keys, int row, const QByteArrayView* values) {
    // A block of 60 contracts is 60 of these, some 3,000 pairs: the row's
    // length is summed first and its pairs are written into room made once,
    // keys and row number as pieces of one size, which are copied without a
    // call; the delimiters are looked for as the values are copied, and a row
    // that holds one (rare) is written again pair by pair.
    const qsizetype count = keys.size();
    if (!keys.m_fit) {
        for (qsizetype i = 0; i < count; ++i)
            addRowUtf8(keys.m_keys.at(i), row, values[i]);
        return;
    }
    constexpr qsizetype kSlot = RowKeys::kSlot;
    // The row number and "=", in a piece of one slot.
    char number[kSlot] = {};
    char digits[12];
    int nd = 0;
    for (unsigned r = unsigned(qMax(0, row)); nd == 0 || r > 0; r /= 10)
        digits[nd++] = char('0' + r % 10);
    for (int i = 0; i < nd; ++i)
        number[i] = digits[nd - 1 - i];
    number[nd] = '=';
    const qsizetype numberLength = nd + 1;

    qsizetype length = keys.m_length + count * (1 + numberLength);
    for (qsizetype i = 0; i < count; ++i)
        length += values[i].size();
    const qsizetype at = m_text.size();
    const qsizetype room = at + length + 2 * kSlot; // the last pieces copy past the end
    if (m_text.capacity() < room) m_text.reserve(qMax(2 * m_text.capacity(), room));
    m_text.resize(room);
    char* const begin = m_text.data();
    char* p = begin + at;
    const char* slot = keys.m_slots.constData();
    bool delimiter = false;
    for (qsizetype i = 0; i < count; ++i, slot += kSlot) {
        // The "&" before every pair but the reply's first.
        const qsizetype skip = p == begin ? 1 : 0;
        std::memcpy(p, slot + skip, kSlot);
        p += 1 + keys.m_lengths.at(i) - skip;
        std::memcpy(p, number, kSlot);
        p += numberLength;
        const char* v = values[i].data();
        const qsizetype n = values[i].size();
        for (qsizetype j = 0; j < n; ++j) {
            p[j] = v[j];
            delimiter |= kDelimiters.is[static_cast<unsigned char>(v[j])];
        }
        p += n;
    }
    m_text.resize(p - begin);
    if (!delimiter) return;
    m_text.resize(at);
    for (qsizetype i = 0; i < count; ++i)
        addRowUtf8(keys.m_keys.at(i), row, values[i]);
}

void ReplyText::escapeFrom(qsizetype at) {
    // "&" and "=" are single bytes in UTF-8 and never part of another character.
    const char* begin = m_text.constData() + at;
    const char* end = m_text.constData() + m_text.size();
    // Values without a delimiter leave here, before any replacing.
    if (std::find_if(begin, end, [](char c) { return c == '&' || c == '='; }) == end) return;
    for (qsizetype i = at; i < m_text.size(); ++i) {
        const char c = m_text.at(i);
        if (c == '&' || c == '=') {
            m_text.replace(i, 1, c == '&' ? "\xEF\xBC\x86" : "\xEF\xBC\x9D"); // U+FF06, U+FF1D
            // The replacement is three bytes long; this and the loop's own step move past it.
            i += 2;
        }
    }
}

void ReplyText::add(const QString& key, const QString& value) {
    startPair();
    m_text += key.toUtf8();
    m_text += '=';
    appendValue(value);
}

void ReplyText::add(const QString& key, qint64 value) {
    startPair();
    m_text += key.toUtf8();
    m_text += '=';
    m_text += QByteArray::number(value);
}

void ReplyText::addRow(const QString& key, int row, const QString& value) {
    startPair();
    m_text += key.toUtf8();
    m_text += QByteArray::number(row);
    m_text += '=';
    appendValue(value);
}

// The other text is already escaped, so it is joined as it is.
void ReplyText::append(const ReplyText& other) {
    if (other.m_text.isEmpty()) return;
    startPair();
    m_text += other.m_text;
}
