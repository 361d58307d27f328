#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One request as the server received it, kept for test assertions.
struct ReceivedRequest {
    QString path;
    QString script;
    QString command;
    QList<QPair<QString, QString>> fields;
    QByteArray rawBody;
};
