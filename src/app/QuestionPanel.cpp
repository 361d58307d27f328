#include "QuestionPanel.h"

#include "FormBuilders.h"

namespace kaden {

QuestionPanel::QuestionPanel(const QString& instanceName, App* app, Screen* form, const QString& yes,
                             const QString& no)
    : StateScreen(instanceName, app, form) {
    using namespace form;
    m_table = {label(QStringLiteral("situmon")), label(QStringLiteral("syousai")),
               button(QStringLiteral("yesbutton"), yes), button(QStringLiteral("nobutton"), no)};
    connect(&fields, &Fields::pressed, this, [this](const QString& name, int) { onPressed(name); });
    // Enter on a focused answer button gives that answer.
    connect(&fields, &Fields::entered, this, &QuestionPanel::onPressed);
}

void QuestionPanel::ask(const QString& text, const QString& detail) {
    fields.set(QStringLiteral("situmon"), text);
    fields.set(QStringLiteral("syousai"), detail);
    fields.setVisible(QStringLiteral("syousai"), !detail.isEmpty());
    open();
    enter(State::asking);
    fields.focus(QStringLiteral("yesbutton"));
}

void QuestionPanel::withdraw() {
    if (asking()) finish({Outcome::Kind::cancelled});
}

void QuestionPanel::onPressed(const QString& name) {
    if (!asking()) return;
    const bool yes = name == QLatin1String("yesbutton");
    if (!yes && name != QLatin1String("nobutton")) return;
    // The form is free again before it hears the answer, so that it may
    // act on it at once (send, restore).
    finish({yes ? Outcome::Kind::chosen : Outcome::Kind::cancelled});
    Q_EMIT answered(yes);
}

} // namespace kaden
