#pragma once
#include "Fields.h"
#include "net/Channel.h"

#include <QObject>
#include <QPointer>

namespace kaden {

class App;

// Base of every screen model: instance name, parent screen, application
// object, busy flag `dame`, one request channel, the form fields, and a chain
// of named states. A derived screen declares `enum class State {...};
// Q_ENUM(State)` and moves with enter(State); stateName() reads the name.
class Screen : public QObject {
    Q_OBJECT
public:
    Screen(const QString& instanceName, App* app, Screen* parentScreen,
           LoadFailure onLoadFailure = LoadFailure::Standard);
    ~Screen() override;

    const QString& instanceName() const { return m_name; }
    App* app() const { return m_app; }
    Screen* parentScreen() const { return m_parentScreen; }

    // Ticking: an active screen gets tick() on every step, parent first.
    bool isActive() const { return m_active; }
    void setActive(bool on);
    // Whether its view is visible (a panel can be idle and hidden while its
    // values live on for the next opening).
    bool isShown() const { return m_shown; }
    void setShown(bool on);

    int stateValue() const { return m_state; }
    QString stateName() const;
    // Waiting for the server, here or in a shown child.
    bool waitingForServer() const;

    // Opens the screen: active, shown. Screens with an opening sequence
    // override it (and call the base first).
    virtual void start();
    // Back to idle: inactive, hidden; values stay for the next opening.
    virtual void close();

    void runTick();
    QList<Screen*> childScreens() const { return m_children; }
    Screen* child(const QString& instanceName) const;

    int dame = 0;
    Channel channel;
    Fields fields;

Q_SIGNALS:
    void shownChanged(bool shown);
    void stateChanged();
    // Something the view shows changed beyond the fields.
    void changed();

protected:
    void setStateValue(int value);
    virtual void tick() {}
    // The parent's busy flag, set while this screen is open.
    void setParentBusy(bool on);
    // Only for the application object, which is its own root.
    void adoptApp(App* app);

private:
    QString m_name;
    App* m_app;
    Screen* m_parentScreen;
    QList<Screen*> m_children;
    bool m_active = false;
    bool m_shown = false;
    int m_state = 0;
};

} // namespace kaden
