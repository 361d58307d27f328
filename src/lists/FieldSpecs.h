#pragma once
#include "ListRules.h"
#include "app/FormTable.h"

// Short builders for the rows of a form table.
namespace kaden::ctl {

inline FieldSpec text(const QString& name, const QString& label, const QString& allowed = {},
                      int maxLength = 0, quint32 background = 0xFFFFFF, bool imeOff = false) {
    FieldSpec s;
    s.name = name;
    s.label = label;
    s.allowed = allowed;
    s.maxLength = maxLength;
    s.background = background;
    s.imeOff = imeOff;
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

inline FieldSpec button(const QString& name, const QString& label) {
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

// A search field, with its minimum length as the placeholder.
inline FieldSpec searchField(const lists::SearchKind& k) {
    FieldSpec s = text(k.field, k.label);
    s.placeholder = QString::number(k.minLength) + QStringLiteral("文字以上");
    return s;
}

// Each search's field and its button, in the searches' order.
inline void addSearches(FormTable& f, const QList<lists::SearchKind>& kinds) {
    for (const lists::SearchKind& k : kinds)
        f << searchField(k) << button(k.button, QStringLiteral("検索"));
}

} // namespace kaden::ctl
