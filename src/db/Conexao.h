#pragma once

#include "instalacao/Instalacao.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

class TdmUtils;

// What every connection to the ERP's MySQL server has in common.
namespace db {

// The ERP's database server and default database from the ERP configuration file, with the
// values the ERP itself assumes when they are empty ("LocalHost", "Tolvarena").
QString servidorErp(const TdmUtils& utils);
QString bancoPadraoErp(const TdmUtils& utils);

// A new MySQL connection under a name of its own, so that several can live side by side.
QSqlDatabase novaConexao(const QString& prefixo, QString* nomeGerado = nullptr);
void removerConexao(QSqlDatabase& conexao, const QString& nome);

// Points a connection at a server and database: user "root", the database password and port
// of the installation, no login prompt. A host named "localhost" in any letter case goes through
// the server's Unix socket (the installation's SOCKET, else the client library's default
// /run/mysqld/mysqld.sock), because that is how a local MySQL server accepts root without a
// network account; the connection's host name then reads "localhost".
void configurarConexao(QSqlDatabase& conexao, const QString& servidor, const QString& banco,
                       const ConfigInstalacao& instalacao);

// Closes the connection, points it at `servidor` and `banco` as configurarConexao does and opens
// it; raises platform::Error with the server's message when the open fails. The database name
// stays set even then, so the connection still tells which database was asked for.
void abrirConexao(QSqlDatabase& conexao, const QString& servidor, const QString& banco,
                  const ConfigInstalacao& instalacao);

// Raises platform::Error unless the connection is open: a query on a closed connection fails
// without any text, while the failed open still holds the reason.
void exigirAberta(const QSqlDatabase& conexao);

// A connection of one piece of work (a restore, a proof, a look-up): under a name of its own,
// opened as abrirConexao opens it (raising its error, with nothing left registered), and removed
// when the object ends.
class ConexaoPropria {
public:
    ConexaoPropria(const QString& prefixo, const QString& servidor, const QString& banco,
                   const ConfigInstalacao& instalacao);
    ~ConexaoPropria();
    ConexaoPropria(const ConexaoPropria&) = delete;
    ConexaoPropria& operator=(const ConexaoPropria&) = delete;

    QSqlDatabase& get() { return m_conexao; }
    // Runs `sql`; raises platform::Error with the server's message when it fails.
    QSqlQuery exec(const QString& sql);

private:
    QString m_nome;
    QSqlDatabase m_conexao;
};

// The readable text of a database error, for log lines and messages.
QString textoErro(const QSqlError& erro);

} // namespace db
