#include "net/SmtpClient.h"

#include "net/CurlInterno.h"

#include <exception>
#include <memory>

namespace net {

namespace {

// What the session has shown of itself, gathered from libcurl's protocol trace. Commands are
// looked at only by their verb: the login line carries the password and is never kept.
struct Sessao {
    SmtpStage etapa = SmtpStage::Connect;
    bool exigeLogin = false;
    bool loginPedido = false; // an AUTH command went out
    QByteArray ultimaResposta;
    QByteArray ultimoDestinatario;
    QString erroDeLeitura; // the message source's failure, when it aborted the sending
    MessageSource* fonte = nullptr;
};

int rastrear(CURL*, curl_infotype tipo, char* dados, std::size_t tamanho, void* usuario) {
    auto* sessao = static_cast<Sessao*>(usuario);
    if (tipo == CURLINFO_HEADER_IN) {
        const QByteArray linha = semFimDeLinha(dados, tamanho);
        if (!linha.isEmpty()) {
            sessao->ultimaResposta = linha;
        }
    } else if (tipo == CURLINFO_HEADER_OUT) {
        const QByteArray verbo =
            QByteArray(dados, static_cast<qsizetype>(qMin<std::size_t>(tamanho, 9))).toUpper();
        if (verbo.startsWith("AUTH ")) {
            sessao->etapa = SmtpStage::Authenticate;
            sessao->loginPedido = true;
        } else if (verbo.startsWith("MAIL FROM")) {
            sessao->etapa = SmtpStage::Send;
        } else if (verbo.startsWith("RCPT TO:")) {
            sessao->ultimoDestinatario = semFimDeLinha(dados, tamanho).mid(8).trimmed();
        }
    }
    return 0;
}

// libcurl logs in only when the server offers AUTH; without it the message would go out
// unauthenticated and be reported as sent. The envelope is already exchanged when the data is
// asked for, but a message whose data never ends is never delivered.
bool semLoginExigido(const Sessao& sessao) {
    return sessao.exigeLogin && !sessao.loginPedido && sessao.etapa == SmtpStage::Send;
}

std::size_t ler(char* destino, std::size_t tamanho, std::size_t n, void* usuario) {
    auto* sessao = static_cast<Sessao*>(usuario);
    if (semLoginExigido(*sessao)) {
        return CURL_READFUNC_ABORT;
    }
    try {
        return sessao->fonte->read(destino, tamanho * n);
    } catch (const std::exception& e) {
        sessao->erroDeLeitura = platform::mensagemDe(e);
        return CURL_READFUNC_ABORT;
    }
}

QString resumoDoErro(CURLcode codigo, const SmtpSettings& cfg) {
    if (codigo == CURLE_USE_SSL_FAILED) {
        return QStringLiteral("O servidor SMTP %1:%2 não oferece conexão segura (STARTTLS).")
            .arg(cfg.host)
            .arg(cfg.port & 0xFFFF);
    }
    return net::resumoDoErro(codigo, QStringLiteral("SMTP"), cfg.host, cfg.port, cfg.caFile);
}

QString descrever(CURLcode codigo, const char* bufferDeErro, const Sessao& sessao,
                  const SmtpSettings& cfg) {
    if (semLoginExigido(sessao)) {
        return QStringLiteral("O servidor SMTP %1:%2 não oferece autenticação (AUTH); a mensagem "
                              "não foi enviada.")
            .arg(cfg.host, QString::number(cfg.port & 0xFFFF));
    }
    if (codigo == CURLE_ABORTED_BY_CALLBACK && !sessao.erroDeLeitura.isEmpty()) {
        return sessao.erroDeLeitura;
    }
    QString resumo = resumoDoErro(codigo, cfg);
    if (codigo == CURLE_SEND_ERROR && QByteArray(bufferDeErro).startsWith("RCPT")) {
        resumo = QStringLiteral("O servidor recusou o destinatário %1.")
                     .arg(QString::fromUtf8(sessao.ultimoDestinatario));
    }
    return net::descreverErro(codigo, bufferDeErro, sessao.ultimaResposta, resumo);
}

SmtpStage etapaDoErro(CURLcode codigo, const Sessao& sessao) {
    if (codigo == CURLE_LOGIN_DENIED || semLoginExigido(sessao)) {
        return SmtpStage::Authenticate;
    }
    if (codigo == CURLE_ABORTED_BY_CALLBACK && !sessao.erroDeLeitura.isEmpty()) {
        return SmtpStage::Send;
    }
    return sessao.etapa;
}

QByteArray entreSinais(const QString& endereco) {
    return '<' + endereco.toUtf8() + '>';
}

} // namespace

SmtpClient::SmtpClient(SmtpSettings settings) : m_settings(std::move(settings)) {}

void SmtpClient::send(const QString& from, const QStringList& recipients, MessageSource& message) {
    const SmtpSettings& cfg = m_settings;
    if (cfg.host.trimmed().isEmpty()) {
        throw SmtpError(SmtpStage::Connect, CURLE_URL_MALFORMAT,
                        QStringLiteral("Servidor SMTP não informado."));
    }
    if (recipients.isEmpty()) {
        throw SmtpError(SmtpStage::Send, CURLE_SEND_ERROR,
                        QStringLiteral("Nenhum destinatário informado."));
    }
    EasyHandle curl(curl_easy_init());
    if (!curl) {
        throw SmtpError(SmtpStage::Connect, CURLE_FAILED_INIT,
                        QStringLiteral("Falha ao preparar a conexão SMTP."));
    }
    CURL* c = curl.get();

    const bool tlsImplicito = cfg.security == SmtpSecurity::ImplicitTls;
    const QString host = cfg.host.contains(QLatin1Char(':')) && !cfg.host.startsWith('[')
                             ? QLatin1Char('[') + cfg.host + QLatin1Char(']')
                             : cfg.host;
    const QByteArray url = (tlsImplicito ? QByteArray("smtps://") : QByteArray("smtp://")) +
                           host.toUtf8() + ':' + QByteArray::number(cfg.port & 0xFFFF);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    if (!tlsImplicito) {
        curl_easy_setopt(c, CURLOPT_USE_SSL,
                         cfg.security == SmtpSecurity::StartTlsRequired
                             ? static_cast<long>(CURLUSESSL_ALL)
                             : static_cast<long>(CURLUSESSL_TRY));
    }
    const QByteArray caFile = cfg.caFile.toLocal8Bit();
    exigirTlsVerificado(c, caFile);
    ListaCurl desvios;
    for (const QString& regra : cfg.connectTo) {
        desvios.reset(curl_slist_append(desvios.release(), regra.toUtf8().constData()));
    }
    if (desvios) {
        curl_easy_setopt(c, CURLOPT_CONNECT_TO, desvios.get());
    }
    const QByteArray usuario = cfg.user.toUtf8();
    const QByteArray senha = cfg.password.toUtf8();
    if (cfg.authenticate) {
        curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, senha.constData());
        // Left to itself libcurl prefers DIGEST-MD5, CRAM-MD5 or NTLM when offered, which some
        // servers advertise and then refuse, so a right password fails. The login always runs
        // under TLS, where PLAIN and LOGIN are what every server accepts.
        curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=PLAIN;AUTH=LOGIN");
    }
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(cfg.connectTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>(cfg.responseTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(cfg.responseTimeoutSeconds));

    const QByteArray remetente = entreSinais(from);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, remetente.constData());
    ListaCurl destinatarios;
    for (const QString& r : recipients) {
        destinatarios.reset(curl_slist_append(destinatarios.release(), entreSinais(r).constData()));
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, destinatarios.get());

    Sessao sessao;
    sessao.fonte = &message;
    sessao.exigeLogin = cfg.authenticate;
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ler);
    curl_easy_setopt(c, CURLOPT_READDATA, &sessao);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &rastrear);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &sessao);
    char bufferDeErro[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, bufferDeErro);

    const CURLcode codigo = curl_easy_perform(c);
    if (codigo != CURLE_OK) {
        throw SmtpError(etapaDoErro(codigo, sessao), codigo,
                        descrever(codigo, bufferDeErro, sessao, cfg));
    }
}

} // namespace net
