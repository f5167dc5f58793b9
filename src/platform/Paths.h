#pragma once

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
