#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Raw deflate of one stream on several cores at once, for the archive entry of a dump that is
// still being written: the bytes arrive through escrever() on one thread and leave, compressed
// and in order, through ler() on another.
//
// The stream is cut into pieces that workers compress independently with libdeflate, which is
// three times as fast as zlib for a smaller result but only makes whole streams: each piece
// comes out as a stream of its own, its last deflate block marked final. Every piece but the
// last is then made one that another may follow (fecharSemFinal), as zlib's sync flush would
// have left it, so the pieces simply follow each other as one stream; the last one keeps its
// final block. Each piece starts without the data before it (libdeflate takes no preset
// dictionary), which costs a little ratio at every cut: pieces of a megabyte keep that small.
// The CRC-32 of the whole is combined from the pieces' own.
//
// Memory stays bounded whatever the stream's length: escrever() waits while `emVooMaximo` pieces
// are queued, compressed or not yet read.
namespace compactacao {

class DeflateParalelo {
public:
    struct Opcoes {
        int nivel = 5; // libdeflate's, 1 to 12
        int trabalhadores = 2;
        qsizetype tamanhoPedaco = 1024 * 1024;
        int emVooMaximo = 8;
    };

    explicit DeflateParalelo(const Opcoes& opcoes);
    ~DeflateParalelo();
    DeflateParalelo(const DeflateParalelo&) = delete;
    DeflateParalelo& operator=(const DeflateParalelo&) = delete;

    // The producer's side. Both return false, dropping the bytes, once the stream was cancelled;
    // concluir() marks the end of the data (nothing may follow).
    bool escrever(const char* dados, qsizetype tamanho);
    bool concluir();

    // Either side, or a third thread: ends the stream as failed. Waiting calls return at once;
    // the first reason given is kept.
    void cancelar(const QString& motivo);
    bool cancelado() const;
    QString motivo() const;

    // The consumer's side: up to `maximo` bytes of the compressed stream, in order, waiting for
    // them while they are being made; 0 at the end of the stream, -1 once it was cancelled.
    qint64 ler(char* destino, qint64 maximo);

    // Known once ler() has returned 0.
    quint32 crc() const;
    quint64 tamanhoOriginal() const;
    quint64 tamanhoCompactado() const;

private:
    struct Pedaco;
    bool enviarPedaco(bool ultimo);
    void trabalhar();

    const Opcoes m_opcoes;

    mutable std::mutex m_mutex;
    std::condition_variable m_haTrabalho; // a piece waits for a worker, or the end
    std::condition_variable m_haSaida;    // the first piece in order is ready, or the end
    std::condition_variable m_haVaga;     // a piece left the pipeline, or the end

    // Pieces in order from the oldest not fully read; m_fila holds those no worker took yet.
    std::deque<std::shared_ptr<Pedaco>> m_emVoo;
    std::deque<std::shared_ptr<Pedaco>> m_fila;
    bool m_concluido = false;
    bool m_cancelado = false;
    bool m_encerrar = false;
    QString m_motivo;

    // Producer's own state: the piece being filled.
    QByteArray m_atual;

    // Consumer's own state.
    qsizetype m_lidoDoPrimeiro = 0;
    quint32 m_crc = 0;
    quint64 m_tamanhoOriginal = 0;
    quint64 m_tamanhoCompactado = 0;

    std::vector<std::thread> m_trabalhadores;
};

// The time producers of this process have waited for room in a compressor, in milliseconds: for
// the backup, how long the archive following the dump's file waited for its compression (the
// benchmark prints it; the dump itself never waits, it writes its file).
qint64 tempoDeEsperaDoProdutorMs();

// `fluxo`, one whole raw deflate stream, made a piece that more deflate data may follow: the
// final bit of its last block cleared, its spare bits zeroed and an empty stored block appended
// (4 or 5 bytes, as zlib's sync flush writes it), so that it ends non-final on a byte boundary.
// Nothing when `fluxo` is not exactly one sound stream. The workers' own step, open to tests.
std::optional<QByteArray> fecharSemFinal(const QByteArray& fluxo);

} // namespace compactacao
