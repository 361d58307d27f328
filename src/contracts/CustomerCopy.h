#pragma once
#include "util/Export.h"
#include "app/PrintSheet.h"

#include <functional>

namespace kaden {

// The customer's copy of a contract, from its fields as the registration
// and the confirmation screens hold them: certificate number, customer,
// product, maker, model, serial number, price, warranty period and end
// date, fee, and the member store with its phone number.
KADEN_EXPORT PrintSheet customerCopy(const std::function<QString(const QString&)>& field, const QString& store,
                                     const QString& storePhone);

} // namespace kaden
