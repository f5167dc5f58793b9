#pragma once

#include <QDate>
#include <QString>
#include <functional>

class TdmMonitor;
struct ConfigInstalacao;
namespace net {
class FtpClient;
}

// The report tasks (usage statistics, activity-log upload, daily overview) and the FTP channel
// they and the backup send through. TdmMonitor's report operations call into these.
namespace relatorios {

// --- the FTP channel ---

// The monitor's own FTP settings ([FTP] of TolvarenaMon.ini), as conectarFTP reads them.
struct ContaFtp {
    QString pasta;
    QString usuario;
    QString host;
    QString senha;
    qint32 porta = 0;
    bool passivo = false;
    QString tls; // always, when offered, never; empty means when offered
};
ContaFtp contaFtp(const TdmMonitor& monitor);

// Folder, user, host, password, and a port above 0, tested in this order.
bool ftpConfiguracaoCompleta(const ContaFtp& conta);

// Closes the connection `ftp` holds, opens one and changes into the folder, which it returns:
// with APermitirConfiguracao and a complete `conta`, that account's server and folder; else the
// maker's server of `instalacao`, passive, into APastaPadrao. Raises on any failure.
QString conectarFTP(net::FtpClient& ftp, const ContaFtp& conta, const ConfigInstalacao& instalacao,
                    const QString& APastaPadrao, bool APermitirConfiguracao);

// APastaLocal/ANomeArquivo stored under the bare name into the current folder of `ftp`,
// replacing a remote file of that name. Raises on any failure.
void enviarArquivoFTP(net::FtpClient& ftp, const QString& APastaLocal, const QString& ANomeArquivo);

// Into APastaLocal/enviados, replacing an older copy there; a failure leaves the file in place.
void moverParaEnviados(const QString& APastaLocal, const QString& ANomeArquivo);

// --- the tasks ---

void enviarEstatisticaUso(TdmMonitor& monitor);
void enviarLog(TdmMonitor& monitor);
void enviarVisaoGeral(TdmMonitor& monitor, qint32 ATipo, const QDate& AData);

// Packs every XML document of APasta into AArquivo, uploads it when gSubir is on (a
// configurable upload with APermitirConfiguracao; alerting with AAlertaEnvio when it fails,
// running ADepoisDoEnvio when it went through) and deletes the documents.
void enviarDocumentosXml(TdmMonitor& monitor, const QString& APasta, const QString& AArquivo,
                         const QString& APastaRemota, bool APermitirConfiguracao,
                         const QString& ADescricaoCompactar, const QString& ADescricaoEnvio,
                         const std::function<void()>& AAlertaEnvio,
                         const std::function<void()>& ADepoisDoEnvio = {});

} // namespace relatorios
