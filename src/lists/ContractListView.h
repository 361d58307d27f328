#pragma once
#include "PagedListView.h"

namespace kaden {

class ContractListScreen;

// The two views of the contract list: the search form and the list page.
class ContractListView : public PagedListView {
    Q_OBJECT
public:
    ContractListView(ContractListScreen* model, QWidget* parent);
};

} // namespace kaden
