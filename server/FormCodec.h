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
    void append(const ReplyText& other);
    bool isEmpty() const { return m_text.isEmpty(); }
    void reserve(qsizetype bytes) { m_text.reserve(bytes); }
    QByteArray toUtf8() const { return m_text; }

    static QString escapeValue(QString value);

private:
    void startPair();
    void appendValue(const QString& value);
    void escapeFrom(qsizetype at);
    QByteArray m_text;
    int m_row = -1;        // the row whose number is in m_rowText
    QByteArray m_rowText;
};
