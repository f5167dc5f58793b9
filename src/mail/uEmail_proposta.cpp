// The ERP's document e-mail: a sale or quotation proposal sent from the logged-in user's own
// mail account, and the checks of that account.
#include "db/Consulta.h"
#include "db/uDM.h"
#include "mail/uEmail.h"
#include "mail/uForms.h"
#include "platform/Error.h"
#include "util/uUtils.h"

#include <QSqlRecord>
#include <optional>

namespace {

const QString kAtencao = QStringLiteral("Atenção");

// One required column and the message shown when it is empty; the order of a list of these decides
// which message the user sees first.
struct Exigencia {
    const char* coluna;
    QString mensagem;
};

// The first column of the user's sender account that is empty (or a port of 0) shows its
// message; false then.
bool contaCompleta(const TdmUtils& utils, const QSqlQuery& conta,
                   const QList<Exigencia>& exigencias) {
    // Stops at the first column that fails, so the user sees one message at a time. Without a row,
    // isValid is false, each value reads as empty and the first entry's message appears.
    for (const Exigencia& e : exigencias) {
        const QString valor =
            conta.isValid() ? conta.value(QString::fromLatin1(e.coluna)).toString() : QString();
        // An empty port is already caught as empty text; this adds the stored zero, with or
        // without blanks around it.
        const bool portaZero =
            qstrcmp(e.coluna, "PORTA") == 0 && valor.trimmed() == QLatin1String("0");
        if (valor.isEmpty() || portaZero) {
            utils.exibeMsg(e.mensagem, kAtencao, false);
            return false;
        }
    }
    return true;
}

} // namespace

TDM& TdmEmail::dm() const {
    if (m_dm == nullptr) {
        throw platform::Error(QStringLiteral("O módulo de dados do ERP não está disponível."));
    }
    return *m_dm;
}

// Gathers the copy addresses, checks the sender account, sends, and then records the date on the
// document. The copies come first, so the recipient dialog can open even when the account then
// proves incomplete. False means an incomplete account only; a send that failed still returns
// true.
bool TdmEmail::enviarPropostaEmailVendaOrca(const QString& AAnexoRelatorio,
                                            const QString& AEmailDest, const QString& AEmailCCDest,
                                            const QString& AAssunto, const QString& ACorpo,
                                            qint32 ACodForn, qint32 ANumOper, qint32 ATipoOper,
                                            bool AAtualizaOper, bool AFornCC, bool AExibirMensagem,
                                            const QString& AAnexoExterno) {
    // Taken first, so a missing data module raises its error before any query or dialog.
    TDM& erp = dm();
    QString copias = AEmailCCDest;
    // Joins with ";" and leaves the separator out for the first address: adding B to an empty list
    // gives "B", adding C then gives "B;C".
    const auto adicionar = [&copias](const QString& endereco) {
        copias = copias.isEmpty() ? endereco : copias + QLatin1Char(';') + endereco;
    };

    QSqlQuery qryAux = db::executar(
        erp.FDConnection,
        QStringLiteral("select UTILIZA_ENVIAR_EMAIL_PARA_PROPRIA_EMPRESA, EMAIL from tabdollar "
                       "where CODIGO = :vp1"),
        {{QStringLiteral(":vp1"), erp.gCodEmpresa}});
    if (qryAux.next() && qryAux.value(0).toInt() == 1 && !qryAux.value(1).toString().isEmpty()) {
        adicionar(qryAux.value(1).toString());
    }

    // A supplier code of 0 or less skips both the lookup and the dialog.
    if (AFornCC && ACodForn > 0) {
        const QString doFornecedor = erp.emailFornecedor(ACodForn);
        if (!doFornecedor.isEmpty()) {
            adicionar(doFornecedor);
        } else {
            // Whatever the dialog holds when it closes, OK or Cancel, joins the copies.
            adicionar(m_perguntaEmail ? m_perguntaEmail(2, ACodForn) : QString());
        }
    }

    // Reusing qryAux discards the company row, so whatever is needed from it must have been copied
    // by now.
    qryAux = db::executar(
        erp.FDConnection,
        QStringLiteral("select HOST, USUARIO_EMAIL, SENHA_EMAIL, EMAIL, NOMEEXIB, EMAIL_PROTOCOLO, "
                       "PORTA, REQUER_AUTENTICACAO from tabsenha where CODIGO = :vp"),
        {{QStringLiteral(":vp"), erp.gCodUsuario}});
    // The result can be ignored because contaCompleta tests whether the query stands on a row.
    qryAux.next();
    // REQUER_AUTENTICACAO is not among the required columns: when null it reads as 0 and the
    // message is sent without a login.
    if (!contaCompleta(
            m_utils, qryAux,
            {{"NOMEEXIB", QStringLiteral("Nome de Exibição do Email inválido.")},
             {"USUARIO_EMAIL", QStringLiteral("Usuário do Email inválido.")},
             {"EMAIL", QStringLiteral("E-mail do Emitente inválido.")},
             {"SENHA_EMAIL", QStringLiteral("Senha do E-mail do Emitente inválida.")},
             {"PORTA", QStringLiteral("Porta do E-mail do Emitente não pode ser 0.")},
             {"HOST", QStringLiteral("Host do E-mail do Emitente inválido.")},
             {"EMAIL_PROTOCOLO", QStringLiteral("Protocolo do E-mail do Emitente inválido.")}})) {
        return false;
    }
    // Both helpers read the row qryAux stands on, so the query must not move or be reused before
    // enviarEmail has its arguments.
    const auto texto = [&qryAux](const char* coluna) {
        return qryAux.value(QString::fromLatin1(coluna)).toString();
    };
    const auto inteiro = [&qryAux](const char* coluna) {
        return qryAux.value(QString::fromLatin1(coluna)).toInt();
    };
    const bool enviado =
        enviarEmail(texto("HOST"), texto("USUARIO_EMAIL"), texto("SENHA_EMAIL"), texto("EMAIL"),
                    texto("NOMEEXIB"), AAnexoRelatorio, AEmailDest, copias, AAssunto, ACorpo,
                    inteiro("EMAIL_PROTOCOLO"), inteiro("PORTA"), inteiro("REQUER_AUTENTICACAO"),
                    AExibirMensagem, AAnexoExterno, 0);

    // The date is written only after the server accepted the message and only for a positive
    // document number. Type 1 marks a sale, type 2 a quotation, and other types change nothing.
    if (enviado && AAtualizaOper && ANumOper > 0) {
        if (ATipoOper == 1) {
            db::executar(erp.FDConnection,
                         QStringLiteral("update tabvendas set ULT_DATA_ENVIOEMAIL_PROPOSTA_VENDA "
                                        "= current_date() where NUMVENDA = :vp"),
                         {{QStringLiteral(":vp"), ANumOper}});
        } else if (ATipoOper == 2) {
            db::executar(erp.FDConnection,
                         QStringLiteral("update taborca set ULT_DATA_ENVIOEMAIL_PROPOSTA_ORCA = "
                                        "current_date() where NUMORCA = :vp"),
                         {{QStringLiteral(":vp"), ANumOper}});
        }
    }
    // The account was complete: the user has seen how the sending went.
    return true;
}

// Checks the same seven columns, in an order of its own in the query but the same order of
// messages as the proposal, without sending anything.
bool TdmEmail::validaEmailUsuario() {
    TDM& erp = dm();
    QSqlQuery qryAux = db::executar(
        erp.FDConnection,
        QStringLiteral("select NOMEEXIB, USUARIO_EMAIL, EMAIL, SENHA_EMAIL, PORTA, HOST, "
                       "EMAIL_PROTOCOLO from tabsenha where CODIGO = :vp1"),
        {{QStringLiteral(":vp1"), erp.gCodUsuario}});
    qryAux.next();
    const bool completa = contaCompleta(
        m_utils, qryAux,
        {{"NOMEEXIB", QStringLiteral("Nome de Exibição do Emitente inválido.")},
         {"USUARIO_EMAIL", QStringLiteral("Usuário do Emitente inválido.")},
         {"EMAIL", QStringLiteral("E-mail do Emitente inválido.")},
         {"SENHA_EMAIL", QStringLiteral("Senha do E-mail do Emitente inválida.")},
         {"PORTA", QStringLiteral("Porta do E-mail do Emitente não pode ser 0.")},
         {"HOST", QStringLiteral("Host do E-mail do Emitente inválido.")},
         {"EMAIL_PROTOCOLO", QStringLiteral("Protocolo do E-mail do Emitente inválido.")}});
    // Frees the result set early; contaCompleta has already read all it needs.
    qryAux.finish();
    return completa;
}

QString TdmEmail::retornaEmailEnvio(qint32 ACodDest, qint32 AQuemChamou, qint32 ATipo) {
    // An incomplete account has already shown its message here, so the empty text returned needs
    // no second one.
    if (!validaEmailUsuario()) {
        return {};
    }
    // Declared outside the next expression so that a forms module created on the spot lives until
    // the call below returns; with one installed it stays empty.
    std::optional<TdmForms> proprio;
    TdmForms* forms = m_forms != nullptr ? m_forms : &proprio.emplace(m_utils);
    // The first two arguments change places: formEnvioEmail takes AQuemChamou before ACodDest.
    return forms->formEnvioEmail(AQuemChamou, ACodDest, ATipo);
}
