/*
 * Lists a ZIP's entries and reads one of them, from a local file through libzip or, for the
 * listing, from just the archive's last bytes. The file side opens the archive, finds the entry
 * and delegates its data to LeituraDeDados, throwing on failure. The tail side opens nothing: it
 * walks from the end record, through the ZIP64 record if needed, to the central directory. When
 * the bytes given start too late, it returns a failure without text and sets `inicio` to where
 * they should start, so the caller can ask again.
 */
#include "compactacao/LeituraZip.h"

#include "compactacao/LeituraDeDados.h"
#include "platform/Error.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace compactacao {

namespace {

platform::Error erroDoArquivo(const QString& arquivo, const QString& motivo) {
    return platform::Error(QStringLiteral("Erro ao ler o arquivo \"%1\": %2").arg(arquivo, motivo));
}

// The archive opened for reading as a regular file through no link.
zip_t* abrir(const QString& arquivo) {
    // O_NOFOLLOW refuses a link only as the path's last component. O_NONBLOCK keeps the open from
    // hanging on a FIFO with no writer; it is removed once the file proves regular.
    const int fd = ::open(QFile::encodeName(arquivo).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw erroDoArquivo(arquivo, QString::fromLocal8Bit(std::strerror(errno)));
    }
    // Checking the open descriptor, not the path, ensures that the file examined is the one read.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw erroDoArquivo(arquivo, QStringLiteral("não é um arquivo comum."));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here the stream owns the descriptor, and closing the stream closes both.
    FILE* fluxo = ::fdopen(fd, "rb");
    if (fluxo == nullptr) {
        // close() may overwrite errno, so it is saved first.
        const int erro = errno;
        ::close(fd);
        throw erroDoArquivo(arquivo, QString::fromLocal8Bit(std::strerror(erro)));
    }
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t* fonte = zip_source_filep_create(fluxo, 0, -1, &erro);
    // Once this succeeds the archive owns the source and, through it, the stream; after a failure
    // the source is still ours to free.
    zip_t* z = fonte == nullptr ? nullptr : zip_open_from_source(fonte, ZIP_RDONLY, &erro);
    if (z == nullptr) {
        // Copied before zip_error_fini, which may free the text.
        const QString motivo = QString::fromLocal8Bit(zip_error_strerror(&erro));
        zip_error_fini(&erro);
        if (fonte != nullptr) {
            zip_source_free(fonte); // closes the stream
        } else {
            std::fclose(fluxo);
        }
        throw erroDoArquivo(arquivo, motivo);
    }
    zip_error_fini(&erro);
    return z;
}

// Read as unsigned, so that bytes from 0x80 up are not sign-extended: 0x80 0x01 gives 384.
quint16 le16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<quint16>(u[0] | (u[1] << 8));
}

// Each byte is widened before its shift; a high byte of 0x80 or more shifted by 24 would not fit a
// signed int.
quint32 le32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<quint32>(u[0]) | (static_cast<quint32>(u[1]) << 8) |
           (static_cast<quint32>(u[2]) << 16) | (static_cast<quint32>(u[3]) << 24);
}

quint64 le64(const char* p) {
    return static_cast<quint64>(le32(p)) | (static_cast<quint64>(le32(p + 4)) << 32);
}

} // namespace

// Throws if the archive cannot be opened. Entries whose name libzip cannot give are skipped, so
// positions in the list need not match archive indices.
QStringList entradasDoZip(const QString& arquivo) {
    zip_t* z = abrir(arquivo);
    QStringList nomes;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* nome = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (nome != nullptr) {
            nomes << QString::fromUtf8(nome);
        }
    }
    // Closes without writing; the names were already copied out of the archive's memory.
    zip_discard(z);
    return nomes;
}

LeituraDeEntrada::LeituraDeEntrada(const QString& arquivo, const QString& entrada)
    : m_arquivo(arquivo), m_entrada(entrada) {
    m_zip = abrir(arquivo);
    const zip_int64_t indice = zip_name_locate(m_zip, entrada.toUtf8().constData(), 0);
    // The destructor does not run when a constructor throws, so each failure path releases the
    // archive itself.
    if (indice < 0) {
        zip_discard(m_zip);
        m_zip = nullptr;
        throw erroDoArquivo(arquivo,
                            QStringLiteral("a entrada \"%1\" não está no arquivo.").arg(entrada));
    }
    m_leitura = std::make_unique<LeituraDeDados>(m_zip, static_cast<zip_uint64_t>(indice));
    if (!m_leitura->ok()) {
        const QString motivo = m_leitura->motivo();
        // The entry's stream must close before its archive, here as in the destructor.
        m_leitura.reset();
        zip_discard(m_zip);
        m_zip = nullptr;
        throw erroDoArquivo(arquivo, motivo);
    }
}

LeituraDeEntrada::~LeituraDeEntrada() {
    m_leitura.reset();
    if (m_zip != nullptr) {
        zip_discard(m_zip);
    }
}

qint64 LeituraDeEntrada::tamanho() const {
    return m_leitura->tamanho();
}

// Turns the reader's -1 into an exception, so callers see only a byte count or 0 at the end.
qint64 LeituraDeEntrada::ler(char* destino, qint64 maximo) {
    const qint64 n = m_leitura->ler(destino, maximo);
    if (n < 0) {
        throw erroDoArquivo(m_arquivo, m_leitura->motivo());
    }
    return n;
}

// `fim` must be the archive's last bytes, up to its very end, and `tamanho` the whole length. Only
// the missing text marks a request for more, as `inicio` may be 0 in that case too.
platform::Result<QStringList> entradasDoFinal(const QByteArray& fim, qint64 tamanho,
                                              qint64& inicio) {
    // Every number below comes from the server's bytes: each is bounded by what is known before
    // it is added to anything or used as an offset into `fim`.
    inicio = 0;
    const auto danificado = [](const char* parte) {
        return platform::failure(
            QStringLiteral("o %1 do arquivo está danificado.").arg(QString::fromLatin1(parte)));
    };
    if (tamanho < 0 || fim.size() > tamanho) {
        return platform::failure(QStringLiteral("o final recebido é maior que o arquivo."));
    }
    // Turns archive offsets into positions in `fim`: with 100000 bytes in all and 70000 received,
    // base is 30000 and offset 30500 is at d + 500.
    const qint64 base = tamanho - fim.size(); // the offset of fim's first byte in the archive
    const auto total = static_cast<quint64>(tamanho);
    const char* d = fim.constData();
    // The end record: 22 bytes and a comment of at most 65535, found from the end.
    qsizetype fimRegistro = -1;
    for (qsizetype i = fim.size() - 22; i >= 0 && i >= fim.size() - 22 - 65535; --i) {
        // The comment must end exactly where `fim` does, which rejects a signature that merely
        // occurs inside it: in 100 bytes, a record at 70 needs a comment of 8.
        if (le32(d + i) == 0x06054b50u && i + 22 + le16(d + i + 20) == fim.size()) {
            fimRegistro = i;
            break;
        }
    }
    if (fimRegistro < 0) {
        // The record may still lie earlier if the window is shorter than its longest reach. For an
        // archive of 1000000 bytes, `inicio` becomes 934443.
        if (base > 0 && fim.size() < 22 + 65535) {
            inicio = std::max<qint64>(0, tamanho - 22 - 65535);
            return platform::failure(QString());
        }
        return platform::failure(QStringLiteral("o fim do arquivo não é o de um arquivo ZIP."));
    }
    quint64 entradas = le16(d + fimRegistro + 10);
    quint64 tamanhoDir = le32(d + fimRegistro + 12);
    quint64 inicioDir = le32(d + fimRegistro + 16);
    // A field at its maximum means that the real value is in the ZIP64 record; one is enough for
    // all three to be taken from there.
    if (entradas == 0xFFFF || tamanhoDir == 0xFFFFFFFFu || inicioDir == 0xFFFFFFFFu) {
        // ZIP64: its locator lies right before the end record and names the ZIP64 end record,
        // which ends before the locator.
        const qsizetype localizador = fimRegistro - 20;
        if (localizador < 0) {
            if (base == 0) {
                return platform::failure(QStringLiteral("o registro ZIP64 do arquivo falta."));
            }
            // The locator begins before the window: an end record at 5 puts it at -15, so 15 more
            // bytes are requested.
            inicio = std::max<qint64>(0, base + localizador);
            return platform::failure(QString());
        }
        if (le32(d + localizador) != 0x07064b50u) {
            return platform::failure(QStringLiteral("o registro ZIP64 do arquivo falta."));
        }
        const quint64 registro64 = le64(d + localizador + 8);
        const auto fimDoRegistro = static_cast<quint64>(base + localizador);
        // The first test keeps the unsigned subtraction from wrapping; the second leaves room for
        // the record's 56 fixed bytes before the locator.
        if (registro64 > fimDoRegistro || fimDoRegistro - registro64 < 56) {
            return danificado("registro ZIP64");
        }
        if (registro64 < static_cast<quint64>(base)) {
            inicio = static_cast<qint64>(registro64);
            return platform::failure(QString());
        }
        const char* r = d + (registro64 - static_cast<quint64>(base));
        if (le32(r) != 0x06064b50u) {
            return danificado("registro ZIP64");
        }
        entradas = le64(r + 32);
        tamanhoDir = le64(r + 40);
        inicioDir = le64(r + 48);
    }
    // Compared by subtraction because the sum of two 64-bit values could wrap: with a total of
    // 1000 and a directory of 200, its start may be at most 800.
    if (tamanhoDir > total || inicioDir > total - tamanhoDir) {
        return danificado("diretório");
    }
    if (inicioDir < static_cast<quint64>(base)) {
        inicio = static_cast<qint64>(inicioDir);
        return platform::failure(QString());
    }
    QStringList nomes;
    qsizetype p = static_cast<qsizetype>(static_cast<qint64>(inicioDir) - base);
    // Stays within `fim`, since the directory was shown to end no later than the archive.
    const qsizetype fimDir = p + static_cast<qsizetype>(tamanhoDir);
    // The declared count may be huge, but each round uses at least 46 bytes of the directory,
    // which bounds the loop.
    for (quint64 i = 0; i < entradas; ++i) {
        if (p + 46 > fimDir || le32(d + p) != 0x02014b50u) {
            return danificado("diretório");
        }
        const qsizetype nome = le16(d + p + 28);
        const qsizetype extra = le16(d + p + 30);
        const qsizetype comentario = le16(d + p + 32);
        if (p + 46 + nome > fimDir) {
            return danificado("diretório");
        }
        nomes << QString::fromUtf8(d + p + 46, nome);
        // The extra field and comment are skipped unread; the test at the top of the loop checks
        // the new position before another header is read. A name of 8 and an extra field of 28
        // advance by 82.
        p += 46 + nome + extra + comentario;
    }
    return nomes;
}

} // namespace compactacao
