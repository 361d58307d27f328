/*
 * Starts the server program: admin::run gets the command line, and its result is the exit code.
 */
#include "Admin.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kaden-server"));
    return admin::run(QCoreApplication::arguments());
}
