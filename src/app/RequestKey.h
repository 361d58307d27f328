#pragma once

#include <QString>
#include <QUuid>

namespace kaden {

// The key a store carries (`uketukeid`, the last field before `end`): made
// when the clerk presses the button, sent again unchanged with every resend
// of the same entries until one is known to be stored, so that the head
// office stores them once and can say afterwards whether it did. A head
// office that knows no keys passes over the field.
class RequestKey {
public:
    // The key of this press: the one kept from an earlier press of the same
    // entries, else a new one.
    const QString& take() {
        if (m_key.isEmpty()) m_key = make();
        return m_key;
    }
    // The entries were stored (or let go): the next press is a new store.
    void clear() { m_key.clear(); }
    void set(const QString& key) { m_key = key; }
    const QString& value() const { return m_key; }

    // 128 random bits in hex.
    static QString make() { return QUuid::createUuid().toString(QUuid::Id128); }

    static QString field() { return QStringLiteral("uketukeid"); }

private:
    QString m_key;
};

} // namespace kaden
