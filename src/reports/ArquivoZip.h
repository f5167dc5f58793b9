#pragma once

#include <QList>
#include <QString>

// The one way the program makes a ZIP archive: the backup archives and every report archive.
// Entries are deflated and streamed from their files on disk, so a dump of hundreds of megabytes
// needs little memory; entries or archives past 4 GB get ZIP64 records on their own.
namespace compactacao {

struct ItemZip {
    QString arquivo; // the local file
    QString nome;    // its name inside the archive
};

// Writes the archive `destino` holding `itens`, in that order. The archive is written under a
// temporary name in the same folder and takes its real name only when complete, replacing an
// archive of that name; a failure leaves no partial file behind and an older archive untouched.
// Raises platform::Error with the archive's name and the reason (a missing or unreadable source
// file, a full disk, a folder that does not exist).
void criarZip(const QString& destino, const QList<ItemZip>& itens);

} // namespace compactacao
