#pragma once
#include "util/Export.h"
#include "PagedListView.h"

namespace kaden {

class CustomerSearchScreen;

// The customer search over the registration form: four searches, then the
// customer rows.
class KADEN_EXPORT CustomerSearchView : public PagedListView {
    Q_OBJECT
public:
    CustomerSearchView(CustomerSearchScreen* model, QWidget* parent);
};

} // namespace kaden
