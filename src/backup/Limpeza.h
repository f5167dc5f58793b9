#pragma once

#include "compactacao/ArquivoZip.h"
#include "platform/Error.h"

#include <QList>
#include <QString>

class TdmMonitor;

// What a backup run finds in its folders from earlier runs, and what it does with it before it
// packs anything.
namespace limpeza {

// Removes the temporary files (platform::kPrefixoTemporario) that a run killed half way left in
// APasta: a temporary dump, archive or copy is never a backup. Only regular files are removed,
// never a link or anything else of that name. One "Limpeza" log line per file for AHandle.
void removerTemporarios(const TdmMonitor& AMonitor, platform::DeferredErrors& falhasDoLog,
                        const QString& APasta, int AHandle);

// The earlier runs' dumps of APasta for this run's archive: every .sql file in any letter case,
// hidden ones too, in name order, except AExceto and temporary files, and only regular files
// (a link could name any file of the system, a FIFO would block the run). A dump that does not
// end with the tool's closing line (a dump cut short by a killed run) is not packed: it is set
// aside as "<name>.incompleto" (never replacing anything) with a "Dump" log line for AHandle.
QList<compactacao::ItemZip> dumpsParaCompactar(const TdmMonitor& AMonitor,
                                               platform::DeferredErrors& falhasDoLog,
                                               const QString& APasta, const QString& AExceto,
                                               int AHandle);

} // namespace limpeza
