#include "settings/Instalacao.h"

#include "platform/IniFile.h"
#include "settings/SenhaArmazenada.h"

namespace {

int porta(const QString& texto, int padrao) {
    bool ok = false;
    const int valor = texto.trimmed().toInt(&ok);
    return ok && valor > 0 && valor < 65536 ? valor : padrao;
}

} // namespace

ConfigInstalacao ConfigInstalacao::ler(const QString& caminho) {
    const auto valor = [&caminho](const char* secao, const char* chave) {
        return platform::ini::readValue(caminho, QString::fromLatin1(secao),
                                        QString::fromLatin1(chave));
    };
    ConfigInstalacao c;
    c.bancoSenha = senha::decodificar(valor("BANCO", "SENHA"));
    c.bancoPorta = porta(valor("BANCO", "PORTA"), c.bancoPorta);
    c.bancoSocket = valor("BANCO", "SOCKET");
    c.ftpHost = valor("FTP", "HOST");
    c.ftpUsuario = valor("FTP", "USUARIO");
    c.ftpSenha = senha::decodificar(valor("FTP", "SENHA"));
    c.ftpPorta = porta(valor("FTP", "PORTA"), c.ftpPorta);
    c.ftpTls = valor("FTP", "TLS");
    c.ftpCaArquivo = valor("FTP", "CAFILE");
    c.emailEndereco = valor("EMAIL", "ENDERECO");
    c.emailSenha = senha::decodificar(valor("EMAIL", "SENHA"));
    c.emailHost = valor("EMAIL", "HOST");
    c.emailSuporte = valor("EMAIL", "SUPORTE");
    c.emailCaArquivo = valor("EMAIL", "CAFILE");
    c.senhaDesenvolvedorHash = valor("DESENVOLVEDOR", "SENHAHASH");
    return c;
}
