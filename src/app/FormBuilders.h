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

// A text kept as its builder made it, but filled by the screen, not typed.
inline FieldSpec readOnly(FieldSpec s) {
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

// An amount field holds at most this many digits, whatever separators it shows.
inline FieldSpec amount(FieldSpec s, int digits) {
    s.maxDigits = digits;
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

// A field whose Enter acts on its own (the binder then leaves the focus there).
inline FieldSpec ownEnter(FieldSpec s) {
    s.ownEnter = true;
    return s;
}

// A button that works while the form is on its way too (a close that
// leaves at any time).
inline FieldSpec whileSending(FieldSpec s) {
    s.whileSending = true;
    return s;
}

inline constexpr const char* kPrimaryKey = "F9";
inline constexpr const char* kCancelKey = "Esc";

// The primary button of a form: F9 presses it from any field.
inline FieldSpec primary(FieldSpec s) {
    s.key = QLatin1String(kPrimaryKey);
    return s;
}

// The button that cancels or closes a form: Esc presses it from any field.
inline FieldSpec cancel(FieldSpec s) {
    s.key = QLatin1String(kCancelKey);
    return s;
}

// The same for a table built elsewhere (shared between screens): names its
// primary and cancel buttons; nullptr for none.
inline FormTable withKeys(FormTable t, const char* primaryButton, const char* cancelButton) {
    for (FieldSpec& s : t) {
        if (s.kind != FieldKind::button) continue;
        if (primaryButton && s.name == QLatin1String(primaryButton)) s = primary(s);
        if (cancelButton && s.name == QLatin1String(cancelButton)) s = cancel(s);
    }
    return t;
}

} // namespace kaden::form
