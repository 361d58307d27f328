#pragma once
#include "util/Export.h"
#include <QUrl>

namespace kaden {

// Opens pages in the system browser. Tests use a recorder instead.
class KADEN_EXPORT Browser {
public:
    virtual ~Browser() = default;
    virtual bool open(const QUrl& url) = 0;
};

class KADEN_EXPORT DesktopBrowser : public Browser {
public:
    bool open(const QUrl& url) override;
};

} // namespace kaden
