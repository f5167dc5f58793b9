#pragma once

#include <QCoreApplication>

// The companion service itself: stays in the foreground, reports itself ready to the supervisor,
// runs the task batch at the scheduled times of the monitor settings and ends with exit code 0
// when told to stop (SIGTERM, or SIGINT from a terminal; a running batch ends first).
namespace companheiro {

int executarServico(QCoreApplication& app);

} // namespace companheiro
