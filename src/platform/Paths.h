#pragma once

#include "platform/Result.h"

#include <QString>

// Where the installation keeps its files. The root folder stands for the Windows build's
// "C:\Tolvarena"; every fixed file keeps its name below it. Values are computed on each call,
// so a test can point TOLVARENA_ROOT at a folder of its own.
namespace platform {

QString rootDir();             // $TOLVARENA_ROOT, else /opt/tolvarena
QString erpConfigPath();       // <root>/Config.ini (the ERP's, read only)
QString monitorSettingsPath(); // <root>/TolvarenaMon.ini
QString installSettingsPath(); // <root>/TolvMonitor.ini
QString backupDir();           // <root>/backup
QString programDir();          // the folder of the running program file
QString programFilePath();     // the running program file
QString tempDir();             // $TMPDIR, else /tmp
QString hostName();            // empty when it cannot be obtained

// Joins path parts with the native separator.
QString joinPath(const QString& a, const QString& b);

} // namespace platform

namespace platform {

// This process's private runtime folder, for secrets handed to programs it starts (the dump
// tool's option file): `/run/tolvmonitor/<pid>-<start>` (0700) when run by root, else below
// $XDG_RUNTIME_DIR (or the temporary folder) in `tolvmonitor-<uid>`. Made at the first call,
// after removing the folders of processes that no longer run (the service, the window and the
// restore tool may run at once: a running one's folder stays); removed by
// removerPastaExecucao(), which runs by itself when the process exits normally, and, as a
// leftover of a killed process, by the next one.
Result<QString> pastaExecucao();
void removerPastaExecucao();

} // namespace platform
