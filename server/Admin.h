#pragma once

#include <QStringList>

// The kaden-server command line: serve, or run one admin step on a database and exit.
//   kaden-server --port PORT --db FILE [--seed-demo] [--host ADDRESS]
//   kaden-server --db FILE --site SITE --set KEY=VALUE [--set KEY=VALUE ...]
//   ... (see usage())
namespace admin {
int run(const QStringList& arguments);
}
