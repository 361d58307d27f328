#pragma once
#include "util/Export.h"
#include "app/ScreenView.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace kaden {

class ListRowsView;
class PagedListScreen;
struct RowLook;

// What the views of the contract list and the customer search share: the
// title bar over a stack of the search form and the list page, the list
// page itself (header, rows, footer), and the switch between the two.
// A view builds its form on formPage(), then calls addListPage() and
// finish().
class KADEN_EXPORT PagedListView : public ScreenView {
    Q_OBJECT
public:
    QWidget* formPage() const { return m_formPage; }
    QWidget* listPage() const { return m_listPage; }
    ListRowsView* rows() const { return m_rows; }

protected:
    PagedListView(PagedListScreen* model, const FormTable& table, const QString& title, QWidget* parent);

    QWidget* field(const char* name) const;
    QWidget* titleBar() const { return m_titleBar; }
    QLabel* subtitle() const { return m_subtitle; }
    // "tnenw ～ tnenwb 年": the decade searched, in large type.
    QHBoxLayout* decadeSpan(QWidget* card) const;
    // The searches in their order from `row` on, label, field and button; a
    // widget in `under` goes on a row of its own under its search's field.
    // Returns the next free row.
    int addSearchRows(QGridLayout* grid, int row, const QHash<QString, QWidget*>& under = {}) const;
    // The list page; returns its footer, which holds the back button.
    QHBoxLayout* addListPage(const RowLook& look);
    // Drops the captions left unplaced and follows the model.
    void finish();

private:
    void follow();

    PagedListScreen* m_model;
    QWidget* m_titleBar = nullptr;
    QLabel* m_subtitle = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_formPage = nullptr;
    QWidget* m_listPage = nullptr;
    ListRowsView* m_rows = nullptr;
};

} // namespace kaden
