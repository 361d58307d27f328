#pragma once
#include "util/Export.h"

#include <QStringList>

class QCoreApplication;

namespace kaden {

// Qt's own texts (the file, print and print-preview dialogs, the standard
// buttons) in the client's language, Japanese, whatever the system's is:
// a dialog in another language than the screens around it is a dialog a
// clerk misreads. The catalogue is looked up where Qt keeps it on this
// system, then in translations/ beside the program (a Windows deployment).
// Installed on the application for its whole run; false, and Qt's English
// texts, where no catalogue is found.
KADEN_EXPORT bool installQtTranslations(QCoreApplication* app);
KADEN_EXPORT QStringList qtTranslationFolders();

} // namespace kaden
