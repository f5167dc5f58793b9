#pragma once

#include "compactacao/DeflateParalelo.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The one way the program makes a ZIP archive: the backup archives and every report archive.
// Entries are deflated and streamed from their files on disk, so a dump of hundreds of megabytes
// needs little memory; entries or archives past 4 GB get ZIP64 records on their own.
//
// An archive counts only when complete: it is written into a file of its folder created for it
// alone (exclusively, through no link, owner-only, under an unguessable ".tolvtmp-" name),
// flushed to the disk, read back whole from the disk (verificarZip's check, and every entry
// present under its name, as long as the file packed into it), and only then given its name;
// the folder is flushed after the rename. A failure leaves no partial file behind and an older
// archive untouched.
namespace compactacao {

struct ItemZip {
    QString arquivo; // the local file
    QString nome;    // its name inside the archive
};

// Writes the archive `destino` holding `itens`, in that order, replacing a file of that name (a
// report archive made again the same day). Raises platform::Error with the archive's name and
// the reason (a missing or unreadable source file, a full disk, a folder that does not exist, a
// check that failed).
void criarZip(const QString& destino, const QList<ItemZip>& itens);

// Reads the archive `arquivo` back whole from the disk (its cached pages dropped first): the
// central directory agreeing with the local headers, every entry inflated and its length and
// CRC-32 compared with those the archive states. Raises platform::Error with the archive's name
// and the first fault (a damaged or truncated archive, a link, a file that is not there).
void verificarZip(const QString& arquivo);

// The time this process has spent reading archives back, in milliseconds (the benchmark prints
// it).
qint64 tempoDeReleituraMs();

// Tests only: `gancho` runs with the temporary file's path after an archive was written and
// flushed and before it is read back, so that a test can damage the file on the disk as a
// failing disk would. An empty function removes it.
void definirGanchoAntesDaReleitura(std::function<void(const QString&)> gancho);

// The deflate of ZipEmFluxo's streamed entry, a dump the backup waits for and that crosses the
// client's internet link: libdeflate's level 5 in pieces of a megabyte. On the dump of an ERP
// database it makes 0.963 of zip -6's archive with 0.4 of the CPU time zlib's level 6 takes;
// level 6 would cost a third more time for 1 % less, pieces of 256 KB would be 0.5 % larger.
inline constexpr int kNivelDoFluxo = 5;
inline constexpr qsizetype kPedacoDoFluxo = 1024 * 1024;

// An archive whose first entry is compressed while its data is still being produced, on several
// cores, and stored as it comes: the wall time of making a file and packing it approaches the
// longer of the two instead of their sum, and memory stays bounded whatever the file's size.
//
// The producer hands every byte of `fluxo` to escrever() as it also writes them to
// `fluxo.arquivo`; the check at the end compares the entry with that file. The files of `outros`
// follow it in the archive. The archive is written on threads of its own from construction on;
// it takes its name in concluir(), never replacing a file of that name (each archive is a
// client's backup), or is thrown away by cancelar() or the destructor.
class ZipEmFluxo {
public:
    // Raises platform::Error when the archive cannot be begun (an unreadable file of `outros`,
    // a folder that does not exist).
    ZipEmFluxo(const QString& destino, const ItemZip& fluxo, const QList<ItemZip>& outros);
    ~ZipEmFluxo();
    ZipEmFluxo(const ZipEmFluxo&) = delete;
    ZipEmFluxo& operator=(const ZipEmFluxo&) = delete;

    // Waits while the compression is behind. False, dropping the bytes, once the archive has
    // failed or was cancelled: the producer may go on with its file alone, and concluir() tells
    // why.
    bool escrever(const char* dados, qsizetype tamanho);

    // The data is not to be kept (the producer failed): the archive is thrown away.
    void cancelar(const QString& motivo);

    // Marks the end of the data, waits until the archive is written, checks it and gives it its
    // name.
    // Raises platform::Error with the archive's name and the reason (a file of its name that
    // appeared meanwhile among them).
    void concluir();

private:
    struct Estado;
    std::unique_ptr<Estado> m;
};

} // namespace compactacao
