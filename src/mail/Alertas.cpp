/*
 * Composes the subject and body of each alert from fixed Portuguese wording and the values passed
 * in. The public functions hand their two texts to one helper, which puts the client handle in
 * front, and return the result by value. Nothing is sent or logged here, so the caller still has
 * to pass the Alerta on for anyone to hear of the failure.
 */
#include "mail/Alertas.h"

#include "log/LogSistema.h"
#include "platform/Paths.h"

namespace alertas {

namespace {

// Handle 12 with the subject text X gives "CLIENTE: 12 ALERTA: X". The space before the text comes
// from here, so callers pass theirs without a leading one.
Alerta alerta(int handle, const QString& assunto, const QString& corpo) {
    const QString inicio = QStringLiteral("CLIENTE: ") + QString::number(handle);
    return {inicio + QStringLiteral(" ALERTA: ") + assunto,
            inicio + QStringLiteral(" ALERTA: ") + corpo};
}

} // namespace

Alerta senhaCriptografada(int handle, const QString& tipoSenha) {
    const QString texto = QStringLiteral("Erro ao Criptografar a Senha de ") + tipoSenha;
    return alerta(handle, texto, texto);
}

Alerta dumpBanco(int handle, const QString& arquivoDump) {
    return alerta(handle, QStringLiteral("erro ao criar o arquivo Dump"),
                  QStringLiteral("Erro ao tentar criar o arquivo Dump") + arquivoDump);
}

// The body shows pastaBackup and arquivo joined as one path; the subject leaves the file out.
Alerta backupFtp(int handle, const QString& pastaBackup, const QString& arquivo) {
    return alerta(handle, QStringLiteral("erro ao enviar Banco de Dados para FTP"),
                  QStringLiteral("Erro ao tentar enviar Banco de Dados (") +
                      platform::joinPath(pastaBackup, arquivo) + QStringLiteral(") para o FTP"));
}

Alerta estatisticaUso(int handle) {
    return alerta(handle, QStringLiteral("erro ao criar a Estatistica de Uso"),
                  QStringLiteral("erro ao criar a Estatistica de Uso "));
}

Alerta estatisticaXml(int handle, const QString& documento) {
    return alerta(handle, QStringLiteral("erro ao criar o arquivo XML"),
                  QStringLiteral("erro ao criar o arquivo XML ") + documento +
                      QStringLiteral(" para o FTP"));
}

Alerta estatisticaXmlFtp(int handle, const QString& documento) {
    return alerta(handle, QStringLiteral("Erro ao enviar XML da Estatistica para FTP"),
                  QStringLiteral("Erro ao tentar enviar XML da Estatistica (") + documento +
                      QStringLiteral(") para o FTP"));
}

Alerta tabdollar(int handle) {
    return alerta(handle, QStringLiteral("erro ao gerar a tabdollar"),
                  QStringLiteral("erro ao criar a tabdollar "));
}

// For the same documento this gives the very texts of estatisticaXml, so only the document name
// tells which of the two failed.
Alerta tabdollarXml(int handle, const QString& documento) {
    return alerta(handle, QStringLiteral("erro ao criar o arquivo XML"),
                  QStringLiteral("erro ao criar o arquivo XML ") + documento +
                      QStringLiteral(" para o FTP"));
}

Alerta tabdollarXmlFtp(int handle, const QString& documento) {
    return alerta(handle, QStringLiteral("Erro ao enviar XML da tabdollar para FTP"),
                  QStringLiteral("Erro ao tentar enviar XML da tabdollar (") + documento +
                      QStringLiteral(") para o FTP"));
}

Alerta indiceArquivosFtp(int handle, const QString& nomeIndice) {
    return alerta(handle, QStringLiteral("Erro ao enviar XML com os Arquivos para FTP"),
                  QStringLiteral("Erro ao tentar enviar XML da com os Arquivos (") + nomeIndice +
                      QStringLiteral(") para o FTP"));
}

Alerta visaoGeralFtp(int handle, const QString& documento) {
    return alerta(handle, QStringLiteral("Erro ao enviar XML da Visao Geral para FTP"),
                  QStringLiteral("Erro ao tentar enviar XML da Visao Geral (") + documento +
                      QStringLiteral(") para o FTP"));
}

// The path is worked out from handle and dia by the rule the log writer uses, so both must be
// those the log was written under; for handle 12 the file name starts with Log12.
Alerta logSistemaFtp(int handle, const QDate& dia) {
    return alerta(handle, QStringLiteral("erro ao enviar Log do Sistema para FTP"),
                  QStringLiteral("Erro ao tentar enviar Log do Sistema (") +
                      logsistema::nomeArquivo(handle, dia) + QStringLiteral(") para o FTP"));
}

// With horas at 36 both texts end in "nas ultimas 36 horas".
Alerta backupAtrasado(int handle, int horas) {
    const QString texto = QStringLiteral("nenhum backup enviado ao FTP nas ultimas %1 horas")
                              .arg(QString::number(horas));
    return alerta(handle, texto, texto);
}

Alerta restauracaoFalhou(int handle, const QString& arquivo, const QString& motivo) {
    // Both values go into one arg call, which fills the places in a single pass: a %2 inside the
    // file name stays as it is, where chained calls would replace it with the reason.
    return alerta(handle, QStringLiteral("o backup %1 não pôde ser restaurado").arg(arquivo),
                  QStringLiteral("o backup %1 não pôde ser restaurado: %2").arg(arquivo, motivo));
}

// The subject says that the test was not made, not that the archive is bad; motivo appears in the
// body alone.
Alerta restauracaoNaoTestada(int handle, const QString& arquivo, const QString& motivo) {
    return alerta(handle,
                  QStringLiteral("o teste de restauração do backup %1 não foi feito").arg(arquivo),
                  QStringLiteral("o teste de restauração do backup %1 não foi feito: %2")
                      .arg(arquivo, motivo));
}

} // namespace alertas
