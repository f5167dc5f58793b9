/*
 * Builds one HTML e-mail and hands it to the SMTP client, showing progress and failures through
 * the utilities module. Both public send methods end in the private enviar, which checks the
 * attachments, then the addresses, adds signature and files, chooses the connection security and
 * transmits. The two differ mainly in what a signature that cannot be read does: it ends the
 * ordinary send with an exception, while the alert send goes on without it and returns the reason.
 * Signature text and picture come from the ERP module, and both are empty when the object was
 * built without one.
 */
#include "mail/uEmail.h"

#include "db/Consulta.h"
#include "db/uDM.h"
#include "instalacao/Instalacao.h"
#include "net/MimeMessage.h"
#include "net/SmtpClient.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/FileInUse.h"
#include "platform/Paths.h"
#include "util/uUtils.h"

#include <QFileInfo>
#include <QRegularExpression>

TdmEmail* dmEmail = nullptr;

namespace {

const QString kAtencao = QStringLiteral("Atenção");
const QString kCrlf = QStringLiteral("\r\n");

// The further attachments: full paths separated by "|", each file once, in list order. Whole
// entries are compared, so a path that ends another path is not mistaken for it; empty entries
// (a "|" at the end, two in a row) name no file.
QStringList listaDeAnexos(const QString& texto) {
    // For example "a.pdf|b.pdf||a.pdf|" gives a.pdf and b.pdf. The comparison is case-sensitive
    // and on the raw text, so two spellings of one path count as two files.
    QStringList arquivos;
    for (const QString& caminho : texto.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (!arquivos.contains(caminho)) {
            arquivos << caminho;
        }
    }
    return arquivos;
}

bool arquivoExiste(const QString& caminho) {
    // A folder does not count as a file here; a link does when its target is a regular file.
    return !caminho.isEmpty() && QFileInfo(caminho).isFile();
}

// The picture's type is "image/" and its extension, as the mail readers of the ERP expect.
QByteArray tipoDaImagem(const QString& caminho) {
    // The extension ends up in a message header, so one with other characters, or none at all,
    // falls back to the general type. "logo.png" gives "image/png"; "logo" gives
    // "application/octet-stream".
    static const QRegularExpression valida(QStringLiteral("^[A-Za-z0-9.+-]+$"));
    const QString extensao = QFileInfo(caminho).suffix();
    return valida.match(extensao).hasMatch() ? "image/" + extensao.toLatin1()
                                             : QByteArray("application/octet-stream");
}

QString corpoHtml(const QString& corpo) {
    QString linha = corpo;
    // Only the CR LF pair becomes a break; a lone line feed stays and shows as a space in HTML.
    linha.replace(kCrlf, QStringLiteral("<br>"));
    // The "sigfile" in the image reference must stay equal to the content id that enviar gives the
    // inline picture.
    return QStringList{QStringLiteral("<html>"),
                       QStringLiteral("<head></head>"),
                       QStringLiteral("<body>"),
                       linha,
                       QStringLiteral("<br><br><img src=\"cid:sigfile\" />"),
                       QStringLiteral("</body>"),
                       QStringLiteral("</html>")}
               .join(kCrlf) +
           kCrlf;
}

} // namespace

TdmEmail::TdmEmail(TdmUtils& utils, TDM* dm) : m_utils(utils), m_dm(dm) {}

bool TdmEmail::arquivoEmUso(const QString& AArquivo) const {
    // A missing file counts as not in use, so waiting for it ends at once.
    return arquivoExiste(AArquivo) && platform::fileInUse(AArquivo);
}

void TdmEmail::esperarLiberar(const QString& arquivo) const {
    // A file released during the third sleep costs three seconds. One that stays busy costs 49,
    // and the method then returns normally: no result tells the caller that the file is still
    // held.
    for (int tentativa = 1; tentativa < 50 && arquivoEmUso(arquivo); ++tentativa) {
        platform::clock().sleep(1000);
    }
}

// Both protocol choices negotiate TLS 1.2 or newer: the library has no SSL 2.0, and nothing
// older than TLS 1.2 is safe. The choice is kept in the signatures for the ERP's callers.
bool TdmEmail::enviarEmail(const QString& AHostEmit, const QString& AUserEmit,
                           const QString& APassEmit, const QString& AEmailEmit,
                           const QString& ANomeEmit, const QString& AAnexoRelatorio,
                           const QString& AEmailDest, const QString& AEmailCCDest,
                           const QString& AAssunto, const QString& ACorpo,
                           qint32 /*AEmailProtEmit*/, qint32 APortaEmit, qint32 ARequerAutentEmit,
                           bool AExibirMensagem, const QString& AAnexoExterno, qint32 ACodUsuario) {
    // The null last argument makes enviar pass on an exception raised while reading the signature,
    // so this method can throw as well as return false.
    return enviar(AHostEmit, AUserEmit, APassEmit, AEmailEmit, ANomeEmit, AAnexoRelatorio,
                  AEmailDest, AEmailCCDest, AAssunto, ACorpo, APortaEmit, ARequerAutentEmit,
                  AExibirMensagem, AAnexoExterno, ACodUsuario, nullptr);
}

bool TdmEmail::enviarAlerta(const QString& AHostEmit, const QString& AUserEmit,
                            const QString& APassEmit, const QString& AEmailEmit,
                            const QString& ANomeEmit, const QString& AAnexoRelatorio,
                            const QString& AEmailDest, const QString& AEmailCCDest,
                            const QString& AAssunto, const QString& ACorpo,
                            qint32 /*AEmailProtEmit*/, qint32 APortaEmit, qint32 ARequerAutentEmit,
                            QString& semAssinatura) {
    // Cleared first, so that text found here after the call can only come from this call's
    // signature failure; the alert code logs on that basis.
    semAssinatura.clear();
    // The false turns off the success message only; a failure is still shown.
    return enviar(AHostEmit, AUserEmit, APassEmit, AEmailEmit, ANomeEmit, AAnexoRelatorio,
                  AEmailDest, AEmailCCDest, AAssunto, ACorpo, APortaEmit, ARequerAutentEmit, false,
                  {}, 0, &semAssinatura);
}

bool TdmEmail::enviar(const QString& AHostEmit, const QString& AUserEmit, const QString& APassEmit,
                      const QString& AEmailEmit, const QString& ANomeEmit,
                      const QString& AAnexoRelatorio, const QString& AEmailDest,
                      const QString& AEmailCCDest, const QString& AAssunto, const QString& ACorpo,
                      qint32 APortaEmit, qint32 ARequerAutentEmit, bool AExibirMensagem,
                      const QString& AAnexoExterno, qint32 ACodUsuario, QString* semAssinatura) {
    m_utils.progressbar(pbInicia, QStringLiteral("Enviando Email..."), QStringLiteral("Copy"), 0, 0,
                        100, 0);
    m_utils.progressbar(pbProgrs, {}, {}, 25, 0, 100);
    // Each false result of enviar leaves through here, so the progress display opened above is
    // closed as well.
    const auto falhar = [this](const QString& mensagem) {
        m_utils.exibeMsg(mensagem, kAtencao, false);
        m_utils.progressbar(pbFim);
        return false;
    };

    if (!AAnexoRelatorio.isEmpty()) {
        // The wait comes before the test: a report that appears within these three seconds is
        // still accepted.
        platform::clock().sleep(3000);
        if (!arquivoExiste(AAnexoRelatorio)) {
            return falhar(QStringLiteral("Não foi gerado o Arquivo a ser enviado."));
        }
    }
    const QStringList anexosExternos = listaDeAnexos(AAnexoExterno);
    // Text made only of separators, such as "|", still costs the wait, but names no file and so
    // cannot fail.
    if (!AAnexoExterno.isEmpty()) {
        platform::clock().sleep(3000);
        for (const QString& caminho : anexosExternos) {
            if (!arquivoExiste(caminho)) {
                return falhar(QStringLiteral("O Arquivo ") + caminho +
                              QStringLiteral(" não foi encontrado."));
            }
        }
    }
    m_utils.progressbar(pbProgrs, {}, {}, 60, 0, 100);

    const QString falhaEnvio = QStringLiteral("Ocorreu um erro ao tentar Enviar o E-Mail.\r");
    net::MimeMessage mensagem;
    // The setters and the parser share one handler, so whichever raises first supplies the reason
    // shown.
    try {
        mensagem.setFrom({ANomeEmit, AEmailEmit});
        mensagem.setReplyTo(AEmailEmit);
        mensagem.setTo(net::parseAddressList(AEmailDest));
        if (!AEmailCCDest.isEmpty()) {
            mensagem.setCc(net::parseAddressList(AEmailCCDest));
        }
        // A blank sender gets its own wording before the general address check runs.
        if (AEmailEmit.trimmed().isEmpty()) {
            throw platform::Error(QStringLiteral("E-mail do remetente não informado."));
        }
        net::checkAddress(AEmailEmit);
    } catch (const platform::Error& e) {
        return falhar(falhaEnvio + QStringLiteral("Motivo: ") + e.mensagem());
    }
    mensagem.setContentType("multipart/related; type=\"text/html\"");
    mensagem.setSubject(AAssunto);
    mensagem.setDate(platform::clock().now());

    QString assinatura;
    QString imagem;
    // Text and picture are read as a pair: if the picture fails after the text was read, the text
    // is dropped too.
    try {
        assinatura = assinaturaTexto(ACodUsuario);
        imagem = assinaturaImagem(ACodUsuario);
    } catch (const std::exception& e) {
        if (semAssinatura == nullptr) {
            // The exception bypasses falhar, so the progress display has to be closed here.
            m_utils.progressbar(pbFim);
            throw;
        }
        *semAssinatura = platform::mensagemDe(e);
        assinatura.clear();
        imagem.clear();
    }
    QString corpo = ACorpo;
    if (!assinatura.isEmpty()) {
        // Joined before the conversion to HTML, so the signature's own line breaks are converted
        // too: "Oi" and "Ana" become "Oi<br><br>Ana".
        corpo += kCrlf + kCrlf + assinatura;
    }
    mensagem.addHtmlPart(corpoHtml(corpo));
    if (arquivoExiste(imagem)) {
        mensagem.addInlineFile(imagem, tipoDaImagem(imagem), "sigfile");
    }

    if (arquivoExiste(AAnexoRelatorio)) {
        esperarLiberar(AAnexoRelatorio);
        mensagem.addAttachment(AAnexoRelatorio);
    }
    // Only the first file found is waited for. With the report's own wait, busy files hold the
    // send for at most 49 + 49 seconds.
    bool esperou = false;
    for (const QString& caminho : anexosExternos) {
        if (!esperou && arquivoExiste(caminho)) {
            esperarLiberar(caminho);
            esperou = true;
        }
        mensagem.addAttachment(caminho);
    }

    net::SmtpSettings cfg;
    cfg.host = AHostEmit;
    // Keeps the low 16 bits: 587 stays 587, and 66123 (65536 + 587) also becomes 587.
    cfg.port = APortaEmit & 0xFFFF;
    // Only the value 1 asks for a login; 0, 2 or a negative number sends without one.
    cfg.authenticate = ARequerAutentEmit == 1;
    cfg.user = AUserEmit;
    cfg.password = APassEmit;
    // A login goes over TLS from the first byte, except on the submission port, which speaks
    // STARTTLS: there it is required. Without a login, STARTTLS is used when the server offers it.
    if (cfg.authenticate) {
        cfg.security = cfg.port == kPortaSubmissao ? net::SmtpSecurity::StartTlsRequired
                                                   : net::SmtpSecurity::ImplicitTls;
    } else {
        cfg.security = net::SmtpSecurity::StartTlsIfOffered;
    }
    cfg.caFile = ConfigInstalacao::ler(platform::installSettingsPath()).emailCaArquivo;
    cfg.connectTo = m_desvios;

    try {
        net::SmtpClient(cfg).send(AEmailEmit, mensagem.recipients(), mensagem);
    } catch (const net::SmtpError& e) {
        QString situacao;
        // The stage chooses just the opening sentence; the client's own reason follows it in every
        // case.
        switch (e.stage()) {
        case net::SmtpStage::Connect:
            situacao = QStringLiteral("Ocorreu um erro ao tentar Conectar com o SMTP.\r");
            break;
        case net::SmtpStage::Authenticate:
            situacao = QStringLiteral("Ocorreu um erro ao tentar Autenticar o Envio.\r");
            break;
        case net::SmtpStage::Send:
            situacao = falhaEnvio;
            break;
        }
        return falhar(situacao + QStringLiteral("Motivo: ") + e.mensagem());
    }
    if (AExibirMensagem) {
        m_utils.exibeMsg(QStringLiteral("E-mail Enviado com Sucesso."), kAtencao, false);
    }
    m_utils.progressbar(pbProgrs, {}, {}, 100, 0, 100);
    m_utils.progressbar(pbFim);
    return true;
}

QString TdmEmail::assinaturaTexto(qint32 ACodUsuario) const {
    if (m_dm == nullptr) {
        return {};
    }
    // The ERP module's value is the default; a user's own signature replaces it only when not
    // empty. A code without a row, or with a null column, keeps the default.
    QString assinatura = m_dm->tabSenhaString(QStringLiteral("ASSINATURA_EMAIL"));
    if (ACodUsuario != 0) {
        QSqlQuery qryAux = db::executar(
            m_dm->FDConnection,
            QStringLiteral("select ASSINATURA_EMAIL from tabsenha where CODIGO = :Cod"),
            {{QStringLiteral(":Cod"), ACodUsuario}});
        const QString doUsuario = qryAux.next() ? qryAux.value(0).toString() : QString();
        if (!doUsuario.isEmpty()) {
            assinatura = doUsuario;
        }
    }
    return assinatura;
}

QString TdmEmail::assinaturaImagem(qint32 ACodUsuario) const {
    if (m_dm == nullptr) {
        return {};
    }
    // Unlike the text, the picture has no fallback: for a code other than 0 only that user's row
    // counts, and an empty result means no picture is attached.
    if (ACodUsuario == 0) {
        return m_dm->tabSenhaString(QStringLiteral("ASSINATURA_EMAIL_IMG"));
    }
    QSqlQuery qryAux = db::executar(
        m_dm->FDConnection,
        QStringLiteral("select ASSINATURA_EMAIL_IMG from tabsenha where CODIGO = :Cod"),
        {{QStringLiteral(":Cod"), ACodUsuario}});
    return qryAux.next() ? qryAux.value(0).toString() : QString();
}
