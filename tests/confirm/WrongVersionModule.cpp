// A confirmation module of our own kind built for another version of the
// host interface. The host must refuse it from its metadata alone: if any
// of its code runs, the mark below is set in the environment.
#include "app/ModuleHost.h"

#include <QObject>

namespace {

const bool ranMark = [] {
    qputenv("KADEN_WRONG_VERSION_MODULE_RAN", "1");
    return true;
}();

} // namespace

class WrongVersionModule : public QObject, public kaden::ConfirmationModuleInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KADEN_MODULE_IID FILE "wrongversion.json")
    Q_INTERFACES(kaden::ConfirmationModuleInterface)
public:
    void start(kaden::ModuleHost*) override { qputenv("KADEN_WRONG_VERSION_MODULE_RAN", "1"); }
    void stop() override {}
    QWidget* view() const override { return nullptr; }
    kaden::Screen* shell() const override { return nullptr; }
};

#include "WrongVersionModule.moc"
