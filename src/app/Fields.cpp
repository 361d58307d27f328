/*
 * Holds the state of a form and keeps two write paths apart. Model writes store and emit changed,
 * which the view follows; user reports store and emit edited or chosen instead. While sending is
 * on, only user edits and choices are held back, and model writes still go through.
 */
#include "Fields.h"

namespace kaden {

void Fields::set(const QString& name, const QString& value) {
    auto it = m_values.find(name);
    // A first write of an empty value passes this check, so it is stored and signalled.
    if (it != m_values.end() && *it == value)
        return;
    m_values.insert(name, value);
    Q_EMIT changed(name);
}

void Fields::setItems(const QString& name, const QStringList& items) {
    m_items.insert(name, items);
    // The old index may not fit the new list.
    m_index.insert(name, 0);
    Q_EMIT changed(name);
}

void Fields::setIndex(const QString& name, int index) {
    m_index.insert(name, index);
    Q_EMIT changed(name);
}

void Fields::setEnabled(const QString& name, bool on) {
    if (on == enabled(name))
        return;
    if (on)
        m_disabled.remove(name);
    else
        m_disabled.insert(name);
    Q_EMIT changed(name);
}

void Fields::setVisible(const QString& name, bool on) {
    if (on == visible(name))
        return;
    if (on)
        m_hidden.remove(name);
    else
        m_hidden.insert(name);
    Q_EMIT changed(name);
}

void Fields::setTextColor(const QString& name, quint32 rgb) {
    m_colors.insert(name, rgb);
    Q_EMIT changed(name);
}

void Fields::setSending(bool on) {
    if (on == m_sending) return;
    m_sending = on;
    Q_EMIT sendingChanged(on);
}

void Fields::userEdit(const QString& name, const QString& value) {
    if (m_sending) {
        Q_EMIT changed(name);
        return;
    }
    m_values.insert(name, value);
    Q_EMIT edited(name);
}

void Fields::userChoose(const QString& name, int index) {
    if (m_sending) {
        Q_EMIT changed(name);
        return;
    }
    // Stored before the signal, so a slot on chosen reads the new index.
    m_index.insert(name, index);
    Q_EMIT chosen(name, index);
}

} // namespace kaden
