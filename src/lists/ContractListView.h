#pragma once
#include "util/Export.h"
#include "PagedListView.h"

namespace kaden {

class ContractListScreen;

// The two views of the contract list: the search form and the list page.
class KADEN_EXPORT ContractListView : public PagedListView {
    Q_OBJECT
public:
    ContractListView(ContractListScreen* model, QWidget* parent);
};

} // namespace kaden
