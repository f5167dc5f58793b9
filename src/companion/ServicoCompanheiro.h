#pragma once

#include <QCoreApplication>

// The companion service itself: stays in the foreground, reports itself ready to the supervisor
// and ends with exit code 0 when told to stop (SIGTERM, or SIGINT from a terminal).
namespace companheiro {

int executarServico(QCoreApplication& app);

} // namespace companheiro
