#include "db/BancosErp.h"
#include "db/uDM.h"
#include "mail/Alertas.h"
#include "net/FtpClient.h"
#include "platform/ArquivoSeguro.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "reports/ArquivosRelatorio.h"
#include "reports/Relatorios.h"
#include "reports/VisaoGeral.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// `contaPropria`: the upload went to the monitor's own FTP server (its settings are complete).
void enviarIndiceVisaoGeral(net::FtpClient& ftp, bool contaPropria, const QString& APasta,
                            const QString& ADocumento, const QString& ANomeIndice) {
    const QString disponiveis = QStringLiteral("/web/monitor/mobilegerencial/xmldisponiveis");
    const QString enviados = platform::joinPath(APasta, QStringLiteral("enviados"));
    const QString indice = platform::joinPath(enviados, ANomeIndice);
    const QFileInfo local(indice);
    if (local.exists() || local.isSymLink()) {
        visaogeral::acrescentarAoIndice(indice, ADocumento);
    } else {
        // The server's copy: first from the folder the overview went to, where the maker's side
        // may place one, then, with the maker's server, from the folder the index is sent to.
        // Only a server that has none lets the program start a new index: one started because a
        // copy could not be fetched or read would replace the server's whole list with one
        // entry.
        QStringList pastas{ftp.currentDir()};
        if (!contaPropria) {
            pastas << disponiveis;
        }
        const QString baixado =
            platform::joinPath(enviados, platform::nomeImprevisivel(QStringLiteral(".tolvtmp-"),
                                                                    QStringLiteral(".xml")));
        const auto apagarBaixado = qScopeGuard([&baixado] { QFile::remove(baixado); });
        QString achado;
        for (const QString& pasta : pastas) {
            if (pasta != ftp.currentDir()) {
                ftp.changeDir(pasta);
            }
            try {
                ftp.retrieve(ANomeIndice, baixado, visaogeral::kTamanhoMaximoIndice);
                achado = pasta;
                break;
            } catch (const net::FtpError& e) {
                if (!e.remoteFileMissing()) {
                    throw;
                }
            }
        }
        if (!achado.isEmpty()) {
            try {
                visaogeral::acrescentarAoIndice(baixado, ADocumento);
            } catch (const platform::Error& e) {
                throw platform::Error(
                    QStringLiteral("O arquivo %1 do servidor FTP nao e um indice (pasta %2): %3")
                        .arg(ANomeIndice, achado, e.mensagem()));
            }
            if (std::rename(QFile::encodeName(baixado).constData(),
                            QFile::encodeName(indice).constData()) != 0) {
                throw platform::Error(
                    QStringLiteral("Erro ao gravar o arquivo %1: %2")
                        .arg(indice, QString::fromLocal8Bit(std::strerror(errno))));
            }
        } else {
            visaogeral::criarIndice(indice, ADocumento);
        }
    }
    if (!contaPropria && ftp.currentDir() != disponiveis) {
        ftp.changeDir(disponiveis);
    }
    relatorios::enviarArquivoFTP(ftp, enviados, ANomeIndice);
}

void visaoGeralDoBanco(TdmMonitor& monitor, const QString& ABanco, const QString& APasta,
                       qint32 ATipo, const QDate& AData) {
    const QString xml = QStringLiteral("XML");
    const qint32 handle = monitor.gHandle;
    if (handle < 1) {
        monitor.logSistemaMonitor(
            handle, xml, QStringLiteral("Coleta Visao Geral, Banco: ") + ABanco,
            QStringLiteral("Erro"), QStringLiteral("Handle do Cliente esta 0"));
        return;
    }
    const QString coleta = QStringLiteral("Inicio Coleta de informacoes para Visao Geral (") +
                           platform::dateText(AData) + QLatin1Char(')');
    monitor.logSistemaMonitor(handle, xml, coleta, {}, {});

    const QString base = QStringLiteral("H") + QString::number(handle) + QStringLiteral("D") +
                         TdmUtils::soNumericos(TdmUtils::dateToString(AData));
    const QString documento = base + QStringLiteral("VIS.xml");
    try {
        visaogeral::gravarDocumento(
            monitor.conBackup, ATipo, AData, handle, platform::joinPath(APasta, documento),
            [&](const visaogeral::Secao& secao) {
                monitor.logSistemaMonitor(handle, xml, coleta, secao.rotulo, {});
            });
    } catch (const platform::Error& e) {
        // The error ends the task; whoever reads it must know which database to look at.
        throw platform::Error(e.mensagem() + QStringLiteral(" (Banco: ") + ABanco +
                              QLatin1Char(')'));
    }

    const QString indice = QStringLiteral("EMP") + QString::number(handle) + QStringLiteral(".xml");
    relatorios::enviarDocumentosXml(
        monitor, APasta, base + QStringLiteral("VIS.zip"),
        QStringLiteral("/web/monitor/mobilegerencial/xmlimportacao"), true,
        QStringLiteral("Compactar os XML da Visao Geral"),
        QStringLiteral("Envio do XML da Visao Geral para FTP"),
        [&] {
            monitor.enviarAlerta(
                alertas::visaoGeralFtp(handle, platform::joinPath(APasta, documento)));
        },
        [&] {
            // The overview went through and stays sent whatever happens to its index.
            try {
                enviarIndiceVisaoGeral(monitor.idftpAtu, monitor.ftpConfiguracaoCompleta(), APasta,
                                       documento, indice);
            } catch (const std::exception& e) {
                monitor.logSistemaMonitor(handle, xml,
                                          QStringLiteral("Envio do XML com Arquivos para FTP"),
                                          QStringLiteral("Erro"), platform::mensagemDe(e));
                monitor.enviarAlerta(alertas::indiceArquivosFtp(handle, indice));
            }
        });
}

} // namespace

namespace relatorios {

void enviarVisaoGeral(TdmMonitor& monitor, qint32 ATipo, const QDate& AData) {
    monitor.dm().abrirConexaoPrincipal();
    const QString pasta = criarPastaRelatorios();
    for (const QString& banco : db::listarBancos(monitor.dm().FDConnection)) {
        if (db::ehBancoErp(banco)) {
            // A database whose identity could not be read is left alone: its figures would go
            // out under the previous database's handle and replace that installation's overview.
            if (monitor.conectarBancoDados(banco)) {
                visaoGeralDoBanco(monitor, banco, pasta, ATipo, AData);
            }
            platform::clock().sleep(1000);
        }
        platform::clock().sleep(500);
    }
}

} // namespace relatorios
