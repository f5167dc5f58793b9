/*
 * Sends yesterday's system log of each accepted ERP database to the FTP server as a ZIP. For each
 * one it connects, takes the client handle the monitor then holds, finds the log file by handle
 * and date, packs it, uploads it and removes the original. Database names are only a filter and a
 * label in messages; the handle decides which file is sent. Standard exceptions while packing or
 * sending are handled per database, so the loop goes on to the next.
 */
#include "compactacao/ArquivoZip.h"
#include "db/BancosErp.h"
#include "db/uDM.h"
#include "log/LogSistema.h"
#include "mail/Alertas.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "reports/Relatorios.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

#include <QDebug>
#include <QFile>

namespace {

// Only these four spellings of the first nine letters count here; the other tasks take the
// prefix in any letter case.
bool ehBancoDoLog(const QString& nome) {
    static const QStringList aceitos{QStringLiteral("TolVarena"), QStringLiteral("Tolvarena"),
                                     QStringLiteral("tolVarena"), QStringLiteral("tolvarena")};
    // A longer name passes on its start: "TolvarenaFilial" gives "Tolvarena" and is accepted,
    // while "TOLVARENA" is refused.
    return aceitos.contains(nome.left(9));
}

void logDoBanco(TdmMonitor& monitor, const QString& ABanco, const QString& APasta,
                const QDate& AOntem) {
    const qint32 handle = monitor.gHandle;
    // The handle forms part of the log's name and the archive's, so without a positive one there
    // is no file to look for.
    if (handle < 1) {
        monitor.logSistemaMonitor(handle, QStringLiteral("LogSistema"),
                                  QStringLiteral("Coleta LogSistema, Banco: ") + ABanco,
                                  QStringLiteral("Erro"),
                                  QStringLiteral("Handle do Cliente esta 0"));
        return;
    }
    const QString h = QString::number(handle);
    const QString dia = TdmUtils::soNumericos(TdmUtils::dateToString(AOntem));
    const QString log = logsistema::nomeArquivo(handle, AOntem);
    // A day without a log is normal: no entry, no alert.
    if (!QFile::exists(log)) {
        return;
    }
    // Handle 12 gives H12D, the day's digits and LOG.zip, holding one entry named Log12, the same
    // digits and .txt.
    const QString arquivo =
        QStringLiteral("H") + h + QStringLiteral("D") + dia + QStringLiteral("LOG.zip");
    try {
        monitor.logSistemaMonitor(handle, QStringLiteral("Log"),
                                  QStringLiteral("Tentativa de Envio do Log do Sistema ") + h +
                                      dia + QStringLiteral(".txt para FTP"),
                                  {}, {});
        const QString compactar = QStringLiteral("Compactar");
        const QString descricao = QStringLiteral("Compactar os Logs");
        try {
            compactacao::criarZip(
                platform::joinPath(APasta, arquivo),
                {{log, QStringLiteral("Log") + h + dia + QStringLiteral(".txt")}});
            monitor.logSistemaMonitor(handle, compactar, descricao, QStringLiteral("Realizado"),
                                      {});
        } catch (const std::exception& e) {
            // The upload below still sends whatever archive of that name exists.
            monitor.logSistemaMonitor(handle, compactar, descricao, QStringLiteral("Erro"),
                                      platform::mensagemDe(e));
        }
        // With gSubir off the archive stays in APasta and the log is kept.
        if (monitor.gSubir) {
            monitor.conectarFTP(QStringLiteral("/web/monitor/logsistema"), false);
            monitor.enviarArquivoFTP(APasta, arquivo);
            monitor.moverParaEnviados(APasta, arquivo);
            // Removal comes last: an exception while connecting or sending jumps to the handler
            // below with the log still on disk.
            QFile::remove(log);
        }
    } catch (const std::exception& e) {
        // The alert names the file and the log keeps no line of it: the reason goes to the
        // program's own output at least.
        qWarning().noquote() << "Envio do Log do Sistema" << log << platform::mensagemDe(e);
        monitor.enviarAlerta(alertas::logSistemaFtp(handle, AOntem));
    }
}

} // namespace

namespace relatorios {

void enviarLog(TdmMonitor& monitor) {
    monitor.dm().abrirConexaoPrincipal();
    const QString pasta = platform::backupDir();
    for (const QString& banco : db::listarBancos(monitor.dm().FDConnection)) {
        if (!ehBancoDoLog(banco)) {
            platform::clock().sleep(500);
            continue;
        }
        // Must succeed before logDoBanco, which reads gHandle; after a failed connection that
        // could still be the previous database's.
        if (monitor.conectarBancoDados(banco)) {
            logDoBanco(monitor, banco, pasta, platform::clock().today().addDays(-1));
        }
        // An accepted database is followed by 1.5 seconds of pause in all, even when connecting
        // failed; a skipped one by half a second.
        platform::clock().sleep(1000);
        platform::clock().sleep(500);
    }
}

} // namespace relatorios
