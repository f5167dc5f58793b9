#include "net/FtpClient.h"
#include "platform/ArquivoSeguro.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"

#include <QFile>
#include <cstdio>

bool TdmMonitor::ftpConfiguracaoCompleta() const {
    return !gDiretorioFTP.isEmpty() && !gUserNameFTP.isEmpty() && !gHostFTP.isEmpty() &&
           !gSenhaFTP.isEmpty() && gPortaFTP > 0;
}

QString TdmMonitor::conectarFTP(const QString& APastaPadrao, bool APermitirConfiguracao) {
    idftpAtu.disconnect();
    QString pasta;
    if (APermitirConfiguracao && ftpConfiguracaoCompleta()) {
        idftpAtu.setUser(gUserNameFTP);
        idftpAtu.setHost(gHostFTP);
        idftpAtu.setPassword(gSenhaFTP);
        idftpAtu.setPort(gPortaFTP);
        idftpAtu.setPassive(gPassivoFTP);
        idftpAtu.setTls(net::ftpTlsDeTexto(gTlsFTP, platform::monitorSettingsPath() +
                                                        QStringLiteral(" [FTP] TLS")));
        pasta = gDiretorioFTP;
    } else {
        const QString arquivo = platform::installSettingsPath();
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
        idftpAtu.setUser(instalacao.ftpUsuario);
        idftpAtu.setHost(instalacao.ftpHost);
        idftpAtu.setPassword(instalacao.ftpSenha);
        idftpAtu.setPort(instalacao.ftpPorta);
        idftpAtu.setPassive(true);
        idftpAtu.setTls(
            net::ftpTlsDeTexto(instalacao.ftpTls, arquivo + QStringLiteral(" [FTP] TLS")));
        pasta = APastaPadrao;
    }
    idftpAtu.setCaFile(instalacao.ftpCaArquivo);
    // Beside the settings that name the servers: whoever may change those may change this too.
    idftpAtu.setTlsMemoryFile(
        platform::joinPath(platform::rootDir(), QStringLiteral("TolvarenaFtpTls.ini")));
    idftpAtu.connect();
    idftpAtu.changeDir(pasta);
    return pasta;
}

void TdmMonitor::enviarArquivoFTP(const QString& APastaLocal, const QString& ANomeArquivo) {
    idftpAtu.store(platform::joinPath(APastaLocal, ANomeArquivo), ANomeArquivo);
}

void TdmMonitor::moverParaEnviados(const QString& APastaLocal, const QString& ANomeArquivo) {
    const QString enviados = platform::joinPath(APastaLocal, QStringLiteral("enviados"));
    // Each step failing leaves the file where it was; without the folder nothing else can work.
    if (!platform::criarPastaPrivada(enviados)) {
        return;
    }
    // rename replaces an older copy in one step, and a link planted under that name is itself
    // replaced, never followed.
    const QString destino = platform::joinPath(enviados, ANomeArquivo);
    std::rename(QFile::encodeName(platform::joinPath(APastaLocal, ANomeArquivo)).constData(),
                QFile::encodeName(destino).constData());
}
