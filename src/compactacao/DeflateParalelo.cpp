#include "compactacao/DeflateParalelo.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <libdeflate.h>
#include <zlib.h>

namespace compactacao {

namespace {

std::atomic<qint64> g_nsDeEspera{0};

// What fecharSemFinal may add to a piece: an empty stored block, whose three header bits may
// not fit in the piece's last byte.
constexpr qsizetype kFolgaDaEmenda = 5;

// The whole stream when its last piece is empty (the data ended on a cut, or there was none):
// an empty final block of fixed codes, its end-of-block code alone.
const QByteArray kBlocoFinalVazio("\x03\x00", 2);

// Finds where a stream's last deflate block begins and ends by inflating it once: deflate marks
// no block boundary any other way. Holds its inflate state across pieces, as a worker does.
class Emenda {
public:
    Emenda() : m_descarte(256 * 1024, Qt::Uninitialized) {
        m_pronta = inflateInit2(&m_z, -15) == Z_OK;
    }
    ~Emenda() {
        if (m_pronta) {
            inflateEnd(&m_z);
        }
    }
    Emenda(const Emenda&) = delete;
    Emenda& operator=(const Emenda&) = delete;

    bool pronta() const { return m_pronta; }

    // `dados` holds one whole stream of `tamanho` bytes and room for kFolgaDaEmenda more. The
    // new length, or -1 when the stream is damaged, cut short or followed by other bytes.
    qsizetype fechar(unsigned char* dados, qsizetype tamanho) {
        if (!m_pronta || tamanho <= 0 || inflateReset(&m_z) != Z_OK) {
            return -1;
        }
        m_z.next_in = dados;
        m_z.avail_in = static_cast<uInt>(tamanho);
        // Raw inflate does not stop before the first block: its header is at bit 0.
        quint64 cabecalho = 0;
        quint64 fim = 0;
        for (;;) {
            m_z.next_out = reinterpret_cast<Bytef*>(m_descarte.data());
            m_z.avail_out = static_cast<uInt>(m_descarte.size());
            // Z_BLOCK stops at every block's end. Z_BUF_ERROR says the call made no progress,
            // which inside a block means that the input ran out.
            const int r = inflate(&m_z, Z_BLOCK);
            if (r != Z_OK && r != Z_BUF_ERROR) {
                return -1;
            }
            const int tipo = m_z.data_type;
            if ((tipo & 128) == 0) {
                if (r == Z_BUF_ERROR) {
                    return -1;
                }
                continue; // stopped for room, inside a block
            }
            // The bits left over in the bit buffer belong to the last byte taken; more than
            // seven would make the position below wrong.
            if ((tipo & 0x38) != 0) {
                return -1;
            }
            const quint64 posicao = quint64(m_z.total_in) * 8 - quint64(tipo & 7);
            if ((tipo & 64) != 0) {
                fim = posicao; // the final block ended here
                break;
            }
            cabecalho = posicao;
        }
        if (m_z.avail_in != 0 || (fim + 7) / 8 != quint64(tamanho)) {
            return -1;
        }
        // The final bit is the first of the block's header, deflate's bits counted from each
        // byte's lowest.
        dados[cabecalho / 8] &= static_cast<unsigned char>(~(1u << (cabecalho % 8)));
        const unsigned usados = static_cast<unsigned>(fim % 8); // of the last byte; 0: all
        qsizetype n = tamanho;
        if (usados != 0) {
            dados[n - 1] &= static_cast<unsigned char>((1u << usados) - 1);
        }
        // The stored block's header (three zero bits: not final, stored) goes into the spare
        // bits when there are three, else into a byte of its own; either way padding follows to
        // the byte boundary, then the length 0 and its complement.
        const unsigned livres = usados == 0 ? 0 : 8 - usados;
        if (livres < 3) {
            dados[n++] = 0x00;
        }
        const unsigned char vazio[] = {0x00, 0x00, 0xFF, 0xFF};
        std::memcpy(dados + n, vazio, sizeof vazio);
        return n + qsizetype(sizeof vazio);
    }

private:
    z_stream m_z{};
    bool m_pronta = false;
    // What the walk inflates, thrown away: only the blocks' boundaries are wanted.
    QByteArray m_descarte;
};

} // namespace

qint64 tempoDeEsperaDoProdutorMs() {
    return g_nsDeEspera.load() / 1000000;
}

std::optional<QByteArray> fecharSemFinal(const QByteArray& fluxo) {
    Emenda emenda;
    QByteArray peca = fluxo;
    peca.resize(fluxo.size() + kFolgaDaEmenda);
    const qsizetype n = emenda.fechar(reinterpret_cast<unsigned char*>(peca.data()), fluxo.size());
    if (n < 0) {
        return std::nullopt;
    }
    peca.resize(n);
    return peca;
}

struct DeflateParalelo::Pedaco {
    QByteArray entrada;
    bool ultimo = false;
    // Written by the worker before `pronto` is set under the mutex; read-only afterwards.
    QByteArray saida;
    quint32 crc = 0;
    qsizetype tamanho = 0;
    bool pronto = false;
};

DeflateParalelo::DeflateParalelo(const Opcoes& opcoes) : m_opcoes(opcoes) {
    m_atual.reserve(m_opcoes.tamanhoPedaco);
    const int trabalhadores = std::max(1, m_opcoes.trabalhadores);
    m_trabalhadores.reserve(static_cast<std::size_t>(trabalhadores));
    for (int i = 0; i < trabalhadores; ++i) {
        m_trabalhadores.emplace_back([this] { trabalhar(); });
    }
}

DeflateParalelo::~DeflateParalelo() {
    {
        std::lock_guard trava(m_mutex);
        m_encerrar = true;
    }
    m_haTrabalho.notify_all();
    m_haSaida.notify_all();
    m_haVaga.notify_all();
    for (std::thread& t : m_trabalhadores) {
        t.join();
    }
}

bool DeflateParalelo::escrever(const char* dados, qsizetype tamanho) {
    while (tamanho > 0) {
        const qsizetype parte = std::min(tamanho, m_opcoes.tamanhoPedaco - m_atual.size());
        m_atual.append(dados, parte);
        dados += parte;
        tamanho -= parte;
        if (m_atual.size() == m_opcoes.tamanhoPedaco && !enviarPedaco(false)) {
            return false;
        }
    }
    return !cancelado();
}

bool DeflateParalelo::concluir() {
    if (!enviarPedaco(true)) {
        return false;
    }
    {
        std::lock_guard trava(m_mutex);
        m_concluido = true;
    }
    m_haSaida.notify_all();
    return true;
}

bool DeflateParalelo::enviarPedaco(bool ultimo) {
    auto pedaco = std::make_shared<Pedaco>();
    pedaco->entrada = std::move(m_atual);
    pedaco->ultimo = ultimo;
    m_atual = QByteArray();
    if (!ultimo) {
        m_atual.reserve(m_opcoes.tamanhoPedaco);
    }
    {
        std::unique_lock trava(m_mutex);
        const auto haVaga = [this] {
            return m_cancelado || m_encerrar ||
                   m_emVoo.size() < static_cast<std::size_t>(m_opcoes.emVooMaximo);
        };
        if (!haVaga()) {
            const auto inicio = std::chrono::steady_clock::now();
            m_haVaga.wait(trava, haVaga);
            g_nsDeEspera += std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now() - inicio)
                                .count();
        }
        if (m_cancelado || m_encerrar) {
            return false;
        }
        m_emVoo.push_back(pedaco);
        m_fila.push_back(std::move(pedaco));
    }
    m_haTrabalho.notify_one();
    return true;
}

void DeflateParalelo::cancelar(const QString& motivo) {
    {
        std::lock_guard trava(m_mutex);
        if (!m_cancelado) {
            m_cancelado = true;
            m_motivo = motivo;
        }
        m_fila.clear();
    }
    m_haTrabalho.notify_all();
    m_haSaida.notify_all();
    m_haVaga.notify_all();
}

bool DeflateParalelo::cancelado() const {
    std::lock_guard trava(m_mutex);
    return m_cancelado;
}

QString DeflateParalelo::motivo() const {
    std::lock_guard trava(m_mutex);
    return m_motivo;
}

void DeflateParalelo::trabalhar() {
    struct Compactador {
        libdeflate_compressor* c;
        ~Compactador() { libdeflate_free_compressor(c); }
    } compactador{libdeflate_alloc_compressor(m_opcoes.nivel)};
    Emenda emenda;
    if (compactador.c == nullptr || !emenda.pronta()) {
        cancelar(QStringLiteral("sem memoria para o compactador"));
        return;
    }
    // libdeflate's output before it is cut to its length: the bound of a whole piece and room
    // for the seam, kept from piece to piece.
    QByteArray area;
    for (;;) {
        std::shared_ptr<Pedaco> pedaco;
        {
            std::unique_lock trava(m_mutex);
            m_haTrabalho.wait(trava, [this] { return m_encerrar || !m_fila.empty(); });
            if (m_fila.empty()) {
                break;
            }
            pedaco = std::move(m_fila.front());
            m_fila.pop_front();
        }

        const QByteArray& entrada = pedaco->entrada;
        QByteArray saida;
        bool ok = true;
        if (entrada.isEmpty()) {
            // libdeflate would make an empty stored block of it, final: nothing to add but the
            // end of the stream.
            if (pedaco->ultimo) {
                saida = kBlocoFinalVazio;
            }
        } else {
            const auto limite = static_cast<qsizetype>(libdeflate_deflate_compress_bound(
                compactador.c, static_cast<size_t>(entrada.size())));
            if (area.size() < limite + kFolgaDaEmenda) {
                area.resize(limite + kFolgaDaEmenda);
            }
            auto* bruto = reinterpret_cast<unsigned char*>(area.data());
            auto n = static_cast<qsizetype>(libdeflate_deflate_compress(
                compactador.c, entrada.constData(), static_cast<size_t>(entrada.size()), bruto,
                static_cast<size_t>(limite)));
            ok = n > 0;
            if (ok && !pedaco->ultimo) {
                n = emenda.fechar(bruto, n);
                ok = n > 0;
            }
            if (ok) {
                // A copy of its own length: the area's bound would stay allocated with every
                // piece waiting to be read.
                saida = QByteArray(area.constData(), n);
            }
        }
        if (!ok) {
            cancelar(QStringLiteral("falha do compactador (libdeflate)"));
            break;
        }
        const auto crc = static_cast<quint32>(
            libdeflate_crc32(0, entrada.constData(), static_cast<size_t>(entrada.size())));
        {
            std::lock_guard trava(m_mutex);
            pedaco->saida = std::move(saida);
            pedaco->crc = crc;
            pedaco->tamanho = entrada.size();
            // The input is no longer needed: free it before the piece is read.
            pedaco->entrada = QByteArray();
            pedaco->pronto = true;
        }
        m_haSaida.notify_all();
    }
}

qint64 DeflateParalelo::ler(char* destino, qint64 maximo) {
    std::unique_lock trava(m_mutex);
    for (;;) {
        m_haSaida.wait(trava, [this] {
            return m_cancelado || m_encerrar || (!m_emVoo.empty() && m_emVoo.front()->pronto) ||
                   (m_emVoo.empty() && m_concluido);
        });
        if (m_cancelado || m_encerrar) {
            return -1;
        }
        if (m_emVoo.empty()) {
            return 0;
        }
        const Pedaco& pedaco = *m_emVoo.front();
        const qint64 restante = pedaco.saida.size() - m_lidoDoPrimeiro;
        const qint64 n = std::min(maximo, restante);
        std::memcpy(destino, pedaco.saida.constData() + m_lidoDoPrimeiro, static_cast<size_t>(n));
        m_lidoDoPrimeiro += n;
        if (m_lidoDoPrimeiro == pedaco.saida.size()) {
            m_crc = static_cast<quint32>(
                crc32_combine(m_crc, pedaco.crc, static_cast<z_off_t>(pedaco.tamanho)));
            m_tamanhoOriginal += static_cast<quint64>(pedaco.tamanho);
            m_tamanhoCompactado += static_cast<quint64>(pedaco.saida.size());
            m_lidoDoPrimeiro = 0;
            m_emVoo.pop_front();
            m_haVaga.notify_one();
        }
        if (n > 0 || maximo == 0) {
            return n;
        }
    }
}

quint32 DeflateParalelo::crc() const {
    std::lock_guard trava(m_mutex);
    return m_crc;
}

quint64 DeflateParalelo::tamanhoOriginal() const {
    std::lock_guard trava(m_mutex);
    return m_tamanhoOriginal;
}

quint64 DeflateParalelo::tamanhoCompactado() const {
    std::lock_guard trava(m_mutex);
    return m_tamanhoCompactado;
}

} // namespace compactacao
