/*
 * Builds get and set callbacks over a screen's fields, which must outlive them.
 */
#include "FieldAccess.h"

#include "app/Fields.h"

namespace kaden {

FieldAccess FieldAccess::of(Fields& fields) {
    return {[&fields](const QString& n) { return fields.value(n); },
            [&fields](const QString& n, const QString& v) { fields.set(n, v); }};
}

} // namespace kaden
