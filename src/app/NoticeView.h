#pragma once
#include "util/Export.h"
#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;

namespace kaden {

class NoticeBox;

// A notice box drawn as an overlay inside the window.
class KADEN_EXPORT NoticeView : public QFrame {
    Q_OBJECT
public:
    NoticeView(NoticeBox* box, QWidget* parent);
    QPushButton* okButton() const { return m_ok; }
    QLabel* textLabel() const { return m_text; }
    void place();
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void update();

    QPointer<NoticeBox> m_box;
    QLabel* m_text;
    QPushButton* m_ok;
    QString m_spoken; // the text last announced
};

} // namespace kaden
