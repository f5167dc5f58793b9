#include "db/Conexao.h"

#include "platform/Error.h"
#include "platform/Paths.h"
#include "util/uUtils.h"

#include <QAtomicInt>

namespace db {

QString servidorErp(const TdmUtils& utils) {
    const QString servidor = utils.getFromConfig(
        QStringLiteral("CONEXAO"), QStringLiteral("Caminho dos dados"), platform::erpConfigPath());
    return servidor.isEmpty() ? QStringLiteral("LocalHost") : servidor;
}

QString bancoPadraoErp(const TdmUtils& utils) {
    const QString banco = utils.getFromConfig(
        QStringLiteral("CONEXAO"), QStringLiteral("BD Padrao"), platform::erpConfigPath());
    return banco.isEmpty() ? QStringLiteral("Tolvarena") : banco;
}

QSqlDatabase novaConexao(const QString& prefixo, QString* nomeGerado) {
    // One counter serves the whole process and every prefix, and grows atomically, so names do not
    // repeat: a first call with "FDConnection" gives "FDConnection_0", the next call
    // "FDConnection_1". Under a repeated name, addDatabase would replace the connection already
    // registered.
    static QAtomicInt contador;
    const QString nome =
        prefixo + QLatin1Char('_') + QString::number(contador.fetchAndAddRelaxed(1));
    if (nomeGerado != nullptr) {
        *nomeGerado = nome;
    }
    return QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), nome);
}

void removerConexao(QSqlDatabase& conexao, const QString& nome) {
    conexao.close();
    // The caller's object must let go of the connection before removeDatabase, since Qt warns
    // about a connection still in use and leaves its queries unable to work.
    conexao = QSqlDatabase();
    QSqlDatabase::removeDatabase(nome);
}

void configurarConexao(QSqlDatabase& conexao, const QString& servidor, const QString& banco,
                       const ConfigInstalacao& instalacao) {
    // The client library takes the socket only for the exact name "localhost"; "LocalHost", the
    // ERP's own default, would otherwise be looked up and reached over TCP.
    const bool local = servidor.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0;
    conexao.setHostName(local ? QStringLiteral("localhost") : servidor);
    conexao.setDatabaseName(banco);
    conexao.setUserName(QStringLiteral("root"));
    conexao.setPassword(instalacao.bancoSenha);
    conexao.setPort(instalacao.bancoPorta);
    // An unreachable server must not hold the window for the client library's long default, nor
    // one that accepts and then stalls for ever.
    const QString tempo = QString::number(instalacao.bancoTempoLimiteS);
    QString opcoes = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10;MYSQL_OPT_READ_TIMEOUT=") +
                     tempo + QStringLiteral(";MYSQL_OPT_WRITE_TIMEOUT=") + tempo;
    if (local && !instalacao.bancoSocket.isEmpty()) {
        opcoes += QStringLiteral(";UNIX_SOCKET=") + instalacao.bancoSocket;
    }
    conexao.setConnectOptions(opcoes);
}

void abrirConexao(QSqlDatabase& conexao, const QString& servidor, const QString& banco,
                  const ConfigInstalacao& instalacao) {
    // Qt applies host, database, password and options only when opening, so an open connection is
    // closed first for the new values to count.
    conexao.close();
    configurarConexao(conexao, servidor, banco, instalacao);
    if (!conexao.open()) {
        throw platform::Error(textoErro(conexao.lastError()));
    }
}

ConexaoPropria::ConexaoPropria(const QString& prefixo, const QString& servidor,
                               const QString& banco, const ConfigInstalacao& instalacao)
    : m_conexao(novaConexao(prefixo, &m_nome)) {
    try {
        abrirConexao(m_conexao, servidor, banco, instalacao);
    } catch (...) {
        removerConexao(m_conexao, m_nome);
        throw;
    }
}

ConexaoPropria::~ConexaoPropria() {
    removerConexao(m_conexao, m_nome);
}

QSqlQuery ConexaoPropria::exec(const QString& sql) {
    QSqlQuery consulta(m_conexao);
    if (!consulta.exec(sql)) {
        throw platform::Error(textoErro(consulta.lastError()));
    }
    return consulta;
}

void exigirAberta(const QSqlDatabase& conexao) {
    if (conexao.isOpen()) {
        return;
    }
    // A failed open leaves its error on the connection; one that was never opened has no valid
    // error and gets the fixed text instead.
    const QSqlError erro = conexao.lastError();
    throw platform::Error(erro.isValid()
                              ? textoErro(erro)
                              : QStringLiteral("A conexao com o banco de dados nao esta aberta"));
}

QString textoErro(const QSqlError& erro) {
    const QString texto = erro.text().trimmed();
    return texto.isEmpty() ? QStringLiteral("Erro desconhecido do banco de dados") : texto;
}

} // namespace db
