#pragma once
#include "util/Export.h"
#include <QList>
#include <QString>

namespace kaden {

enum class FieldKind { text, password, list, check, area, button, label };

// One control of a form. A screen describes its form as a table of these;
// one binder applies the table to the widgets (validators, lengths, colours,
// input method, tab order = table order) and keeps them in step with the
// model's Fields by name. The widget's objectName is the field name.
struct KADEN_EXPORT FieldSpec {
    QString name;
    FieldKind kind = FieldKind::text;
    QString label;
    QString allowed;            // allowed characters as a character-class body ("0-9a-z"); "" any
    int maxLength = 0;          // 0: no limit
    // Texts: the most digits the text holds, whatever else it may hold (a
    // price with its thousands separators); 0: no limit of its own.
    int maxDigits = 0;
    quint32 background = 0xFFFFFF;
    bool imeOff = false;        // input method switched off while focused
    int visibleRows = 0;        // lists: rows shown when open
    QString placeholder = {};
    bool readOnly = false;      // texts: shown, not typed; never reached with Tab
    // Buttons: the key that presses it from anywhere in the form ("F9" for
    // the primary button, "Esc" for the cancel button), shown on the button.
    QString key = {};
    // Texts and lists: Enter acts here (looks up, computes, searches, logs
    // in) and the focus stays. Every other one-line text and list of any
    // form moves on to the next field of the tab order with Enter; a
    // multi-line field keeps its Enter for a new line.
    bool ownEnter = false;
    int chars = 0;              // texts: characters the field is sized for (0: its length rule or its text)
    QString spoken = {};        // what a screen reader says when the label alone is not enough ("申込日 年")
    // Buttons: still pressed while the form is sending (a close that works
    // at any time); every other control of the form then takes nothing.
    bool whileSending = false;
};

using FormTable = QList<FieldSpec>;

} // namespace kaden
