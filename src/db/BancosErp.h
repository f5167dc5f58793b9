#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct ConfigInstalacao;

// The ERP databases of a server and the identity each one carries in its tabdollar table.
//
// A task that works on every ERP database walks the whole listing in the server's order, because
// its pauses follow every row, ERP database or not. Inside a TdmMonitor operation:
//
//     dm().abrirConexaoPrincipal();                  // not by the usage statistics
//     for (const QString& banco : db::listarBancos(dm().FDConnection)) {
//         if (db::ehBancoErp(banco)) {
//             if (!conectarBancoDados(banco)) {
//                 // its "Conexao" line says why; gHandle still names the previous database
//             } else if (gHandle < 1) {
//                 // the task's "Handle do Cliente esta 0" line, no work
//             } else {
//                 // the work on conBackup, under gHandle
//             }
//         }
//         platform::clock().sleep(500);              // the task's own pauses
//     }
//
// listarBancos raises when the main connection is not open or the listing fails; that error is
// the task's to pass on. Code that needs only the names can use bancosErp.
namespace db {

// A name beginning with "tolvarena" in any letter case (only its first nine characters count).
bool ehBancoErp(const QString& nome);

// Every database the server lists ("SHOW DATABASES"), in the server's order. Raises
// platform::Error when the connection is not open or the listing fails.
QStringList listarBancos(QSqlDatabase& conexao);

// The ERP databases among them, in the server's order.
QStringList bancosErp(QSqlDatabase& conexao);

// The client handle and company owner of an ERP database.
struct IdentidadeErp {
    qint32 handle = 0;
    QString empresario;
};

// The identity of the first tabdollar row the server returns on an open connection; an empty
// table gives handle 0 and an empty name. Raises platform::Error when the table cannot be read.
IdentidadeErp lerIdentidade(QSqlDatabase& conexao);

// Points `conexao` at `banco` on `servidor` and reads its identity into `handle` and
// `empresario`, writing one "Conexao" line either way. On a failure both keep the previous
// database's identity, so the result (true only when the identity was read) is what tells a
// task whether the connection and the handle belong to `banco`. Raises only when the "Conexao"
// line could not be written, with the connection and the identity already set.
bool conectarBancoDados(QSqlDatabase& conexao, const QString& servidor, const QString& banco,
                        const ConfigInstalacao& instalacao, qint32& handle, QString& empresario);

} // namespace db
