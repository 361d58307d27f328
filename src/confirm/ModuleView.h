#pragma once
#include <QFrame>

class QLabel;
class QPushButton;

namespace kaden {

class ListRowsView;
class ModuleShell;
class NoticeView;
class ScreenView;

// The module over the main menu: heading, the pending applications with
// their paging controls, the top button, the application detail over the
// list while it is open, and the module's notice box on top of all.
class ModuleView : public QFrame {
    Q_OBJECT
public:
    ModuleView(ModuleShell* shell, QWidget* parent);
    ListRowsView* rows() const { return m_rows; }
    QPushButton* topButton() const { return m_top; }
    NoticeView* gaidView() const { return m_notice; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh();
    ModuleShell* m_shell;
    QWidget* m_inside;
    ScreenView* m_panel;
    ListRowsView* m_rows;
    QLabel* m_count;
    QPushButton* m_top;
    NoticeView* m_notice;
};

} // namespace kaden
