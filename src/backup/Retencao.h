#pragma once

#include "platform/Error.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TdmMonitor;

// How long local archives are kept ([BACKUP] MANTER_DIAS of TolvMonitor.ini).
namespace retencao {

// The archives of handle AHandle older than ADias days before AAgora, oldest first: backup
// archives and upload names in APasta, report archives in APastaRelatorios (where the reports
// file them after their upload). An archive's age is the moment in its name, or its file's time
// when the name holds none. The newest archive of the handle in APasta, and of each kind of
// report in APastaRelatorios, is never listed; nor is any file whose name is not one of the
// system's archive names, nor a link, nor anything outside those two folders. ADias 0 keeps
// everything.
QStringList arquivosVencidos(const QString& APasta, const QString& APastaRelatorios, int AHandle,
                             int ADias, const QDateTime& AAgora);

// Deletes what arquivosVencidos lists for APasta, the reports' own folder <root>/backup/enviados
// (whatever the local backup folder is), the monitor's [BACKUP] MANTER_DIAS and the clock's
// now, with one "Retencao" log line per file deleted or not deletable; a line that cannot be
// written goes to `falhasDoLog` and the deleting goes on. Call it only after the handle's backup
// was verified.
void apagarArquivosVencidos(const TdmMonitor& AMonitor, platform::DeferredErrors& falhasDoLog,
                            const QString& APasta, int AHandle);

} // namespace retencao
