#pragma once
#include "app/FormTable.h"

// Short builders of the controls in the form tables of the contract screens.
namespace kaden::controls {

inline constexpr quint32 kTyped = 0xDFFFFF;  // fields the clerk types
inline constexpr quint32 kFilled = 0xE7FFE6; // fields that lists, the switch or computations fill

inline FieldSpec text(const char* name, const char* label, const char* allowed = "", int maxLength = 0,
                      quint32 background = 0xFFFFFF, bool imeOff = false) {
    FieldSpec s;
    s.name = QLatin1String(name);
    s.label = QString::fromUtf8(label);
    s.allowed = QLatin1String(allowed);
    s.maxLength = maxLength;
    s.background = background;
    s.imeOff = imeOff;
    return s;
}

inline FieldSpec list(const char* name, const char* label, int rows) {
    FieldSpec s;
    s.name = QLatin1String(name);
    s.kind = FieldKind::list;
    s.label = QString::fromUtf8(label);
    s.visibleRows = rows;
    return s;
}

inline FieldSpec button(const char* name, const char* label) {
    FieldSpec s;
    s.name = QLatin1String(name);
    s.kind = FieldKind::button;
    s.label = QString::fromUtf8(label);
    return s;
}

inline FieldSpec label(const char* name) {
    FieldSpec s;
    s.name = QLatin1String(name);
    s.kind = FieldKind::label;
    return s;
}

} // namespace kaden::controls
