/*
 * Opens the FTP session for an upload, sends files through it and files away what was sent. The
 * server is either the one in the monitor's own settings or the one in the installation settings,
 * chosen as a whole and never mixed. Connecting comes first because it also enters the remote
 * folder that later uploads rely on. Moving a sent file is best effort and reports nothing back.
 */
#include "instalacao/Instalacao.h"
#include "net/FtpClient.h"
#include "platform/ArquivoSeguro.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "reports/Relatorios.h"
#include "settings/uMonitor.h"

#include <QFile>
#include <cstdio>

namespace relatorios {

ContaFtp contaFtp(const TdmMonitor& monitor) {
    // Values are matched to ContaFtp by position, so a change to the order of its fields must be
    // made here too; swapped strings would still compile.
    return {monitor.gDiretorioFTP, monitor.gUserNameFTP, monitor.gHostFTP, monitor.gSenhaFTP,
            monitor.gPortaFTP,     monitor.gPassivoFTP,  monitor.gTlsFTP};
}

// Passive mode and TLS do not count towards completeness. With everything filled in but port 0,
// conectarFTP falls back to the installation's server.
bool ftpConfiguracaoCompleta(const ContaFtp& conta) {
    return !conta.pasta.isEmpty() && !conta.usuario.isEmpty() && !conta.host.isEmpty() &&
           !conta.senha.isEmpty() && conta.porta > 0;
}

QString conectarFTP(net::FtpClient& ftp, const ContaFtp& conta, const ConfigInstalacao& instalacao,
                    const QString& APastaPadrao, bool APermitirConfiguracao) {
    // The client is reused between uploads, so the earlier session ends before its settings
    // change.
    ftp.disconnect();
    QString pasta;
    if (APermitirConfiguracao && ftpConfiguracaoCompleta(conta)) {
        ftp.setUser(conta.usuario);
        ftp.setHost(conta.host);
        ftp.setPassword(conta.senha);
        ftp.setPort(conta.porta);
        ftp.setPassive(conta.passivo);
        ftp.setTls(net::ftpTlsDeTexto(conta.tls, platform::monitorSettingsPath() +
                                                     QStringLiteral(" [FTP] TLS")));
        pasta = conta.pasta;
    } else {
        const QString arquivo = platform::installSettingsPath();
        // Throws on the first empty value, in the order HOST, USUARIO, SENHA, before any
        // connection is tried.
        const auto exigir = [&arquivo](const QString& valor, const char* chave) {
            if (valor.isEmpty()) {
                throw platform::Error(
                    QStringLiteral("Servidor FTP do fabricante sem %1 em %2 [FTP].")
                        .arg(QString::fromLatin1(chave), arquivo));
            }
        };
        exigir(instalacao.ftpHost, "HOST");
        exigir(instalacao.ftpUsuario, "USUARIO");
        exigir(instalacao.ftpSenha, "SENHA");
        ftp.setUser(instalacao.ftpUsuario);
        ftp.setHost(instalacao.ftpHost);
        ftp.setPassword(instalacao.ftpSenha);
        ftp.setPort(instalacao.ftpPorta);
        ftp.setPassive(true);
        ftp.setTls(net::ftpTlsDeTexto(instalacao.ftpTls, arquivo + QStringLiteral(" [FTP] TLS")));
        pasta = APastaPadrao;
    }
    // Set for both servers: even the monitor's own account uses the CA file of the installation.
    // All settings must be in place before connect.
    ftp.setCaFile(instalacao.ftpCaArquivo);
    // Beside the settings that name the servers: whoever may change those may change this too.
    ftp.setTlsMemoryFile(
        platform::joinPath(platform::rootDir(), QStringLiteral("TolvarenaFtpTls.ini")));
    ftp.connect();
    ftp.changeDir(pasta);
    return pasta;
}

void enviarArquivoFTP(net::FtpClient& ftp, const QString& APastaLocal,
                      const QString& ANomeArquivo) {
    // The remote name is bare, so the file lands in the session's current folder, the one
    // conectarFTP entered.
    ftp.store(platform::joinPath(APastaLocal, ANomeArquivo), ANomeArquivo);
}

void moverParaEnviados(const QString& APastaLocal, const QString& ANomeArquivo) {
    const QString enviados = platform::joinPath(APastaLocal, QStringLiteral("enviados"));
    // Each step failing leaves the file where it was; without the folder nothing else can work.
    if (!platform::criarPastaPrivada(enviados)) {
        return;
    }
    // rename replaces an older copy in one step, and a link planted under that name is itself
    // replaced, never followed.
    const QString destino = platform::joinPath(enviados, ANomeArquivo);
    // The result is ignored: a failed rename leaves the sent file in APastaLocal.
    std::rename(QFile::encodeName(platform::joinPath(APastaLocal, ANomeArquivo)).constData(),
                QFile::encodeName(destino).constData());
}

} // namespace relatorios
