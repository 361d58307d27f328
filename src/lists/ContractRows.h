#pragma once
#include "util/Export.h"
#include "app/ListRow.h"
#include "app/ListRowsView.h"

namespace kaden {

// The contract row of the contract list, and the customer row of the
// customer search: what they show and do, and how they look.
KADEN_EXPORT const RowKind& contractRow();
KADEN_EXPORT const RowKind& customerRow();
KADEN_EXPORT RowLook contractRowLook();
KADEN_EXPORT RowLook customerRowLook();

} // namespace kaden
