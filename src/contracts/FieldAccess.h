#pragma once
#include "util/Export.h"
#include <QHash>
#include <QString>
#include <functional>

// What the contract rules need from a screen: its form fields by name, its
// settings, and a way to tell the user something. Rules take these instead of
// a screen so that one rule serves every screen that uses it.
namespace kaden {

class Fields;

using SettingLookup = std::function<QString(const QString& key)>;
using NoticeSink = std::function<void(const QString& text, quint32 rgb)>;

struct KADEN_EXPORT FieldAccess {
    std::function<QString(const QString& name)> get;
    std::function<void(const QString& name, const QString& value)> set;

    // Over a plain name -> text table (absent names read as "").
    static FieldAccess of(QHash<QString, QString>& fields) {
        return {[&fields](const QString& n) { return fields.value(n); },
                [&fields](const QString& n, const QString& v) { fields.insert(n, v); }};
    }
    // Over a screen's form fields.
    static FieldAccess of(Fields& fields);
};

} // namespace kaden
