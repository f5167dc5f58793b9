#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the dump of an ERP database is made of, apart from running it (backup::gerarDumpBanco).
namespace dump {

// The dump tool to run as root.
struct Ferramenta {
    QString caminho; // its real path
    // Why the "bin" folder's tool was passed over (it, or a folder above it, may be changed by
    // another user) for the one of the safe PATH, for the dump's log line; empty when it was not.
    QString aviso;
};

// mariadb-dump, else mysqldump, from the "bin" folder beside the database server's data folder
// when one of them is there and only root (or we) may change it and every folder above it; else
// from the safe PATH (platform::kPathSeguro), never from the caller's. When there is none that
// may be run, the reason, which also says why the "bin" folder's tool was passed over.
platform::Result<Ferramenta> localizarFerramenta(const QString& pastaDados);

// The options of a full dump of a live database that keeps the ERP's users working: one
// consistent snapshot read inside a single transaction instead of locked tables, rows streamed
// one by one, and the routines, events and triggers with the tables, so that it restores whole.
QStringList opcoesDoDump();

// The option file the tool reads its login from, with the password quoted so that it reaches
// the tool exactly as set, whatever characters it holds.
QByteArray arquivoDeOpcoes(const QString& senha);

// The tool's last line of a complete dump, looked for at the end of its output: a dump cut
// short by an error ends without it.
bool terminaComConclusao(const QByteArray& finalDoDump);

// Whether the file `caminho` is a regular file (not a link, not a FIFO) that ends with the
// tool's closing line: a dump left by a run killed half way does not.
bool arquivoCompleto(const QString& caminho);

// The dump file's name for `momento` in `pasta`: "<momento>.sql", or "<momento>-2.sql" and so on
// when that name is taken by anything, a link included (an earlier database's dump of the same
// second that is still waiting for its archive must not be replaced).
QString nomeLivre(const QString& pasta, const QString& momento);

} // namespace dump
