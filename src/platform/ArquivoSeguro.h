#pragma once

#include "platform/Result.h"

#include <QFile>
#include <QString>

// How the programs, which run as root beside the client's data, create and replace files: a new
// file is created exclusively and never through a link a user planted, with owner-only rights
// whatever the umask; a temporary name cannot be guessed; a final name is reached only by rename.
namespace platform {

// Owner-only files and folders for everything this process creates from here on. Called first
// thing in every program's main.
void restringirUmask();

// Opens `arquivo.fileName()` as a new file (fails when anything, a link included, is there
// already), with the rights `modo`. QFile owns the descriptor afterwards.
Status abrirNovo(QFile& arquivo, QIODevice::OpenMode abertura = QIODevice::WriteOnly,
                 unsigned modo = 0600);

// The prefix of every temporary file the programs create in a backup, external-copy or report
// folder (nomeImprevisivel(kPrefixoTemporario, ".sql")): a run killed half way leaves only
// such names behind, and the next run's start removes them by this prefix alone.
inline constexpr QLatin1String kPrefixoTemporario{".tolvtmp-"};

// An unguessable name for a temporary file: `<prefixo><16 random letters/digits><sufixo>`.
// Temporary names of the programs all come from here, so a leftover of a killed run is
// recognised by its prefix alone.
QString nomeImprevisivel(const QString& prefixo, const QString& sufixo = {});

// Creates a new file with an unguessable name in `pasta` (see abrirNovo) and opens `arquivo` on
// it (for writing, or as `abertura` says); returns its path.
Result<QString> criarTemporario(QFile& arquivo, const QString& pasta, const QString& prefixo,
                                const QString& sufixo = {}, unsigned modo = 0600,
                                QIODevice::OpenMode abertura = QIODevice::WriteOnly);

// Renames without ever replacing what `destino` names: fails with "existe" in the reason when it
// exists. Atomic (RENAME_NOREPLACE) where the file system has it; a hard link and an unlink where
// it has not; a file system with neither (a FAT drive) gets a check and a rename.
Status renomearSemSubstituir(const QString& origem, const QString& destino);
// True when renomearSemSubstituir failed only because the target exists.
bool falhouPorExistir(const Status& resultado);

// Flushes a file's data to the disk, and a folder's entries (after a create or rename in it).
Status sincronizarArquivo(const QString& caminho);
Status sincronizarPasta(const QString& pasta);

// Creates `caminho` and every missing folder above it with rights 0700 (whatever the umask);
// an existing folder is left as it is. Fails when a part is a link or not a folder.
Status criarPastaPrivada(const QString& caminho);

// A regular file that is not a link (the folder walks take nothing else: a link could name any
// file of the system, a FIFO would block the run).
bool arquivoRegular(const QString& caminho);

// Whether the file system holding `caminho` keeps Unix rights (a FAT, NTFS or CIFS drive does
// not: a mode asked for there is silently another).
bool guardaPermissoes(const QString& caminho);

} // namespace platform
