#pragma once
#include "util/Export.h"
#include <QHash>
#include <QSet>
#include <QObject>
#include <QStringList>

namespace kaden {

// The form values of a screen model, keyed by field name. Models write with
// set*() (the view follows through changed()); views report what the user did
// through the user*() calls, which the model hears as edited/chosen/left/
// entered/pressed.
class KADEN_EXPORT Fields : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString value(const QString& name) const { return m_values.value(name); }
    void set(const QString& name, const QString& value);
    QString operator[](const QString& name) const { return value(name); }

    QStringList items(const QString& name) const { return m_items.value(name); }
    void setItems(const QString& name, const QStringList& items);
    int index(const QString& name) const { return m_index.value(name, 0); }
    void setIndex(const QString& name, int index);

    bool enabled(const QString& name) const { return !m_disabled.contains(name); }
    void setEnabled(const QString& name, bool on);
    bool visible(const QString& name) const { return !m_hidden.contains(name); }
    void setVisible(const QString& name, bool on);
    // Colour of the text of a field or button, 0 for the default.
    quint32 textColor(const QString& name) const { return m_colors.value(name, 0); }
    void setTextColor(const QString& name, quint32 rgb);
    void focus(const QString& name) { Q_EMIT focusRequested(name); }
    // The entries are on their way to the head office (from an accepted
    // press until the form or its outcome is back): the user's edits and
    // choices are not taken, and the view shows the form as not editable.
    bool sending() const { return m_sending; }
    void setSending(bool on);

    // What the user did, reported by views. While sending, an edit or a
    // choice is dropped, and the view shows the value in force again.
    void userEdit(const QString& name, const QString& value);
    void userChoose(const QString& name, int index);
    void userLeave(const QString& name) { Q_EMIT left(name); }
    void userEnter(const QString& name) { Q_EMIT entered(name); }
    void userPress(const QString& name, int pointerY) { Q_EMIT pressed(name, pointerY); }

Q_SIGNALS:
    void changed(const QString& name);
    void edited(const QString& name);
    void chosen(const QString& name, int index);
    void left(const QString& name);
    void entered(const QString& name);
    void pressed(const QString& name, int pointerY);
    void focusRequested(const QString& name);
    void sendingChanged(bool sending);

private:
    QHash<QString, QString> m_values;
    QHash<QString, QStringList> m_items;
    QHash<QString, int> m_index;
    QHash<QString, quint32> m_colors;
    QSet<QString> m_disabled;
    QSet<QString> m_hidden;
    bool m_sending = false;
};

} // namespace kaden
