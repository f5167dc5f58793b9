#pragma once

#include "platform/Processo.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

struct ConfigInstalacao;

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
// The server's command-line client (mariadb, else mysql), looked for in the same places under
// the same rule.
platform::Result<Ferramenta> localizarCliente(const QString& pastaDados);

// What the server's tools may see of our environment: the language of their messages, the time
// zone of their date lines, the temporary folder and the safe PATH, never the caller's. Nothing
// else, since our environment may hold a secret a tool would pick up (MYSQL_PWD) or show to
// others.
QProcessEnvironment ambienteDaFerramenta();

// Writes the option file of arquivoDeOpcoes(senha) into `pasta` (a private runtime folder),
// created exclusively and owner-only; its path, or the reason. The caller removes it.
platform::Result<QString> gravarArquivoDeOpcoes(const QString& pasta, const QString& senha);

// How a server tool run by executarFerramenta ended.
struct FimDaFerramenta {
    platform::FimDoProcesso fim;
    // With fim.parado: "sem progresso por N minutos", and whether its session could not be ended.
    QString motivoParado;
    // Why the session of a tool that did not end by itself could not be ended on the server.
    QString sessaoNaoEncerrada;
};

// Runs a server tool (the dump tool, the client) of `processo` as root on the server `conexao`
// names (its host and port, or the installation's socket for "localhost"), with the
// installation's access in front of the given arguments: the password through a file only this
// program's user can read, in the process's runtime folder, removed with that folder when the
// tool ends; by default the server reached through the relay (ReleDoDump.h), so that a tool that
// does not end by itself has its server session ended (through `conexao`). A tool that neither
// writes nor reads for the installation's DUMP_PARADO_MIN minutes is ended. Its environment is
// ambienteDaFerramenta(). The failure's reason when it could not be run.
// `Sessao::Direta` connects the tool to the server itself, for a tool that only writes into a
// database of its own making, where no lock of another session can hold it and a tool that is
// ended takes its session with it: the relay's copy of every byte is then saved.
enum class Sessao { PeloRele, Direta };
platform::Result<FimDaFerramenta> executarFerramenta(const QSqlDatabase& conexao,
                                                     const ConfigInstalacao& instalacao,
                                                     platform::Processo processo,
                                                     Sessao sessao = Sessao::PeloRele);

// Receives the dump's bytes as the tool writes them; a failure ends the dump with its reason.
using Saida = std::function<platform::Status(const char* dados, qsizetype tamanho)>;

// Runs the dump tool (localizarFerramenta) through executarFerramenta for `banco`, with
// opcoesDoDump(), `--databases` when `incluirDatabase`, then `opcoesExtras`, handing every byte
// to `saida`. A tool that sends nothing for the installation's DUMP_PARADO_MIN minutes is ended
// ("Dump sem progresso por N minutos"), and so is its server session. Counts only when the tool
// ended with 0 and its output is not empty and ends with the closing line. Returns why the "bin"
// folder's tool was passed over (empty when it was not), or the failure's reason, which also says
// that.
platform::Result<QString> executar(const QSqlDatabase& conexao, const ConfigInstalacao& instalacao,
                                   const QString& pastaDados, const QString& banco,
                                   bool incluirDatabase, const QString& opcoesExtras,
                                   const Saida& saida);

// The same dump written by the tool itself into the open file `arquivo` (its standard output
// is that file: none of the dump passes through this process on its way there). `copia`, when
// set, is handed every byte as the file grows, on a thread of its own that reads the file
// behind the tool: a copy that falls behind never holds the tool back, and memory does not grow
// with the dump. The tool counts as making progress while the file grows.
platform::Result<QString> executarEmArquivo(const QSqlDatabase& conexao,
                                            const ConfigInstalacao& instalacao,
                                            const QString& pastaDados, const QString& banco,
                                            bool incluirDatabase, const QString& opcoesExtras,
                                            int arquivo, const Saida& copia);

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
