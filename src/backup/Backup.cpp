/*
 * Forwards two of the monitor's methods to the free functions in namespace backup, passing the
 * monitor itself as first argument.
 */
#include "backup/Backup.h"

#include "settings/uMonitor.h"

bool TdmMonitor::gerarDumpBanco(const QString& AArquivoDump, bool AIncluirDatabase,
                                const QString& AOpcoesExtras, const CopiaDoDump& ACopia) {
    // The qualifier is needed: inside a member, the bare name finds the method itself and hides
    // the namespace's function.
    return backup::gerarDumpBanco(*this, AArquivoDump, AIncluirDatabase, AOpcoesExtras, ACopia);
}

void TdmMonitor::executarBackupTolvarena(qint32 ATipo, const QString& APasta,
                                         bool AAvisaConcluido) {
    backup::executarBackupTolvarena(*this, ATipo, APasta, AAvisaConcluido);
}
