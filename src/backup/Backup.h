#pragma once

#include "platform/Error.h"
#include "settings/uMonitor.h"

#include <QString>

// The backup of the ERP's databases: the dump of one database and the run that backs up every
// one of them (TdmMonitor::gerarDumpBanco and TdmMonitor::executarBackupTolvarena call these).
namespace backup {

// TdmMonitor::gerarDumpBanco, for the database monitor.conBackup points at.
bool gerarDumpBanco(TdmMonitor& monitor, const QString& AArquivoDump, bool AIncluirDatabase,
                    const QString& AOpcoesExtras, const TdmMonitor::CopiaDoDump& ACopia);
// The same with a log line that cannot be written kept in `falhasDoLog`: the alert of a failed
// dump still goes out, and the dump that succeeded still counts.
bool gerarDumpBanco(TdmMonitor& monitor, platform::DeferredErrors& falhasDoLog,
                    const QString& AArquivoDump, bool AIncluirDatabase,
                    const QString& AOpcoesExtras, const TdmMonitor::CopiaDoDump& ACopia);

// TdmMonitor::executarBackupTolvarena.
void executarBackupTolvarena(TdmMonitor& monitor, qint32 ATipo, const QString& APasta,
                             bool AAvisaConcluido);

} // namespace backup
