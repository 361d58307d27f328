#pragma once
#include "FormTable.h"

// The one set of builders for the rows of a form table. Every screen writes
// its table with these; the rules (allowed characters, length, colour, input
// method, read-only) sit in the row and the binder applies them.
namespace kaden::form {

inline constexpr quint32 kTyped = 0xDFFFFF;  // fields the clerk types
inline constexpr quint32 kFilled = 0xE7FFE6; // fields that lists, the switch or computations fill

inline FieldSpec text(const QString& name, const QString& label, const QString& allowed = {}, int maxLength = 0,
                      quint32 background = 0xFFFFFF, bool imeOff = false) {
    FieldSpec s;
    s.name = name;
    s.label = label;
    s.allowed = allowed;
    s.maxLength = maxLength;
    s.background = background;
    s.imeOff = imeOff;
    return s;
}

// A text the user reads but does not type.
inline FieldSpec shown(const QString& name, const QString& label = {}) {
    FieldSpec s = text(name, label);
    s.readOnly = true;
    return s;
}

inline FieldSpec password(const QString& name, const QString& label, const QString& allowed = {}) {
    FieldSpec s = text(name, label, allowed, 0, 0xFFFFFF, true);
    s.kind = FieldKind::password;
    return s;
}

inline FieldSpec list(const QString& name, const QString& label, int visibleRows) {
    FieldSpec s;
    s.name = name;
    s.kind = FieldKind::list;
    s.label = label;
    s.visibleRows = visibleRows;
    return s;
}

inline FieldSpec button(const QString& name, const QString& label = {}) {
    FieldSpec s;
    s.name = name;
    s.kind = FieldKind::button;
    s.label = label;
    return s;
}

inline FieldSpec label(const QString& name) {
    FieldSpec s;
    s.name = name;
    s.kind = FieldKind::label;
    return s;
}

// The name a screen reader gives the control where its shown label says too
// little on its own (the parts of a date: 「申込日 年」).
inline FieldSpec spokenAs(FieldSpec s, const QString& spoken) {
    s.spoken = spoken;
    return s;
}

// A text sized for a few characters (a period in years, a count).
inline FieldSpec sizedFor(FieldSpec s, int chars) {
    s.chars = chars;
    return s;
}

// One part of a date (year, month or day): as wide as its digits, and named
// for a screen reader with its date.
inline FieldSpec datePart(FieldSpec s, const QString& spoken, int digits) {
    s.spoken = spoken;
    s.chars = digits;
    return s;
}

inline FieldSpec withPlaceholder(FieldSpec s, const QString& placeholder) {
    s.placeholder = placeholder;
    return s;
}

// A form for the keyboard: Enter moves on from every typed text but those
// whose Enter acts (`own`), the primary button is pressed with F9 and the
// cancel button with Esc.
inline FormTable keyboardFirst(FormTable t, std::initializer_list<const char*> own, const char* primary,
                               const char* cancel) {
    for (FieldSpec& s : t) {
        bool acts = false;
        for (const char* o : own)
            acts = acts || s.name == QLatin1String(o);
        if (s.kind == FieldKind::text && !s.readOnly && !acts) s.enterMoves = true;
        if (s.kind == FieldKind::button && s.name == QLatin1String(primary)) s.key = QStringLiteral("F9");
        if (s.kind == FieldKind::button && s.name == QLatin1String(cancel)) s.key = QStringLiteral("Esc");
    }
    return t;
}

} // namespace kaden::form
