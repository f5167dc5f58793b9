#pragma once

#include <QString>
#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Raw deflate of one stream on several cores at once, for the archive entry of a dump that is
// still being written: the bytes arrive through escrever() on one thread and leave, compressed
// and in order, through ler() on another.
//
// The stream is cut into blocks that workers compress independently, each primed with the last
// 32 KB of the block before it so that matches reach across the cut and the ratio stays that of
// one stream. Every block but the last ends with a sync flush, which leaves it byte-aligned and
// non-final, so the blocks simply follow each other; the last one is final. The CRC-32 of the
// whole is combined from the blocks' own.
//
// Memory stays bounded whatever the stream's length: escrever() waits while `emVooMaximo` blocks
// are queued, compressed or not yet read.
namespace compactacao {

// How far zlib searches for matches (deflateTune), in its own terms: the match length above which
// the search is cut short, the length past which no lazy match is tried, the length that ends the
// search, the longest hash chain followed. All zero: the level's own.
struct BuscaDeflate {
    int bom = 0;
    int adiamento = 0;
    int suficiente = 0;
    int cadeia = 0;
};

class DeflateParalelo {
public:
    struct Opcoes {
        int nivel = 6;
        BuscaDeflate busca;
        int trabalhadores = 2;
        qsizetype tamanhoBloco = 128 * 1024;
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
    struct Bloco;
    bool enviarBloco(bool ultimo);
    void trabalhar();

    const Opcoes m_opcoes;

    mutable std::mutex m_mutex;
    std::condition_variable m_haTrabalho; // a block waits for a worker, or the end
    std::condition_variable m_haSaida;    // the first block in order is ready, or the end
    std::condition_variable m_haVaga;     // a block left the pipeline, or the end

    // Blocks in order from the oldest not fully read; m_fila holds those no worker took yet.
    std::deque<std::shared_ptr<Bloco>> m_emVoo;
    std::deque<std::shared_ptr<Bloco>> m_fila;
    bool m_concluido = false;
    bool m_cancelado = false;
    bool m_encerrar = false;
    QString m_motivo;

    // Producer's own state: the block being filled and the tail of the one before it.
    QByteArray m_atual;
    QByteArray m_dicionario;
    quint64 m_proximoIndice = 0;

    // Consumer's own state.
    qsizetype m_lidoDoPrimeiro = 0;
    quint32 m_crc = 0;
    quint64 m_tamanhoOriginal = 0;
    quint64 m_tamanhoCompactado = 0;

    std::vector<std::thread> m_trabalhadores;
};

} // namespace compactacao
