#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Form fields as they arrived, in order; a name may occur more than once.
class FormFields {
public:
    QList<QPair<QString, QString>> pairs;

    // First value of the name, "" when absent.
    QString value(const QString& name) const;
    bool has(const QString& name) const;
};

// The most pairs a form may have: the longest request a client sends has
// under a hundred. Counted on the encoded text, before anything is decoded,
// since each pair decoded costs far more than its bytes (a body of empty
// pairs would grow some seventy times over).
inline constexpr qsizetype kMaxFormPairs = 1000;
bool tooManyPairs(const QByteArray& encoded);

// Decodes an application/x-www-form-urlencoded body or query ('+' is a space,
// %XX are UTF-8 bytes). Returns false on bytes that are not UTF-8.
bool decodeForm(const QByteArray& encoded, FormFields* out);

// Reply text "key=value&key=value". Values never carry the two delimiters:
// "&" and "=" are replaced by their full-width forms. The text is built as
// UTF-8 as pairs are added: a list of 60 contracts is some 3,000 pairs.
class ReplyText {
public:
    void add(const QString& key, const QString& value);
    void add(const QString& key, qint64 value);
    // Row i of a list: the key gets the row number appended.
    void addRow(const QString& key, int row, const QString& value);
    // The same with the key and the value already in UTF-8.
    void addRowUtf8(QByteArrayView key, int row, QByteArrayView value);
    // The keys of a list's rows, made ready once for writing whole rows.
    class RowKeys {
    public:
        explicit RowKeys(const QList<QByteArray>& keys);
        qsizetype size() const { return m_keys.size(); }

    private:
        friend class ReplyText;
        QList<QByteArray> m_keys;
        // "&" and the key in a slot of kSlot bytes each, and a slot to spare:
        // a row's pairs are copied in pieces of one size (keys of up to
        // kSlot - 1 bytes; rows of longer ones are written pair by pair).
        static constexpr qsizetype kSlot = 16;
        QByteArray m_slots;
        QList<qsizetype> m_lengths;
        qsizetype m_length = 0; // of all keys
        bool m_fit = true;
    };
    // A whole row at once: a pair per key, the key with the row number
    // appended, values[i] (UTF-8) for keys' key i.
    void addRowUtf8(const RowKeys& keys, int row, const QByteArrayView* values);
    void append(const ReplyText& other);
    bool isEmpty() const { return m_text.isEmpty(); }
    void reserve(qsizetype bytes) { m_text.reserve(bytes); }
    QByteArray toUtf8() const { return m_text; }
    // A reply written before (toUtf8()), to be sent again as it was.
    static ReplyText fromUtf8(const QByteArray& text) {
        ReplyText r;
        r.m_text = text;
        return r;
    }

    static QString escapeValue(QString value);

private:
    void startPair();
    void appendValue(const QString& value);
    void escapeFrom(qsizetype at);
    QByteArray m_text;
    int m_row = -1;        // the row whose number is in m_rowText
    QByteArray m_rowText;
};
