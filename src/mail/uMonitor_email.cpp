#include "mail/Alertas.h"
#include "mail/uEmail.h"
#include "settings/uMonitor.h"

#include <optional>

void TdmMonitor::enviarEmailMonitor(qint32 APorta, bool AAutenticacao, const QString& AAssunto,
                                    const QString& ABcc, const QString& ACC, const QString& ACorpo,
                                    const QString& ADestinatario, const QString& AEmail,
                                    const QString& AHost, const QString& ANomeExib,
                                    const QString& AProtocolo, const QString& ASenha,
                                    const QString& AUsuario, const QString& AAnexo) {
    Q_UNUSED(ABcc);
    qint32 porta = APorta;
    bool autenticacao = AAutenticacao;
    QString email = AEmail;
    QString host = AHost;
    QString nome = ANomeExib;
    QString protocolo = AProtocolo;
    QString senha = ASenha;
    QString usuario = AUsuario;
    // No sender account configured at all: the maker's no-reply account sends the alert.
    if (AEmail.isEmpty() && ASenha.isEmpty() && AHost.isEmpty()) {
        nome = QStringLiteral("Tolvarena");
        usuario = email = instalacao.emailEndereco;
        senha = instalacao.emailSenha;
        host = instalacao.emailHost;
        protocolo = QStringLiteral("sslvSSLv2");
        autenticacao = true;
        porta = TdmEmail::kPortaSubmissao;
    }
    // The maker's support mailbox hears of every alert, whatever is configured.
    const QString destinatarios = ADestinatario.isEmpty()
                                      ? instalacao.emailSuporte
                                      : ADestinatario + QLatin1Char(';') + instalacao.emailSuporte;

    std::optional<TdmEmail> proprio;
    TdmEmail* remetente = emailAlertas;
    if (remetente == nullptr) {
        remetente = &proprio.emplace(m_utils);
    }
    // An alert must not be lost because the ERP database is down, which is often why it is
    // raised: without the signature it still leaves, and the log keeps the reason.
    QString semAssinatura;
    const bool enviado = remetente->enviarAlerta(
        host, usuario, senha, email, nome, AAnexo, destinatarios, ACC, AAssunto, ACorpo,
        TdmEmail::numeroDoProtocolo(protocolo), porta, autenticacao ? 1 : 0, semAssinatura);
    if (!semAssinatura.isEmpty()) {
        logSistemaMonitor(gHandle, QStringLiteral("Alerta"), QStringLiteral("Assinatura do Alerta"),
                          QStringLiteral("Erro"),
                          (enviado ? QStringLiteral("Alerta enviado sem assinatura: ")
                                   : QStringLiteral("Assinatura do e-mail nao lida: ")) +
                              semAssinatura);
    }
}

void TdmMonitor::enviarAlerta(const Alerta& alerta) {
    enviarEmailMonitor(gPorta, gAutenticacao, alerta.assunto, {}, {}, alerta.corpo, gDestinatario,
                       gEmail, gHost, gNomeExib, gProtocolo, gSenha, gUsuario, {});
}
