#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

struct zip;

// Reading archives the program made, for the restore: the names they hold, one entry inflated
// as it is read, and the names of an archive on a server from its last bytes alone. Archives
// are opened as regular files through no link, as the folders they lie in may be writable by
// others.
namespace compactacao {

// The names of the entries of the archive `arquivo`, in the archive's order. Raises
// platform::Error with the archive's name and the reason.
QStringList entradasDoZip(const QString& arquivo);

// One entry of an archive inflated as it is read, for a dump too large to hold. The
// constructor raises platform::Error when the archive or the entry cannot be opened; ler() when
// the entry turns out damaged (its length and CRC-32 are checked at its end: LeituraDeDados).
class LeituraDeEntrada {
public:
    LeituraDeEntrada(const QString& arquivo, const QString& entrada);
    ~LeituraDeEntrada();
    LeituraDeEntrada(const LeituraDeEntrada&) = delete;
    LeituraDeEntrada& operator=(const LeituraDeEntrada&) = delete;

    // The entry's length once inflated.
    qint64 tamanho() const;
    // Up to `maximo` bytes, 0 at the end.
    qint64 ler(char* destino, qint64 maximo);

private:
    QString m_arquivo;
    QString m_entrada;
    zip* m_zip = nullptr;
    std::unique_ptr<class LeituraDeDados> m_leitura;
};

// The entry names of an archive of `tamanho` bytes from its last bytes `fim` alone: its end
// record and central directory, ZIP64 included. When `fim` does not reach back over the whole
// directory, the reason is empty and `inicio` gets the offset the bytes are needed from;
// otherwise the reason says what is wrong.
platform::Result<QStringList> entradasDoFinal(const QByteArray& fim, qint64 tamanho,
                                              qint64& inicio);

} // namespace compactacao
