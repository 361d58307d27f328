#pragma once
#include "FormTable.h"
#include "FormView.h"

#include <QPointer>
#include <QWidget>

namespace kaden {

class Screen;
} // namespace kaden
#include "Screen.h"
namespace kaden {

// Base of every screen's view: follows the model's shown flag, fills its
// parent view as an opaque panel, and hosts the views of child screens as
// overlays above itself.
class ScreenView : public QWidget {
    Q_OBJECT
public:
    ScreenView(Screen* model, QWidget* parent);
    Screen* screenModel() const { return m_model; }
    // A binder for this screen's form table, creating its controls here.
    FormBinder* makeForm(const FormTable& table);
    FormBinder* form() const { return m_form; }
    // Places a child screen's view over this one.
    void hostChild(ScreenView* child);
    // Shown children cover their parent completely.
    void fillParent();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    void followShown(bool shown);

    QPointer<Screen> m_model;
    FormBinder* m_form = nullptr;
    QList<QPointer<ScreenView>> m_children;
};

// Heading, subtitle and the common frame used by screens: a title bar with a
// coloured band, so every screen reads the same way.
QWidget* makeTitleBar(const QString& title, QWidget* parent, QWidget** subtitleOut = nullptr);

} // namespace kaden
