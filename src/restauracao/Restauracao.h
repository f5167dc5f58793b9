#pragma once

#include "instalacao/Instalacao.h"
#include "platform/Result.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

// Restores one dump of a backup archive into a database of the server the backup dumps from,
// through the server's own client, as it streams out of the archive.
namespace restauracao {

// The server and how to reach it, as the backup reaches it.
struct Servidor {
    QString host; // the ERP configuration's server
    ConfigInstalacao instalacao;
    QString pastaDados; // where the client is looked for first (the "bin" folder beside it)
};

struct Pedido {
    QString arquivo; // a local archive
    QString entrada; // its dump to restore; empty for the newest one
    QString banco;   // the database to restore into
    // `banco` may exist: it is then replaced, after the restore into a temporary database has
    // succeeded, and only once `confirmar` (when set) agreed.
    bool substituir = false;
    std::function<bool(const QString& banco)> confirmar;
    // No replica receives what is restored (SET sql_log_bin=0 on every session of the restore).
    bool semLogBinario = false;
    // The archive was checked whole (CRC-32 of every entry) by the caller already.
    bool verificado = false;
    // Called as the dump goes to the server: bytes handed on, and the dump's length.
    std::function<void(qint64 feito, qint64 total)> progresso;
    // Asked between pieces: true ends the restore as failed ("interrompida").
    std::function<bool()> interrompido;
};

struct Resultado {
    QString entrada;       // the dump restored
    QString bancoOriginal; // the database it was made of
    qint64 bytes = 0;      // its length
    bool substituido = false;
    // Why the client of the "bin" folder was passed over, when it was.
    QString aviso;
    // Databases holding what an earlier replacement, cut short, took out of a database: never
    // dropped here, for they may be the only copy; the technician is told of them.
    QStringList sobrasAnteriores;
};

// Whether a restore may create a database of that name: letters, digits, "_" and "$", at most
// 64 characters, not only digits (anything else could mean another statement to the server), and
// neither one of the server's own databases nor one this tool makes for itself.
platform::Status nomeDeBancoAceito(const QString& nome);

// Whether the server has the database `nome`.
platform::Result<bool> bancoExiste(QSqlDatabase& conexao, const QString& nome);

// The restore:
// 1. the archive is read whole (every entry inflated, its CRC-32 compared) unless the caller did
//    so; a damaged archive fails before the server is touched;
// 2. the dump is chosen (the newest ".sql" entry, or `entrada`);
// 3. an existing database is never touched unless `substituir` is set and `confirmar` agrees;
// 4. the database (or, for a replacement, a temporary one) is created, and the dump is fed to the
//    server's client (no shell; the password through a private option file; the same
//    connection as the dump) rewritten on the way (ReescritaDoDump): everything lands in the
//    database restored into, events disabled, and the original database is never touched;
// 5. a failure drops the database this restore created, and says so; a replacement replaces
//    `banco` only after the restore succeeded, so a failed one leaves it as it was.
// The failure's reason is in Portuguese for the technician.
platform::Result<Resultado> restaurar(const Servidor& servidor, const Pedido& pedido);

// The names of databases a restore made for itself (its temporary databases) that a killed
// restore left behind are dropped; the databases that hold what a replacement took out of a
// database, which a replacement cut short may leave, are only returned: they may be the only copy
// of that content.
QStringList limparSobras(QSqlDatabase& conexao);

// The prefix of every database the restore makes for itself: no ERP database begins so.
inline const QString kPrefixoTemporario = QStringLiteral("tolvrestaurar_tmp_");
inline const QString kPrefixoAnterior = QStringLiteral("tolvrestaurar_ant_");

} // namespace restauracao
