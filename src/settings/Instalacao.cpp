#include "settings/Instalacao.h"

#include "platform/IniFile.h"
#include "settings/SenhaArmazenada.h"

namespace {

int porta(ConfigInstalacao& c, const QString& texto, int padrao, const QString& descricao) {
    if (texto.isEmpty()) {
        return padrao;
    }
    bool ok = false;
    const int valor = texto.trimmed().toInt(&ok);
    if (ok && valor > 0 && valor < 65536) {
        return valor;
    }
    c.problemas.append({descricao, QStringLiteral("'%1' nao e uma porta valida; usada a porta "
                                                  "padrao %2")
                                       .arg(texto, QString::number(padrao))});
    return padrao;
}

} // namespace

ConfigInstalacao ConfigInstalacao::ler(const QString& caminho) {
    const auto valor = [&caminho](const char* secao, const char* chave) {
        return platform::ini::readValue(caminho, QString::fromLatin1(secao),
                                        QString::fromLatin1(chave));
    };
    ConfigInstalacao c;
    c.bancoSenha = senha::decodificar(valor("BANCO", "SENHA"));
    c.bancoPorta = porta(c, valor("BANCO", "PORTA"), c.bancoPorta,
                         QStringLiteral("Ler Porta do Banco de Dados da Instalacao"));
    c.bancoSocket = valor("BANCO", "SOCKET");
    c.ftpHost = valor("FTP", "HOST");
    c.ftpUsuario = valor("FTP", "USUARIO");
    c.ftpSenha = senha::decodificar(valor("FTP", "SENHA"));
    c.ftpPorta = porta(c, valor("FTP", "PORTA"), c.ftpPorta,
                       QStringLiteral("Ler Porta do FTP da Instalacao"));
    c.emailEndereco = valor("EMAIL", "ENDERECO");
    c.emailSenha = senha::decodificar(valor("EMAIL", "SENHA"));
    c.emailHost = valor("EMAIL", "HOST");
    c.emailSuporte = valor("EMAIL", "SUPORTE");
    c.emailCaArquivo = valor("EMAIL", "CAFILE");
    c.senhaDesenvolvedorHash = valor("DESENVOLVEDOR", "SENHAHASH");
    return c;
}
