/*
 * Hands the URL to the desktop's handler and returns its result.
 */
#include "Browser.h"

#include <QDesktopServices>

namespace kaden {

bool DesktopBrowser::open(const QUrl& url) { return QDesktopServices::openUrl(url); }

} // namespace kaden
