#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the dump of an ERP database is made of, apart from running it (TdmMonitor::gerarDumpBanco).
namespace dump {

// The dump tool: mariadb-dump, else mysqldump, from the "bin" folder beside the database
// server's data folder when one of them is there, else from PATH. Empty when there is none.
QString localizarFerramenta(const QString& pastaDados);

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

} // namespace dump
