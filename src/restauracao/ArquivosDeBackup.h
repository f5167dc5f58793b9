#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace net {
class FtpClient;
}

// The backup archives of a client that a restore can start from: in the local backup folder,
// the external copy folder and the FTP server's backup folder.
namespace restauracao {

enum class Lugar { Local, Externo, Ftp };

// "local", "externo", "ftp": as the list shows it.
QString nomeDoLugar(Lugar lugar);

struct ArquivoDeBackup {
    QString nome; // the archive's file name
    Lugar lugar = Lugar::Local;
    QString caminho; // the local file; for the FTP server the name in its backup folder
    qint64 tamanho = -1;
    // The newest dump the archive holds (an archive may also hold leftover dumps of earlier
    // runs) and when it was made; empty and invalid when the archive's directory could not be
    // read, and then `problema` says why.
    QString dump;
    QDateTime dataDoDump;
    QString problema;
};

// Whether `nome` is one of the names the backup gives the archives of `handle`:
// H<h>P<yyyyMMddHHmmss>.zip, H<h>T<...>.zip, the upload names H<h>DB.zip and
// H<h>D<ddMMyyyy>DB.zip.
bool arquivoDoHandle(const QString& nome, int handle);

// When a dump named by the backup (<yyyyMMddHHmmss>.sql, <yyyyMMddHHmmss>-<n>.sql) was made;
// invalid for any other name.
QDateTime momentoDoDump(const QString& nome);

// The ".sql" entries of an archive, newest first (by the moment in their names, then by the
// number after it).
QStringList dumpsDoArquivo(const QStringList& entradas);

// The archives of `handle` in the folder `pasta` (regular files only), each with its newest
// dump. A folder that does not exist holds none.
QList<ArquivoDeBackup> listarPasta(const QString& pasta, int handle, Lugar lugar);

// The archives of `handle` in the current folder of the FTP session (read-only: NLST, SIZE,
// MDTM, and the last bytes of each archive for its directory). Raises net::FtpError when the
// folder cannot be listed.
QList<ArquivoDeBackup> listarFtp(net::FtpClient& ftp, int handle);

// Newest dump first, as the list shows them; archives whose dump is unknown last, by name.
void ordenar(QList<ArquivoDeBackup>& arquivos);

} // namespace restauracao
