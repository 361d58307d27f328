#pragma once
#include "util/Export.h"
#include <QObject>
#include <QString>

namespace kaden {

// One notice box: coloured text with an OK button, placed just above where
// the user clicked, kept within the bounds of its form.
class KADEN_EXPORT NoticeBox : public QObject {
    Q_OBJECT
public:
    enum class Form { click, passOver, loginTime };
    Q_ENUM(Form)
    enum class Phase { hidden, shown, closing };
    Q_ENUM(Phase)

    static constexpr int kShowTicks = 30 * 8;   // a pass-over notice closes by itself after 8 s
    static constexpr int kClosingTicks = 6;     // the closing run
    static constexpr int kRestingY = -1000;     // where it waits, out of sight

    NoticeBox(const QString& instanceName, Form form, QObject* parent = nullptr);

    // Starts the box from the beginning with this text, replacing any notice.
    void show(const QString& text, quint32 rgb, int y);
    void tick();
    // The OK button pressed, or the pointer moved onto it.
    void pressOk();
    void pointerOnOk();

    QString instanceName() const { return m_name; }
    Form form() const { return m_form; }
    void setForm(Form f) { m_form = f; }
    Phase phase() const { return m_phase; }
    bool isVisible() const { return m_phase != Phase::hidden; }
    QString tyuitext() const { return m_text; }
    QStringList lines() const { return m_text.split(QLatin1Char('\r')); }
    quint32 color() const { return m_color; }
    int y() const { return m_y; }
    QString okLabel() const { return QStringLiteral("Ｏ　Ｋ"); }
    // Placement of a requested position for a form.
    static int place(Form form, int requestedY);

Q_SIGNALS:
    void changed();

private:
    void startClosing();

    QString m_name;
    Form m_form;
    Phase m_phase = Phase::hidden;
    QString m_text;
    quint32 m_color = 0x006600;
    int m_y = kRestingY;
    int m_ticks = 0;
};

} // namespace kaden
