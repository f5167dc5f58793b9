#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <curl/curl.h>
#include <memory>

// What the libcurl clients of the program (SMTP, FTP) share inside their .cpp files: handle
// ownership, the TLS policy and the way a failure is put into words. Only the clients include
// this header, so libcurl stays out of every other part.
namespace net {

struct LiberaEasy {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LiberaLista {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using EasyHandle = std::unique_ptr<CURL, LiberaEasy>;
using ListaCurl = std::unique_ptr<curl_slist, LiberaLista>;

// One line of the protocol trace without its line end.
QByteArray semFimDeLinha(const char* dados, std::size_t tamanho);

// TLS 1.2 or newer, the peer's certificate and name verified against the system store and, when
// given, the PEM file `caFile` as well.
void exigirTlsVerificado(CURL* c, const QByteArray& caFile);

// The reason in words for the failures every protocol shares (host not found, no connection,
// time-out, certificate, refused login); empty for the others. `protocolo` names the server
// ("SMTP", "FTP").
QString resumoDoErro(CURLcode codigo, const QString& protocolo, const QString& host, int porta,
                     const QString& caFile);

// The full reason: `resumo`, then in parentheses libcurl's own text and the server's refusal, if
// any, for the expert. libcurl leaves its error buffer empty for some failures (a refused login):
// the server's reply then is the reason.
QString descreverErro(CURLcode codigo, const char* bufferDeErro, const QByteArray& ultimaResposta,
                      const QString& resumo);

} // namespace net
