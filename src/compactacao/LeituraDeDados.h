#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>

struct zip;

// The data of one entry of an open archive, inflated as it is read and checked at its end: its
// length and CRC-32 against those the archive states, and nothing left of the entry's bytes
// after its deflate stream ended. Deflated entries are inflated with ISA-L, three to five times
// as fast as zlib: the backup reads every archive back before it deletes anything, and a restore
// reads the archive whole before it touches the server, both while the technician waits.
namespace compactacao {

class LeituraDeDados {
public:
    // False from ok() (with motivo()) when the entry cannot be opened.
    LeituraDeDados(zip* arquivo, quint64 indice);
    ~LeituraDeDados();
    LeituraDeDados(const LeituraDeDados&) = delete;
    LeituraDeDados& operator=(const LeituraDeDados&) = delete;

    bool ok() const { return m_motivo.isEmpty(); }
    QString motivo() const { return m_motivo; }

    QString nome() const { return m_nome; }
    // The entry's length once inflated, as the archive states it.
    qint64 tamanho() const { return m_tamanho; }

    // Up to `maximo` bytes, 0 at the end (once the checks passed), -1 when the entry is
    // damaged (motivo() says how).
    qint64 ler(char* destino, qint64 maximo);

private:
    struct Estado;
    qint64 falhar(const QString& motivo);

    std::unique_ptr<Estado> m;
    QString m_nome;
    qint64 m_tamanho = 0;
    QString m_motivo;
};

} // namespace compactacao
