#pragma once
#include "FormTable.h"
#include "FormView.h"
#include "Screen.h"
#include "util/Export.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace kaden {

// Base of every screen's view: follows the model's shown flag, fills its
// parent view as an opaque panel, and hosts the views of child screens as
// overlays above itself. The view of a catalogued child is built the first
// time that child opens, not before; a hosted view's form labels that its
// layout did not place are dropped as it is hosted.
class KADEN_EXPORT ScreenView : public QWidget {
    Q_OBJECT
public:
    ScreenView(Screen* model, QWidget* parent);
    Screen* screenModel() const { return m_model; }
    // A binder for this screen's form table, creating its controls here; or
    // only those of `createNow`, the view creating the others (with
    // form()->create) when it builds the part that holds them.
    FormBinder* makeForm(const FormTable& table);
    FormBinder* makeForm(const FormTable& table, const FormTable& createNow);
    FormBinder* form() const { return m_form; }
    // Places a child screen's view over this one.
    void hostChild(ScreenView* child);
    // Builds a child screen's view with `make` and hosts it the first time
    // the child is shown (at once when it already is).
    void hostWhenShown(Screen* child, std::function<ScreenView*()> make);
    // The hosted view of a child screen, null until it first opened.
    ScreenView* childView(const QString& instanceName) const;
    // Shown children cover their parent completely.
    void fillParent();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // A key of a button of the form (FieldSpec::key) presses it, when the
    // button is there to be pressed; a shown child (a question) takes its keys
    // first, and what it leaves presses nothing under it.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void followShown(bool shown);
    // Opaque to the painting too where its background is: what lies under
    // a shown view (the parent's form) is then not painted at all.
    void followBackground();
    // Builds the catalogued view of a child screen when it first opens.
    void hostWhenShown(Screen* child);

    QPointer<Screen> m_model;
    FormBinder* m_form = nullptr;
    QList<QPointer<ScreenView>> m_children;
};

// Heading, subtitle and the common frame used by screens: a title bar with a
// coloured band, so every screen reads the same way.
KADEN_EXPORT QWidget* makeTitleBar(const QString& title, QWidget* parent, QWidget** subtitleOut = nullptr);

} // namespace kaden
