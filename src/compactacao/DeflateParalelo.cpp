#include "compactacao/DeflateParalelo.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace compactacao {

namespace {

// Deflate's window: a match can reach no further back than this.
constexpr qsizetype kJanela = 32 * 1024;

} // namespace

struct DeflateParalelo::Bloco {
    QByteArray entrada;
    QByteArray dicionario;
    bool ultimo = false;
    // Written by the worker before `pronto` is set under the mutex; read-only afterwards.
    QByteArray saida;
    quint32 crc = 0;
    qsizetype tamanho = 0;
    bool pronto = false;
};

DeflateParalelo::DeflateParalelo(const Opcoes& opcoes) : m_opcoes(opcoes) {
    m_atual.reserve(m_opcoes.tamanhoBloco);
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
        const qsizetype parte = std::min(tamanho, m_opcoes.tamanhoBloco - m_atual.size());
        m_atual.append(dados, parte);
        dados += parte;
        tamanho -= parte;
        if (m_atual.size() == m_opcoes.tamanhoBloco && !enviarBloco(false)) {
            return false;
        }
    }
    return !cancelado();
}

bool DeflateParalelo::concluir() {
    if (!enviarBloco(true)) {
        return false;
    }
    {
        std::lock_guard trava(m_mutex);
        m_concluido = true;
    }
    m_haSaida.notify_all();
    return true;
}

bool DeflateParalelo::enviarBloco(bool ultimo) {
    auto bloco = std::make_shared<Bloco>();
    bloco->entrada = std::move(m_atual);
    bloco->dicionario = m_dicionario;
    bloco->ultimo = ultimo;
    m_dicionario = bloco->entrada.right(kJanela);
    m_atual = QByteArray();
    m_atual.reserve(m_opcoes.tamanhoBloco);
    {
        std::unique_lock trava(m_mutex);
        m_haVaga.wait(trava, [this] {
            return m_cancelado || m_encerrar ||
                   m_emVoo.size() < static_cast<std::size_t>(m_opcoes.emVooMaximo);
        });
        if (m_cancelado || m_encerrar) {
            return false;
        }
        m_emVoo.push_back(bloco);
        m_fila.push_back(std::move(bloco));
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
    z_stream z{};
    // Raw deflate (negative window bits): the archive carries its own headers and CRC.
    if (deflateInit2(&z, m_opcoes.nivel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        cancelar(QStringLiteral("sem memoria para o compactador"));
        return;
    }
    for (;;) {
        std::shared_ptr<Bloco> bloco;
        {
            std::unique_lock trava(m_mutex);
            m_haTrabalho.wait(trava, [this] { return m_encerrar || !m_fila.empty(); });
            if (m_fila.empty()) {
                break;
            }
            bloco = std::move(m_fila.front());
            m_fila.pop_front();
        }

        const auto* entrada = reinterpret_cast<const Bytef*>(bloco->entrada.constData());
        const auto tamanho = static_cast<uInt>(bloco->entrada.size());
        bool ok = deflateReset(&z) == Z_OK;
        // After the reset, which brings back the level's own search.
        const BuscaDeflate& busca = m_opcoes.busca;
        if (ok && busca.cadeia > 0) {
            ok =
                deflateTune(&z, busca.bom, busca.adiamento, busca.suficiente, busca.cadeia) == Z_OK;
        }
        if (ok && !bloco->dicionario.isEmpty()) {
            ok = deflateSetDictionary(&z,
                                      reinterpret_cast<const Bytef*>(bloco->dicionario.constData()),
                                      static_cast<uInt>(bloco->dicionario.size())) == Z_OK;
        }
        // The bound covers a finished stream; a sync flush adds its empty stored block.
        QByteArray saida(static_cast<qsizetype>(deflateBound(&z, tamanho)) + 16, Qt::Uninitialized);
        z.next_in = const_cast<Bytef*>(entrada);
        z.avail_in = tamanho;
        const int descarga = bloco->ultimo ? Z_FINISH : Z_SYNC_FLUSH;
        while (ok) {
            z.next_out = reinterpret_cast<Bytef*>(saida.data()) + z.total_out;
            z.avail_out = static_cast<uInt>(saida.size() - static_cast<qsizetype>(z.total_out));
            const int r = deflate(&z, descarga);
            if (r == Z_STREAM_END || (descarga == Z_SYNC_FLUSH && r == Z_OK && z.avail_out > 0)) {
                break;
            }
            if (r != Z_OK && r != Z_BUF_ERROR) {
                ok = false;
                break;
            }
            saida.resize(saida.size() * 2);
        }
        if (!ok) {
            cancelar(QStringLiteral("falha do compactador (zlib)"));
            break;
        }
        saida.resize(static_cast<qsizetype>(z.total_out));
        const quint32 crc = static_cast<quint32>(crc32(0, entrada, tamanho));
        {
            std::lock_guard trava(m_mutex);
            bloco->saida = std::move(saida);
            bloco->crc = crc;
            bloco->tamanho = bloco->entrada.size();
            // The input and its primer are no longer needed: free them before the block is read.
            bloco->entrada = QByteArray();
            bloco->dicionario = QByteArray();
            bloco->pronto = true;
        }
        m_haSaida.notify_all();
    }
    deflateEnd(&z);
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
        const Bloco& bloco = *m_emVoo.front();
        const qint64 restante = bloco.saida.size() - m_lidoDoPrimeiro;
        const qint64 n = std::min(maximo, restante);
        std::memcpy(destino, bloco.saida.constData() + m_lidoDoPrimeiro, static_cast<size_t>(n));
        m_lidoDoPrimeiro += n;
        if (m_lidoDoPrimeiro == bloco.saida.size()) {
            m_crc = static_cast<quint32>(
                crc32_combine(m_crc, bloco.crc, static_cast<z_off_t>(bloco.tamanho)));
            m_tamanhoOriginal += static_cast<quint64>(bloco.tamanho);
            m_tamanhoCompactado += static_cast<quint64>(bloco.saida.size());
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
