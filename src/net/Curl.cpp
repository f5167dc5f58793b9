/*
 * Starts libcurl and holds what its clients share: the TLS demands set on a handle and the wording
 * of failures. A failing client first asks for a plain sentence about the error code, then has the
 * technical details joined to it. None of these helpers keeps state between calls.
 */
#include "net/Curl.h"

#include "net/CurlInterno.h"
#include "platform/Error.h"

#include <QStringList>

namespace net {

void inicializarCurl() {
    const CURLcode codigo = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (codigo != CURLE_OK) {
        throw platform::Error(QStringLiteral("Falha ao iniciar a biblioteca de rede: ") +
                              QString::fromUtf8(curl_easy_strerror(codigo)));
    }
}

// The data carries no terminating zero, so the length decides. "220 ok\r\n" gives "220 ok", and a
// bare line end gives an empty text.
QByteArray semFimDeLinha(const char* dados, std::size_t tamanho) {
    QByteArray linha(dados, static_cast<qsizetype>(tamanho));
    while (linha.endsWith('\n') || linha.endsWith('\r')) {
        linha.chop(1);
    }
    return linha;
}

void exigirTlsVerificado(CURL* c, const QByteArray& caFile) {
    // This value sets the lowest version accepted, not the only one.
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate carry the host's name.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // CAINFO replaces only the default bundle file; the system's certificate folder still counts.
    if (!caFile.isEmpty()) {
        // libcurl copies the string, so caFile need not outlive the call.
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    }
}

QString resumoDoErro(CURLcode codigo, const QString& protocolo, const QString& host, int porta,
                     const QString& caFile) {
    const QString servidor = host + QLatin1Char(':') + QString::number(porta & 0xFFFF);
    switch (codigo) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Servidor %1 %2 não encontrado.").arg(protocolo, host);
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Não foi possível conectar ao servidor %1 %2.")
            .arg(protocolo, servidor);
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("O servidor %1 %2 não respondeu a tempo.").arg(protocolo, servidor);
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("O certificado do servidor %1 %2 não pôde ser verificado.")
            .arg(protocolo, servidor);
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("O arquivo de certificados %1 não pôde ser lido.").arg(caFile);
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Falha ao estabelecer a conexão segura (TLS) com %1.").arg(servidor);
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Usuário ou senha recusados pelo servidor %1.").arg(protocolo);
    default:
        // The empty text tells descreverErro to give the details alone, without parentheses.
        return {};
    }
}

QString descreverErro(CURLcode codigo, const char* bufferDeErro, const QByteArray& ultimaResposta,
                      const QString& resumo) {
    const QByteArray buffer(bufferDeErro);
    QStringList detalhes;
    detalhes << (buffer.isEmpty() ? QString::fromUtf8(curl_easy_strerror(codigo))
                                  : QString::fromUtf8(buffer));
    const QString resposta = QString::fromUtf8(ultimaResposta);
    // Greetings and acknowledgements explain nothing; a 4xx or 5xx reply is the server's reason.
    if (resposta.startsWith(QLatin1Char('4')) || resposta.startsWith(QLatin1Char('5'))) {
        detalhes << QStringLiteral("resposta do servidor: ") + resposta;
    }
    const QString texto = detalhes.join(QStringLiteral("; "));
    // Summary "R", detail "Login denied" and reply "530 no" give "R (Login denied; resposta do
    // servidor: 530 no)".
    return resumo.isEmpty() ? texto : resumo + QStringLiteral(" (") + texto + QLatin1Char(')');
}

} // namespace net
