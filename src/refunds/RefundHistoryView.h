#pragma once
#include "app/ScreenView.h"
#include "util/Export.h"

namespace kaden {

class ListRowsView;
class RefundHistoryScreen;
struct RowLook;

// The refund history: the contract in the header, ten claim rows, close and top.
class KADEN_EXPORT RefundHistoryView : public ScreenView {
    Q_OBJECT
public:
    RefundHistoryView(RefundHistoryScreen* model, QWidget* parent);
    ListRowsView* rows() const { return m_rows; }
    static RowLook rowLook();

private:
    ListRowsView* m_rows = nullptr;
};

} // namespace kaden
