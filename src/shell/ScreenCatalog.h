#pragma once
#include "app/Catalog.h"

namespace kaden::shell {

// Every feature's screens and views, with the parent each one opens from.
KADEN_EXPORT const Catalog& catalog();

} // namespace kaden::shell
