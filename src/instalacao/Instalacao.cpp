/*
 * Reads the installation's settings from an INI file into a fresh ConfigInstalacao. Numbers pass
 * through numero, porta or fracao, which check the range and fall back to the default already held
 * by the object; the other values are taken as read, the three passwords after senha::decodificar.
 * A bad number never stops the reading: it leaves an entry in `problemas`, in reading order, for
 * the caller to report.
 */
#include "instalacao/Instalacao.h"

#include "instalacao/SenhaArmazenada.h"
#include "platform/IniFile.h"

namespace {

// A whole number from `minimo` to `maximo`; an empty text gives `padrao` quietly, any other
// text gives it with a problem for the log.
int numero(ConfigInstalacao& c, const QString& texto, int padrao, int minimo, int maximo,
           const QString& descricao, const QString& oQue) {
    // Tested before trimming, so only a truly empty value is quiet; one made of blanks fails to
    // parse below and is recorded as a problem.
    if (texto.isEmpty()) {
        return padrao;
    }
    bool ok = false;
    const int valor = texto.trimmed().toInt(&ok);
    // Both ends are included. For a port, "65535" is kept, while "70000" and "33a" give the
    // default and a problem.
    if (ok && valor >= minimo && valor <= maximo) {
        return valor;
    }
    c.problemas.append({descricao, QStringLiteral("'%1' nao e %2 valido; usado o padrao %3")
                                       .arg(texto, oQue, QString::number(padrao))});
    return padrao;
}

// A positive number up to `maximo`, with a decimal point or comma; otherwise as numero.
double fracao(ConfigInstalacao& c, const QString& texto, double padrao, double maximo,
              const QString& descricao, const QString& oQue) {
    if (texto.isEmpty()) {
        return padrao;
    }
    bool ok = false;
    // "2,5" becomes "2.5" and reads as 2.5. Each comma is replaced, so a grouped "1.000,5" turns
    // into "1.000.5", does not parse and gives the default.
    const double valor =
        QString(texto.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (ok && valor > 0 && valor <= maximo) {
        return valor;
    }
    c.problemas.append({descricao, QStringLiteral("'%1' nao e %2 valido; usado o padrao %3")
                                       .arg(texto, oQue, QString::number(padrao))});
    return padrao;
}

int porta(ConfigInstalacao& c, const QString& texto, int padrao, const QString& descricao) {
    return numero(c, texto, padrao, 1, 65535, descricao, QStringLiteral("um numero de porta"));
}

} // namespace

ConfigInstalacao ConfigInstalacao::ler(const QString& caminho) {
    const auto valor = [&caminho](const char* secao, const char* chave) {
        return platform::ini::readValue(caminho, QString::fromLatin1(secao),
                                        QString::fromLatin1(chave));
    };
    // Created first because its members' initial values serve as the defaults: each number is
    // passed in as `padrao` and then overwritten with the result.
    ConfigInstalacao c;
    c.bancoSenha = senha::decodificar(valor("BANCO", "SENHA"));
    c.bancoPorta = porta(c, valor("BANCO", "PORTA"), c.bancoPorta,
                         QStringLiteral("Ler Porta do Banco de Dados da Instalacao"));
    c.bancoSocket = valor("BANCO", "SOCKET");
    // From one second to 86400, a full day; 0 is out of range and gives the default.
    c.bancoTempoLimiteS = numero(c, valor("BANCO", "TEMPOLIMITE"), c.bancoTempoLimiteS, 1, 86400,
                                 QStringLiteral("Ler Tempo Limite do Banco de Dados"),
                                 QStringLiteral("um tempo em segundos"));
    c.ftpHost = valor("FTP", "HOST");
    c.ftpUsuario = valor("FTP", "USUARIO");
    c.ftpSenha = senha::decodificar(valor("FTP", "SENHA"));
    c.ftpPorta = porta(c, valor("FTP", "PORTA"), c.ftpPorta,
                       QStringLiteral("Ler Porta do FTP da Instalacao"));
    c.ftpTls = valor("FTP", "TLS");
    c.ftpCaArquivo = valor("FTP", "CAFILE");
    c.emailEndereco = valor("EMAIL", "ENDERECO");
    c.emailSenha = senha::decodificar(valor("EMAIL", "SENHA"));
    c.emailHost = valor("EMAIL", "HOST");
    c.emailSuporte = valor("EMAIL", "SUPORTE");
    c.emailCaArquivo = valor("EMAIL", "CAFILE");
    c.senhaDesenvolvedorHash = valor("DESENVOLVEDOR", "SENHAHASH");
    // Here 0 is a valid setting and is passed on as it is, with no problem recorded.
    c.backupManterDias = numero(c, valor("BACKUP", "MANTER_DIAS"), c.backupManterDias, 0, 36500,
                                QStringLiteral("Ler Dias de Guarda dos Backups"),
                                QStringLiteral("um numero de dias"));
    // The upper limit is the 36500 days used above, in hours: 36500 x 24 = 876000.
    c.backupAlertaHoras = numero(c, valor("BACKUP", "ALERTA_HORAS"), c.backupAlertaHoras, 0, 876000,
                                 QStringLiteral("Ler Horas do Alerta de Backup"),
                                 QStringLiteral("um numero de horas"));
    // No 0 for "never": a dump without a bound is what this setting exists to prevent.
    c.backupDumpParadoMin = fracao(c, valor("BACKUP", "DUMP_PARADO_MIN"), c.backupDumpParadoMin,
                                   10080, QStringLiteral("Ler Minutos sem Progresso do Dump"),
                                   QStringLiteral("um numero de minutos"));
    c.backupTesteRestauracaoDias =
        numero(c, valor("BACKUP", "TESTE_RESTAURACAO_DIAS"), c.backupTesteRestauracaoDias, 0, 36500,
               QStringLiteral("Ler Dias entre Testes de Restauracao"),
               QStringLiteral("um numero de dias"));
    return c;
}
