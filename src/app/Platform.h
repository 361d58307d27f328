#pragma once
#include "util/Export.h"

#include <QString>
#include <QStringList>

class QWidget;

// The few things that differ between the platforms the client runs on
// (Linux and Windows desktops, Android tablets), each behind one call, so
// that nothing else in the client asks which platform it is on. Opening a
// page in the browser is the Browser interface (net/Browser.h).
namespace kaden::platform {

// The folder kaden/ lives in (address file, cookies, settings, window
// placement): the user's home folder on a desktop (%USERPROFILE% on
// Windows), the application's own files folder on Android.
KADEN_EXPORT QString homeFolder();

// The folders a separately delivered module is looked for in, in order
// (see pluginDirectories()).
KADEN_EXPORT QStringList moduleFolders();

// The file of a module by its name: name.so, name.dll on Windows.
KADEN_EXPORT QString moduleFileName(const QString& module);

// Typing into this control goes without kana-kanji conversion. A desktop
// switches the input method off while the control has the focus; Android
// keeps it, or no on-screen keyboard would come up, and asks it for plain
// Latin letters and digits without predictions instead.
KADEN_EXPORT void inputMethodOff(QWidget* control);

} // namespace kaden::platform
