#include "db/BancosErp.h"
#include "db/uDM.h"
#include "mail/Alertas.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "reports/ArquivoZip.h"
#include "reports/FtpClient.h"
#include "reports/VisaoGeral.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

#include <QDir>
#include <QFile>

namespace {

const QString kPastaImportacao = QStringLiteral("/web/monitor/mobilegerencial/xmlimportacao");
const QString kPastaDisponiveis = QStringLiteral("/web/monitor/mobilegerencial/xmldisponiveis");

QFileInfoList documentosXml(const QString& pasta) {
    return QDir(pasta).entryInfoList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden,
                                     QDir::Name | QDir::IgnoreCase);
}

} // namespace

void TdmMonitor::sendVisaoGeraltoFTP(qint32 ATipo, const QDate& AData) {
    dm().abrirConexaoPrincipal();
    const QString pasta = platform::backupDir();
    if (!QDir().mkpath(pasta)) {
        throw platform::Error(QStringLiteral("Erro ao criar a pasta %1").arg(pasta));
    }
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
    const QString arquivo = base + QStringLiteral("VIS.zip");
    visaogeral::gravarDocumento(conBackup, ATipo, AData, gHandle,
                                platform::joinPath(APasta, documento),
                                [&](const visaogeral::Secao& secao) {
                                    logSistemaMonitor(gHandle, xml, coleta, secao.rotulo, {});
                                });

    const QString compactar = QStringLiteral("Compactar");
    const QString descricaoCompactar = QStringLiteral("Compactar os XML da Visao Geral");
    try {
        QList<compactacao::ItemZip> itens;
        for (const QFileInfo& xmlDaPasta : documentosXml(APasta)) {
            itens << compactacao::ItemZip{xmlDaPasta.filePath(), xmlDaPasta.fileName()};
        }
        compactacao::criarZip(platform::joinPath(APasta, arquivo), itens);
        logSistemaMonitor(gHandle, compactar, descricaoCompactar, QStringLiteral("Realizado"), {});
    } catch (const std::exception& e) {
        // The upload still sends whatever archive of that name exists.
        logSistemaMonitor(gHandle, compactar, descricaoCompactar, QStringLiteral("Erro"),
                          platform::mensagemDe(e));
    }
    if (gSubir) {
        enviarVisaoGeral(APasta, documento, arquivo);
    }
    for (const QFileInfo& xmlDaPasta : documentosXml(APasta)) {
        QFile::remove(xmlDaPasta.filePath());
    }
}

void TdmMonitor::enviarVisaoGeral(const QString& APasta, const QString& ADocumento,
                                  const QString& AArquivo) {
    const QString descricao = QStringLiteral("Envio do XML da Visao Geral para FTP");
    try {
        conectarFTP(kPastaImportacao, true);
        enviarArquivoFTP(APasta, AArquivo);
        moverParaEnviados(APasta, AArquivo);
        logSistemaMonitor(gHandle, QStringLiteral("XML"), descricao, QStringLiteral("Realizado"),
                          {});
        atualizaDataUltimoProcessamento(cUltimaEstatistica);
    } catch (const std::exception& e) {
        logSistemaMonitor(gHandle, QStringLiteral("XML"), descricao, QStringLiteral("Erro"),
                          platform::mensagemDe(e));
        enviarAlerta(alertas::visaoGeralFtp(gHandle, platform::joinPath(APasta, ADocumento)));
        return;
    }
    const QString nomeIndice =
        QStringLiteral("EMP") + QString::number(gHandle) + QStringLiteral(".xml");
    try {
        enviarIndiceVisaoGeral(APasta, ADocumento, nomeIndice);
    } catch (const std::exception& e) {
        logSistemaMonitor(gHandle, QStringLiteral("XML"),
                          QStringLiteral("Envio do XML com Arquivos para FTP"),
                          QStringLiteral("Erro"), platform::mensagemDe(e));
        enviarAlerta(alertas::indiceArquivosFtp(gHandle, nomeIndice));
    }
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
        idftpAtu.changeDir(kPastaDisponiveis);
    }
    enviarArquivoFTP(enviados, ANomeIndice);
}
