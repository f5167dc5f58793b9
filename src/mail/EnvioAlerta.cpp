#include "mail/EnvioAlerta.h"

#include "instalacao/Instalacao.h"
#include "log/LogSistema.h"
#include "mail/uEmail.h"

#include <optional>

namespace alertas {

void enviarEmail(TdmEmail* remetente, TdmUtils& utils, const ConfigInstalacao& instalacao,
                 int handle, const ContaEnvio& conta, const Alerta& alerta, const QString& cc,
                 const QString& destinatario, const QString& anexo) {
    qint32 porta = conta.porta;
    bool autenticacao = conta.autenticacao;
    QString email = conta.email;
    QString host = conta.host;
    QString nome = conta.nomeExib;
    QString protocolo = conta.protocolo;
    QString senha = conta.senha;
    QString usuario = conta.usuario;
    // No sender account configured at all: the maker's no-reply account sends the alert.
    if (conta.email.isEmpty() && conta.senha.isEmpty() && conta.host.isEmpty()) {
        nome = QStringLiteral("Tolvarena");
        usuario = email = instalacao.emailEndereco;
        senha = instalacao.emailSenha;
        host = instalacao.emailHost;
        protocolo = QStringLiteral("sslvSSLv2");
        autenticacao = true;
        porta = TdmEmail::kPortaSubmissao;
    }
    // The maker's support mailbox hears of every alert, whatever is configured.
    const QString destinatarios = destinatario.isEmpty()
                                      ? instalacao.emailSuporte
                                      : destinatario + QLatin1Char(';') + instalacao.emailSuporte;

    std::optional<TdmEmail> proprio;
    if (remetente == nullptr) {
        remetente = &proprio.emplace(utils);
    }
    // An alert must not be lost because the ERP database is down, which is often why it is
    // raised: without the signature it still leaves, and the log keeps the reason.
    QString semAssinatura;
    const bool enviado = remetente->enviarAlerta(
        host, usuario, senha, email, nome, anexo, destinatarios, cc, alerta.assunto, alerta.corpo,
        TdmEmail::numeroDoProtocolo(protocolo), porta, autenticacao ? 1 : 0, semAssinatura);
    if (!semAssinatura.isEmpty()) {
        logsistema::anexarLinha(handle, QStringLiteral("Alerta"),
                                QStringLiteral("Assinatura do Alerta"), QStringLiteral("Erro"),
                                (enviado ? QStringLiteral("Alerta enviado sem assinatura: ")
                                         : QStringLiteral("Assinatura do e-mail nao lida: ")) +
                                    semAssinatura);
    }
}

} // namespace alertas
