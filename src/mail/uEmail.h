#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TDM;
class TdmForms;
class TdmUtils;

// The mail module shared with the ERP: the mail sender every e-mail of the program goes
// through, and the ERP's document e-mail with its sender-account checks.
class TdmEmail {
public:
    // `dm` gives the ERP user's signature and sender account; without it (a program with no ERP
    // database) messages carry no signature and the document operations cannot run.
    explicit TdmEmail(TdmUtils& utils, TDM* dm = nullptr);

    // Sends one message and reports a failure in the message dialog; true only when the server
    // accepted the message.
    bool enviarEmail(const QString& AHostEmit, const QString& AUserEmit, const QString& APassEmit,
                     const QString& AEmailEmit, const QString& ANomeEmit,
                     const QString& AAnexoRelatorio, const QString& AEmailDest,
                     const QString& AEmailCCDest, const QString& AAssunto, const QString& ACorpo,
                     qint32 AEmailProtEmit, qint32 APortaEmit, qint32 ARequerAutentEmit,
                     bool AExibirMensagem, const QString& AAnexoExterno, qint32 ACodUsuario);

    // The alert path's send: as enviarEmail, except that a signature that cannot be read (the
    // ERP database is down, exactly when alerts matter) leaves the message without one instead
    // of ending the send. `semAssinatura` then gets the reason; it is left empty otherwise.
    bool enviarAlerta(const QString& AHostEmit, const QString& AUserEmit, const QString& APassEmit,
                      const QString& AEmailEmit, const QString& ANomeEmit,
                      const QString& AAnexoRelatorio, const QString& AEmailDest,
                      const QString& AEmailCCDest, const QString& AAssunto, const QString& ACorpo,
                      qint32 AEmailProtEmit, qint32 APortaEmit, qint32 ARequerAutentEmit,
                      QString& semAssinatura);

    // True when the file exists and another program (or this one) still holds it open.
    bool arquivoEmUso(const QString& AArquivo) const;

    bool enviarPropostaEmailVendaOrca(const QString& AAnexoRelatorio, const QString& AEmailDest,
                                      const QString& AEmailCCDest, const QString& AAssunto,
                                      const QString& ACorpo, qint32 ACodForn, qint32 ANumOper,
                                      qint32 ATipoOper, bool AAtualizaOper, bool AFornCC,
                                      bool AExibirMensagem, const QString& AAnexoExterno);
    bool validaEmailUsuario();
    QString retornaEmailEnvio(qint32 ACodDest, qint32 AQuemChamou, qint32 ATipo);

    // The forms module retornaEmailEnvio hands over to.
    void setForms(TdmForms* forms) { m_forms = forms; }

    // Asks the user for an address in the recipient dialog (mode 1 client, 2 supplier, with the
    // client's or supplier's code) and returns what the address field holds when it closes. The
    // user interface installs it; without it the answer is the empty text.
    using PerguntaEmail = std::function<QString(int modo, qint32 codigo)>;
    void setPerguntaEmail(PerguntaEmail pergunta) { m_perguntaEmail = std::move(pergunta); }

    // libcurl CONNECT_TO rules ("host:port:host:port") for every connection: lets the tests
    // reach fixed ports such as the submission port 587 on the test server.
    void setDesviosDeConexao(const QStringList& regras) { m_desvios = regras; }

    // The protocol choice of a protocol setting: 1 for exactly "sslvSSLv2", 2 for any other text.
    static qint32 numeroDoProtocolo(const QString& AProtocolo) {
        return AProtocolo == QLatin1String("sslvSSLv2") ? 1 : 2;
    }

    // The port on which a login means STARTTLS instead of implicit TLS.
    static constexpr int kPortaSubmissao = 587;

private:
    bool enviar(const QString& AHostEmit, const QString& AUserEmit, const QString& APassEmit,
                const QString& AEmailEmit, const QString& ANomeEmit, const QString& AAnexoRelatorio,
                const QString& AEmailDest, const QString& AEmailCCDest, const QString& AAssunto,
                const QString& ACorpo, qint32 APortaEmit, qint32 ARequerAutentEmit,
                bool AExibirMensagem, const QString& AAnexoExterno, qint32 ACodUsuario,
                QString* semAssinatura);
    // The ERP module the document operations need; raises platform::Error without one.
    TDM& dm() const;
    QString assinaturaTexto(qint32 ACodUsuario) const;
    QString assinaturaImagem(qint32 ACodUsuario) const;
    // Waits while the file is in use, one second at a time, at most 49 times.
    void esperarLiberar(const QString& arquivo) const;

    TdmUtils& m_utils;
    TDM* m_dm;
    TdmForms* m_forms = nullptr;
    PerguntaEmail m_perguntaEmail;
    QStringList m_desvios;
};

extern TdmEmail* dmEmail;
