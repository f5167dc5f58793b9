#include "db/BancosErp.h"
#include "db/uDM.h"
#include "mail/Alertas.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "reports/ArquivosRelatorio.h"
#include "reports/FtpClient.h"
#include "reports/VisaoGeral.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

#include <QFile>

void TdmMonitor::sendVisaoGeraltoFTP(qint32 ATipo, const QDate& AData) {
    dm().abrirConexaoPrincipal();
    const QString pasta = relatorios::criarPastaRelatorios();
    for (const QString& banco : db::listarBancos(dm().FDConnection)) {
        if (db::ehBancoErp(banco)) {
            // A database whose identity could not be read is left alone: its figures would go
            // out under the previous database's handle and replace that installation's overview.
            if (conectarBancoDados(banco)) {
                visaoGeralDoBanco(banco, pasta, ATipo, AData);
            }
            platform::clock().sleep(1000);
        }
        platform::clock().sleep(500);
    }
}

void TdmMonitor::visaoGeralDoBanco(const QString& ABanco, const QString& APasta, qint32 ATipo,
                                   const QDate& AData) {
    const QString xml = QStringLiteral("XML");
    if (gHandle < 1) {
        logSistemaMonitor(gHandle, xml, QStringLiteral("Coleta Visao Geral, Banco: ") + ABanco,
                          QStringLiteral("Erro"), QStringLiteral("Handle do Cliente esta 0"));
        return;
    }
    const QString coleta = QStringLiteral("Inicio Coleta de informacoes para Visao Geral (") +
                           platform::dateText(AData) + QLatin1Char(')');
    logSistemaMonitor(gHandle, xml, coleta, {}, {});

    const QString base = QStringLiteral("H") + QString::number(gHandle) + QStringLiteral("D") +
                         TdmUtils::soNumericos(TdmUtils::dateToString(AData));
    const QString documento = base + QStringLiteral("VIS.xml");
    visaogeral::gravarDocumento(conBackup, ATipo, AData, gHandle,
                                platform::joinPath(APasta, documento),
                                [&](const visaogeral::Secao& secao) {
                                    logSistemaMonitor(gHandle, xml, coleta, secao.rotulo, {});
                                });

    const QString indice =
        QStringLiteral("EMP") + QString::number(gHandle) + QStringLiteral(".xml");
    enviarDocumentosXml(
        APasta, base + QStringLiteral("VIS.zip"),
        QStringLiteral("/web/monitor/mobilegerencial/xmlimportacao"), true,
        QStringLiteral("Compactar os XML da Visao Geral"),
        QStringLiteral("Envio do XML da Visao Geral para FTP"),
        [&] {
            enviarAlerta(alertas::visaoGeralFtp(gHandle, platform::joinPath(APasta, documento)));
        },
        [&] {
            // The overview went through and stays sent whatever happens to its index.
            try {
                enviarIndiceVisaoGeral(APasta, documento, indice);
            } catch (const std::exception& e) {
                logSistemaMonitor(gHandle, xml,
                                  QStringLiteral("Envio do XML com Arquivos para FTP"),
                                  QStringLiteral("Erro"), platform::mensagemDe(e));
                enviarAlerta(alertas::indiceArquivosFtp(gHandle, indice));
            }
        });
}

void TdmMonitor::enviarIndiceVisaoGeral(const QString& APasta, const QString& ADocumento,
                                        const QString& ANomeIndice) {
    const QString enviados = platform::joinPath(APasta, QStringLiteral("enviados"));
    const QString indice = platform::joinPath(enviados, ANomeIndice);
    if (QFile::exists(indice)) {
        visaogeral::acrescentarAoIndice(indice, ADocumento);
    } else {
        // The server's copy, from the folder the overview went to. Only a server that has no
        // index lets the program start a new one: an index started because a transfer broke off
        // would replace the server's whole list with one entry.
        bool baixado = false;
        try {
            idftpAtu.retrieve(ANomeIndice, indice);
            baixado = true;
        } catch (const net::FtpError& e) {
            if (!e.remoteFileMissing()) {
                throw;
            }
        }
        bool estendido = false;
        if (baixado) {
            try {
                visaogeral::acrescentarAoIndice(indice, ADocumento);
                estendido = true;
            } catch (const std::exception&) {
                // A copy that cannot be read as an index gives way to a new one.
            }
        }
        if (!estendido) {
            visaogeral::criarIndice(indice, ADocumento);
        }
    }
    if (!ftpConfiguracaoCompleta()) {
        idftpAtu.changeDir(QStringLiteral("/web/monitor/mobilegerencial/xmldisponiveis"));
    }
    enviarArquivoFTP(enviados, ANomeIndice);
}
