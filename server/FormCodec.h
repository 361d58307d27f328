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
// "&" and "=" are replaced by their full-width forms.
class ReplyText {
public:
    void add(const QString& key, const QString& value);
    void add(const QString& key, qint64 value) { add(key, QString::number(value)); }
    // Row i of a list: the key gets the row number appended.
    void addRow(const QString& key, int row, const QString& value) { add(key + QString::number(row), value); }
    void append(const ReplyText& other) { m_pairs += other.m_pairs; }
    bool isEmpty() const { return m_pairs.isEmpty(); }
    QByteArray toUtf8() const;

    static QString escapeValue(QString value);

private:
    QList<QPair<QString, QString>> m_pairs;
};
