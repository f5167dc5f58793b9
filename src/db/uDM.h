#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <QVariant>

class TdmUtils;

// The ERP's shared database module: the main connection, the login context of the ERP user and
// small lookups into the company table (tabdollar) and the user table (tabsenha), plus the
// user-action log (tablog). The monitor never fills the login context, so its codes stay 0.
//
// Database errors are not caught here: they reach the caller as platform::Error.
class TDM {
public:
    explicit TDM(TdmUtils& utils);
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // --- login context, 0 until a host program sets it ---
    qint32 gCodUsuario = 0; // tabsenha.CODIGO
    qint32 gCodEmpresa = 0; // tabdollar.CODIGO
    qint32 gCodEstoque = 0;
    qint32 gCodAmbiente = 0;
    qint32 gCodCli = 0;
    qint32 gCodProduto = 0;
    double gValorConsumacao = 0;
    double gValorConsumacaoFem = 0;

    // The main connection; on the ERP's default database after abrirConexaoPrincipal.
    QSqlDatabase FDConnection;

    // Reopens the main connection on the server and default database of the ERP configuration
    // file, with the database settings of the installation read again. A failure is silent: the
    // first query on the connection then reports it.
    void abrirConexaoPrincipal();

    // A column of the current company's tabdollar row (CODIGO = gCodEmpresa), or of the current
    // user's tabsenha row (CODIGO = gCodUsuario). A missing row or a NULL reads as 0, the empty
    // text or midnight. `AField` must be a plain column name (letters, digits, underscores, at
    // most 64, not starting with a digit); anything else raises platform::Error before the
    // server is asked.
    double tabDollarFloat(const QString& AField) const;
    qint32 tabDollarInteger(const QString& AField) const;
    QString tabDollarString(const QString& AField) const;
    QTime tabDollarTime(const QString& AField) const;
    qint32 tabSenhaInteger(const QString& AField) const;
    QString tabSenhaString(const QString& AField) const;

    // More than one company in tabdollar.
    bool possuiMultiEmpresa() const;

    // Adds one tablog row for the current user, dated by the database server's clock. Without
    // exactly one tabsenha row for gCodUsuario it shows why ("Atenção") and writes nothing.
    void logDeUsuario(const QString& AFormulario, int ANumOper, const QString& AOperacao,
                      const QString& AAcao, const QString& ADescricao,
                      const QString& AObservacao) const;

    // The supplier's e-mail address (tabfornecedores.EMAIL), empty when there is none, and the
    // stores of a client's (tabclientes) or supplier's address; for the recipient dialog.
    QString emailFornecedor(qint32 ACodFor) const;
    void gravarEmailCliente(qint32 ACodCli, const QString& AEmail) const;
    void gravarEmailFornecedor(qint32 ACodFor, const QString& AEmail) const;

private:
    QVariant lerCampo(const QString& tabela, const QString& AField, qint32 codigo) const;

    TdmUtils& m_utils;
    QString m_nomeConexao;
};

// The program's single instance, created at start-up after dmMonitor.
extern TDM* DM;
