/*
 * Streams one archive entry forwards and answers 0 only after the end checks agree with the
 * archive's directory. The constructor takes the declared length and CRC-32, then chooses who
 * decodes: ISA-L for deflated data, libzip for other methods. Each read continues from the state
 * the previous one left, so calls must be sequential. A failure leaves its reason behind, which
 * makes later reads return -1. The archive handle is borrowed and must stay open as long as the
 * reader.
 */
#include "compactacao/LeituraDeDados.h"

#include <cstring>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zip.h>

namespace compactacao {

namespace {

// The entry's bytes are read in pieces of this size.
constexpr qsizetype kPedacoCompactado = 256 * 1024;

// The text describes the handle's latest error, so take it before another libzip call on that
// handle.
QString textoDoZip(zip_t* arquivo) {
    return QString::fromLocal8Bit(zip_strerror(arquivo));
}

} // namespace

// ISA-L keeps a pointer into `entrada` between calls, so that buffer must not change while
// `avail_in` is above zero.
struct LeituraDeDados::Estado {
    zip_file_t* fluxo = nullptr;
    bool deflate = false;
    inflate_state isal{};
    QByteArray entrada = QByteArray(kPedacoCompactado, Qt::Uninitialized);
    bool fimDaEntrada = false; // every byte of the entry was read
    bool fimDoFluxo = false;   // the deflate stream ended
    quint32 crcDeclarado = 0;
    // Advanced read by read for data libzip decodes; for deflate it is filled from ISA-L's own sum
    // only at the end.
    quint32 crc = 0;
    qint64 lidos = 0;
    bool concluida = false;
};

LeituraDeDados::LeituraDeDados(zip* arquivo, quint64 indice) : m(std::make_unique<Estado>()) {
    zip_stat_t st;
    zip_stat_init(&st);
    // libzip flags which fields it could fill; without all of these the end checks would compare
    // against nothing.
    constexpr zip_uint64_t kPrecisa =
        ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
    if (zip_stat_index(arquivo, indice, 0, &st) < 0 || (st.valid & kPrecisa) != kPrecisa) {
        m_motivo = QStringLiteral("a entrada %1 não pôde ser lida (%2).")
                       .arg(indice + 1)
                       .arg(textoDoZip(arquivo));
        return;
    }
    m_nome = QString::fromUtf8(st.name);
    m_tamanho = static_cast<qint64>(st.size);
    m->crcDeclarado = st.crc;
    m->deflate = st.comp_method == ZIP_CM_DEFLATE;
    // Deflated data is taken as it lies in the archive and inflated here; any other method is
    // libzip's to decode.
    const zip_flags_t modo = m->deflate ? ZIP_FL_COMPRESSED : 0;
    m->fluxo = zip_fopen_index(arquivo, indice, modo);
    if (m->fluxo == nullptr) {
        m_motivo = QStringLiteral("a entrada \"%1\" não pôde ser aberta (%2).")
                       .arg(m_nome, textoDoZip(arquivo));
        return;
    }
    if (m->deflate) {
        isal_inflate_init(&m->isal);
        // Raw deflate, its CRC-32 (the gzip one, as ZIP's) kept as it inflates.
        m->isal.crc_flag = ISAL_GZIP_NO_HDR;
    }
}

LeituraDeDados::~LeituraDeDados() {
    // Null when the constructor stopped before opening the entry.
    if (m->fluxo != nullptr) {
        zip_fclose(m->fluxo);
    }
}

// Setting the reason turns ok() false; the -1 lets ler() fail and return in one statement.
qint64 LeituraDeDados::falhar(const QString& motivo) {
    m_motivo = QStringLiteral("a entrada \"%1\" está danificada (%2).").arg(m_nome, motivo);
    return -1;
}

qint64 LeituraDeDados::ler(char* destino, qint64 maximo) {
    if (!ok()) {
        return -1;
    }
    // After a verified end, further calls repeat the 0 without running the checks again. A request
    // for no bytes also gets 0, which then says nothing about the end.
    if (m->concluida || maximo <= 0) {
        return 0;
    }
    qint64 produzidos = 0;
    if (!m->deflate) {
        const zip_int64_t n = zip_fread(m->fluxo, destino, static_cast<zip_uint64_t>(maximo));
        if (n < 0) {
            return falhar(QString::fromLocal8Bit(zip_file_strerror(m->fluxo)));
        }
        produzidos = n;
        m->crc = static_cast<quint32>(libdeflate_crc32(m->crc, destino, static_cast<size_t>(n)));
        m->fimDoFluxo = n == 0;
    } else {
        m->isal.next_out = reinterpret_cast<uint8_t*>(destino);
        // The counter has 32 bits: a request of 4 GiB would be cut to 0, so one call yields at
        // most 1 GiB.
        m->isal.avail_out = static_cast<uint32_t>(std::min<qint64>(maximo, 1 << 30));
        while (m->isal.avail_out > 0 && !m->fimDoFluxo) {
            // Refill only once ISA-L has taken everything, or unread input would be overwritten.
            // An empty read marks the entry's end, yet ISA-L is still called, since it may hold
            // output to deliver.
            if (m->isal.avail_in == 0 && !m->fimDaEntrada) {
                const zip_int64_t n = zip_fread(m->fluxo, m->entrada.data(),
                                                static_cast<zip_uint64_t>(m->entrada.size()));
                if (n < 0) {
                    return falhar(QString::fromLocal8Bit(zip_file_strerror(m->fluxo)));
                }
                m->fimDaEntrada = n == 0;
                m->isal.next_in = reinterpret_cast<uint8_t*>(m->entrada.data());
                m->isal.avail_in = static_cast<uint32_t>(n);
            }
            const uint32_t antes = m->isal.avail_out;
            const uint32_t entradaAntes = m->isal.avail_in;
            const int r = isal_inflate(&m->isal);
            if (r != ISAL_DECOMP_OK) {
                return falhar(QStringLiteral("deflate inválido, código %1 do ISA-L").arg(r));
            }
            m->fimDoFluxo = m->isal.block_state == ISAL_BLOCK_FINISH;
            // Truncated only when a call that began without input, at the entry's end, also
            // produced nothing; output alone still counts as progress.
            if (!m->fimDoFluxo && m->fimDaEntrada && m->isal.avail_in == 0 &&
                antes == m->isal.avail_out && entradaAntes == 0) {
                return falhar(QStringLiteral("o fluxo deflate termina antes do fim"));
            }
        }
        produzidos = static_cast<qint64>(reinterpret_cast<char*>(m->isal.next_out) - destino);
    }
    m->lidos += produzidos;
    // The checks wait for a call that produces nothing, so bytes handed out earlier are unverified
    // until the caller sees 0.
    if (produzidos > 0) {
        return produzidos;
    }
    if (m->lidos != m_tamanho) {
        return falhar(
            QStringLiteral("%1 bytes, e o arquivo registra %2").arg(m->lidos).arg(m_tamanho));
    }
    if (m->deflate) {
        // Whatever follows the stream's end inside the entry is no part of it: a reader that
        // stops at the first final block would not see that the rest is lost.
        char sobra = 0;
        // Leftovers may sit in the buffer or still be unread in the entry, hence the one-byte
        // probe; a read error (-1) is refused here too.
        if (m->isal.avail_in != 0 || (!m->fimDaEntrada && zip_fread(m->fluxo, &sobra, 1) != 0)) {
            return falhar(QStringLiteral("há dados depois do fim do fluxo deflate"));
        }
        m->crc = m->isal.crc;
    }
    if (m->crc != m->crcDeclarado) {
        return falhar(QStringLiteral("CRC-32 %1; o arquivo registra %2")
                          .arg(m->crc, 8, 16, QLatin1Char('0'))
                          .arg(m->crcDeclarado, 8, 16, QLatin1Char('0')));
    }
    m->concluida = true;
    return 0;
}

} // namespace compactacao
