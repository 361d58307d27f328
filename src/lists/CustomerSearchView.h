#pragma once
#include "PagedListView.h"

namespace kaden {

class CustomerSearchScreen;

// The customer search over the registration form: four searches, then the
// customer rows.
class CustomerSearchView : public PagedListView {
    Q_OBJECT
public:
    CustomerSearchView(CustomerSearchScreen* model, QWidget* parent);
};

} // namespace kaden
