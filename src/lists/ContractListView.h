#pragma once
#include "app/ScreenView.h"

class QStackedWidget;

namespace kaden {

class ContractListScreen;
class ListRowsView;

// The two views of the contract list: the search form and the list page.
class ContractListView : public ScreenView {
    Q_OBJECT
public:
    ContractListView(ContractListScreen* model, QWidget* parent);

    QWidget* formPage() const { return m_formPage; }
    QWidget* listPage() const { return m_listPage; }
    ListRowsView* rows() const { return m_rows; }

private:
    void follow();

    ContractListScreen* m_model;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_formPage = nullptr;
    QWidget* m_listPage = nullptr;
    ListRowsView* m_rows = nullptr;
};

} // namespace kaden
