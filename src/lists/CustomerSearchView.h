#pragma once
#include "app/ScreenView.h"

class QStackedWidget;

namespace kaden {

class CustomerSearchScreen;
class ListRowsView;

// The customer search over the registration form: four searches, then the
// customer rows.
class CustomerSearchView : public ScreenView {
    Q_OBJECT
public:
    CustomerSearchView(CustomerSearchScreen* model, QWidget* parent);

    QWidget* formPage() const { return m_formPage; }
    QWidget* listPage() const { return m_listPage; }
    ListRowsView* rows() const { return m_rows; }

private:
    void follow();

    CustomerSearchScreen* m_model;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_formPage = nullptr;
    QWidget* m_listPage = nullptr;
    ListRowsView* m_rows = nullptr;
};

} // namespace kaden
