#pragma once
#include "util/Export.h"
#include "FormTable.h"

#include <QHash>
#include <QSet>
#include <initializer_list>

class QGridLayout;
#include <QObject>
#include <QPointer>

#include <QLabel>
#include <QWidget>

namespace kaden {

class Fields;

// Where a control goes in a grid: a control with a label has the label at
// `column` and itself from column + 1 over `span` columns; one without a
// label (a button, a message) starts at `column`.
struct GridPlace {
    const char* name;
    int row;
    int column;
    int span = 1;
    Qt::Alignment align = {};
};

// Applies a form table to widgets and keeps them in step with the model's
// Fields by name: validators and lengths, background colours, input method,
// tab order (table order), and the user's edits, choices, focus losses, Enter
// presses and button presses reported back. Works with widgets it creates
// (create/createAll) or with existing ones found by objectName (bindExisting).
class KADEN_EXPORT FormBinder : public QObject {
    Q_OBJECT
public:
    FormBinder(Fields* fields, FormTable table, QObject* parent = nullptr);

    QWidget* create(const QString& name, QWidget* parent);
    void createAll(QWidget* parent);
    void bindExisting(QWidget* root);
    void applyTabOrder();
    // Places controls (and their labels) in a grid, declaratively.
    void place(QGridLayout* grid, std::initializer_list<GridPlace> places) const;
    // Deletes the created labels that the view's layouts did not take: the
    // binder shows a label with its field, and an unplaced one would sit in
    // the corner. Called once the view is laid out.
    void dropUnplacedLabels();

    QWidget* widget(const QString& name) const { return m_widgets.value(name); }
    QLabel* label(const QString& name) const { return m_labels.value(name); }
    const FieldSpec* entry(const QString& name) const;
    const FormTable& table() const { return m_table; }
    Fields* fields() const { return m_fields; }

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Enter in this field moves on to the next one: every typed one-line
    // text and list, but those whose Enter acts (FieldSpec::ownEnter).
    static bool entersMove(const FieldSpec& s);

private:
    void bind(QWidget* w, const FieldSpec& entry);
    void refresh(const QString& name);
    // While the form is sending, its texts are read-only and its lists,
    // checks and buttons disabled (but those marked whileSending), all in
    // the form's frozen look; the focus stays in the form, and comes back
    // to where it was when the form is given back.
    void followSending(bool sending);
    int windowY(QWidget* w) const;
    static void moveOn(QWidget* from);

    Fields* m_fields;
    FormTable m_table;
    QHash<QString, QPointer<QWidget>> m_widgets;
    QHash<QString, QPointer<QLabel>> m_labels;
    QSet<QString> m_frozen; // disabled while sending
    QPointer<QWidget> m_focusAtSend;
    bool m_updating = false;
};

// #RRGGBB of a 24-bit colour.
KADEN_EXPORT QString cssColor(quint32 rgb);

} // namespace kaden
