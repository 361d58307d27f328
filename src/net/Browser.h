#pragma once
#include <QUrl>

namespace kaden {

// Opens pages in the system browser. Tests use a recorder instead.
class Browser {
public:
    virtual ~Browser() = default;
    virtual bool open(const QUrl& url) = 0;
};

class DesktopBrowser : public Browser {
public:
    bool open(const QUrl& url) override;
};

} // namespace kaden
