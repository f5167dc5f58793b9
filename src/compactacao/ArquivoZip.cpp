#include "compactacao/ArquivoZip.h"

#include "compactacao/DeflateParalelo.h"
#include "compactacao/LeituraDeDados.h"
#include "platform/ArquivoSeguro.h"
#include "platform/Error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

namespace compactacao {

namespace {

// Level 6 gives nearly the size of level 9 in half the time.
constexpr zip_uint32_t kNivelDeflate = 6;
// Bytes gathered before one write to the file: libzip hands over a few kilobytes at a time.
constexpr qsizetype kLoteDeEscrita = 1024 * 1024;

std::atomic<qint64> g_nsDeReleitura{0};
std::function<void(const QString&)> g_ganchoAntesDaReleitura;

platform::Error falha(const QString& destino, const QString& motivo) {
    return platform::Error(
        QStringLiteral("Erro ao compactar o arquivo \"%1\": %2").arg(destino, motivo));
}

QString textoDoErro(zip_t* arquivo) {
    return QString::fromLocal8Bit(zip_strerror(arquivo));
}

QString textoDoErrno(int erro) {
    return QString::fromLocal8Bit(std::strerror(erro));
}

// A file to pack, opened as a regular file through no link: the folders it is taken from may be
// writable by others, and a link swapped in after the folder was listed (x.sql -> /etc/shadow)
// would otherwise be packed and sent; a FIFO would block the run. Null with the reason.
FILE* abrirFonte(const QString& caminho, QString& motivo) {
    const int fd = ::open(QFile::encodeName(caminho).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        motivo = textoDoErrno(errno);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        motivo = QStringLiteral("não é um arquivo comum");
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* fluxo = ::fdopen(fd, "rb");
    if (fluxo == nullptr) {
        motivo = textoDoErrno(errno);
        ::close(fd);
    }
    return fluxo;
}

// libzip would only notice an unreadable source at the end, without naming it.
void exigirLegiveis(const QString& destino, const QList<ItemZip>& itens) {
    for (const ItemZip& item : itens) {
        QString motivo;
        FILE* fonte = abrirFonte(item.arquivo, motivo);
        if (fonte == nullptr) {
            throw falha(destino, QStringLiteral("o arquivo \"%1\" não pôde ser lido (%2).")
                                     .arg(item.arquivo, motivo));
        }
        std::fclose(fonte);
    }
}

// The file an archive is written into until it has been read back: created by us, exclusively,
// through no link, owner-only, under a name nobody can guess beforehand, and written only
// through its descriptor. libzip's own way (zip_open on a name) writes a temporary file of its
// own beside the name and, when a file of that name exists, sets its mode by name after
// creating it: in a folder another user may write, a link swapped in at that moment would have
// root change the mode of any file.
struct Saida {
    Saida() { zip_error_init(&erro); }
    ~Saida() { zip_error_fini(&erro); }
    Saida(const Saida&) = delete;
    Saida& operator=(const Saida&) = delete;

    void abrir(const QString& destino) {
        const QString pasta = QFileInfo(destino).absolutePath();
        for (int tentativa = 0;; ++tentativa) {
            caminho = QDir(pasta).filePath(
                platform::nomeImprevisivel(QStringLiteral(".tolvtmp-"), QStringLiteral(".zip")));
            arquivo.setFileName(caminho);
            const platform::Status aberto =
                platform::abrirNovo(arquivo, QIODevice::ReadWrite, 0600);
            if (aberto) {
                return;
            }
            const int erro = errno;
            caminho.clear();
            if (erro != EEXIST || tentativa >= 8) {
                throw falha(destino, aberto.error());
            }
        }
    }

    // Removes the temporary file (a failure, or an archive given up).
    void descartar() {
        arquivo.close();
        if (!caminho.isEmpty()) {
            QFile::remove(caminho);
            caminho.clear();
        }
    }

    bool descarregar() {
        const int fd = arquivo.handle();
        qsizetype feito = 0;
        while (feito < pendente.size()) {
            const ssize_t n = ::pwrite(fd, pendente.constData() + feito,
                                       static_cast<size_t>(pendente.size() - feito),
                                       static_cast<off_t>(posicao + feito));
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                zip_error_set(&erro, ZIP_ER_WRITE, errno);
                return false;
            }
            feito += n;
        }
        posicao += feito;
        fim = std::max(fim, posicao);
        pendente.resize(0); // keeps its room for the next batch
        return true;
    }

    // libzip's side: the archive is new (nothing to read), written from the start, with seeks
    // back to complete the local headers.
    static zip_int64_t comando(void* dados, void* area, zip_uint64_t tamanho,
                               zip_source_cmd_t cmd) {
        auto* self = static_cast<Saida*>(dados);
        switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        case ZIP_SOURCE_STAT:
            // Not there yet: libzip makes a new archive instead of reading one.
            zip_error_set(&self->erro, ZIP_ER_READ, ENOENT);
            return -1;
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
        case ZIP_SOURCE_REMOVE: // the temporary file is removed by its owner
            return 0;
        case ZIP_SOURCE_BEGIN_WRITE:
            self->posicao = 0;
            self->fim = 0;
            self->pendente.clear();
            return 0;
        case ZIP_SOURCE_WRITE:
            self->pendente.append(static_cast<const char*>(area), static_cast<qsizetype>(tamanho));
            if (self->pendente.size() >= kLoteDeEscrita && !self->descarregar()) {
                return -1;
            }
            return static_cast<zip_int64_t>(tamanho);
        case ZIP_SOURCE_SEEK_WRITE: {
            auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, area, tamanho, &self->erro);
            if (args == nullptr || !self->descarregar()) {
                return -1;
            }
            const qint64 base = args->whence == SEEK_SET   ? 0
                                : args->whence == SEEK_CUR ? self->posicao
                                                           : self->fim;
            if (base + args->offset < 0) {
                zip_error_set(&self->erro, ZIP_ER_INVAL, 0);
                return -1;
            }
            self->posicao = base + args->offset;
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return self->posicao + self->pendente.size();
        case ZIP_SOURCE_COMMIT_WRITE:
            return self->descarregar() ? 0 : -1;
        case ZIP_SOURCE_ROLLBACK_WRITE:
            self->pendente.clear();
            return 0;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->erro, area, tamanho);
        default:
            zip_error_set(&self->erro, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    QFile arquivo;
    QString caminho;
    QByteArray pendente; // written at `posicao` next
    qint64 posicao = 0;
    qint64 fim = 0;
    zip_error_t erro;
};

zip_t* abrirParaGravar(const QString& destino, Saida& saida) {
    saida.abrir(destino);
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t* fonte = zip_source_function_create(&Saida::comando, &saida, &erro);
    zip_t* arquivo =
        fonte == nullptr ? nullptr : zip_open_from_source(fonte, ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (arquivo == nullptr) {
        const QString motivo = QString::fromLocal8Bit(zip_error_strerror(&erro));
        zip_error_fini(&erro);
        if (fonte != nullptr) {
            zip_source_free(fonte);
        }
        saida.descartar();
        throw falha(destino, motivo);
    }
    zip_error_fini(&erro);
    return arquivo;
}

void adicionarArquivos(zip_t* arquivo, const QString& destino, const QList<ItemZip>& itens) {
    for (const ItemZip& item : itens) {
        QString motivo;
        FILE* fluxo = abrirFonte(item.arquivo, motivo);
        if (fluxo == nullptr) {
            throw falha(destino, QStringLiteral("o arquivo \"%1\" não pôde ser lido (%2).")
                                     .arg(item.arquivo, motivo));
        }
        // libzip owns the stream from here and closes it with the source.
        zip_source_t* fonte = zip_source_filep(arquivo, fluxo, 0, -1);
        if (fonte == nullptr) {
            std::fclose(fluxo);
            throw falha(destino, QStringLiteral("%1 (%2)").arg(textoDoErro(arquivo), item.arquivo));
        }
        const zip_int64_t indice = zip_file_add(arquivo, item.nome.toUtf8().constData(), fonte,
                                                ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (indice < 0) {
            zip_source_free(fonte);
            throw falha(destino, QStringLiteral("%1 (%2)").arg(textoDoErro(arquivo), item.nome));
        }
        if (zip_set_file_compression(arquivo, static_cast<zip_uint64_t>(indice), ZIP_CM_DEFLATE,
                                     kNivelDeflate) < 0) {
            throw falha(destino, textoDoErro(arquivo));
        }
    }
}

// Every entry inflated whole and its CRC-32 computed here against the one the archive states,
// its length against the stated one; with `itens`, also each entry present in order under its
// name and as long as its file. Reads through `fd` from its start; empty when all is well,
// else the first fault.
QString problemaNaReleitura(int fd, const QList<ItemZip>* itens) {
    QElapsedTimer tempo;
    tempo.start();
    struct Contar {
        QElapsedTimer& tempo;
        ~Contar() { g_nsDeReleitura += tempo.nsecsElapsed(); }
    } contar{tempo};

    const int copia = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    FILE* fluxo = copia < 0 ? nullptr : ::fdopen(copia, "rb");
    if (fluxo == nullptr) {
        const QString motivo = textoDoErrno(errno);
        if (copia >= 0) {
            ::close(copia);
        }
        return QStringLiteral("o arquivo gravado não pôde ser relido (%1).").arg(motivo);
    }
    ::rewind(fluxo);
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t* fonte = zip_source_filep_create(fluxo, 0, -1, &erro);
    zip_t* arquivo =
        fonte == nullptr ? nullptr : zip_open_from_source(fonte, ZIP_RDONLY | ZIP_CHECKCONS, &erro);
    if (arquivo == nullptr) {
        const QString motivo = QString::fromLocal8Bit(zip_error_strerror(&erro));
        zip_error_fini(&erro);
        if (fonte != nullptr) {
            zip_source_free(fonte); // closes the stream
        } else {
            ::fclose(fluxo);
        }
        return QStringLiteral("o arquivo gravado não pôde ser relido (%1).").arg(motivo);
    }
    zip_error_fini(&erro);

    QString problema;
    const zip_int64_t entradas = zip_get_num_entries(arquivo, 0);
    if (itens != nullptr && entradas != itens->size()) {
        problema = QStringLiteral("o arquivo gravado tem %1 entradas em vez de %2.")
                       .arg(entradas)
                       .arg(itens->size());
    }
    QByteArray area(1024 * 1024, Qt::Uninitialized);
    for (zip_int64_t i = 0; problema.isEmpty() && i < entradas; ++i) {
        LeituraDeDados leitura(arquivo, static_cast<zip_uint64_t>(i));
        if (!leitura.ok()) {
            problema = leitura.motivo();
            break;
        }
        if (itens != nullptr) {
            const ItemZip& item = (*itens)[static_cast<qsizetype>(i)];
            const qint64 esperado = QFileInfo(item.arquivo).size();
            if (leitura.nome() != item.nome) {
                problema =
                    QStringLiteral("a entrada \"%1\" falta no arquivo gravado.").arg(item.nome);
                break;
            }
            if (leitura.tamanho() != esperado) {
                problema = QStringLiteral("a entrada \"%1\" tem %2 bytes no arquivo gravado e o "
                                          "arquivo \"%3\" tem %4.")
                               .arg(item.nome)
                               .arg(leitura.tamanho())
                               .arg(item.arquivo)
                               .arg(esperado);
                break;
            }
        }
        qint64 n = 0;
        while ((n = leitura.ler(area.data(), area.size())) > 0) {
        }
        if (n < 0) {
            problema = leitura.motivo();
        }
    }
    zip_discard(arquivo); // frees the source, which closes the stream
    return problema;
}

// The written archive reaches the disk, is read back from the disk (its cached pages dropped)
// and only then takes its name: replacing a file of that name (`substituir`) or never. The
// temporary file is gone afterwards either way.
void concluirArquivo(const QString& destino, Saida& saida, const QList<ItemZip>& itens,
                     bool substituir) {
    try {
        const int fd = saida.arquivo.handle();
        if (::fsync(fd) != 0 && errno != EINVAL) {
            throw falha(destino, QStringLiteral("o arquivo gravado não chegou ao disco (%1).")
                                     .arg(textoDoErrno(errno)));
        }
        // Clean pages go; the read-back below then reads what the disk holds.
        (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        if (g_ganchoAntesDaReleitura) {
            g_ganchoAntesDaReleitura(saida.caminho);
        }
        const QString problema = problemaNaReleitura(fd, &itens);
        if (!problema.isEmpty()) {
            throw falha(destino, problema);
        }
        // Created 0600 whatever the umask; a drive without Unix modes keeps its own.
        struct stat info {};
        if (::fstat(fd, &info) == 0 && (info.st_mode & 07777) != 0600 &&
            platform::guardaPermissoes(saida.caminho)) {
            throw falha(destino, QStringLiteral("o arquivo gravado ficou com as permissões %1.")
                                     .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0')));
        }
        saida.arquivo.close();
        if (substituir) {
            // rename replaces a link at the name without following it.
            if (::rename(QFile::encodeName(saida.caminho).constData(),
                         QFile::encodeName(destino).constData()) != 0) {
                throw falha(destino, textoDoErrno(errno));
            }
        } else {
            const platform::Status renomeado =
                platform::renomearSemSubstituir(saida.caminho, destino);
            if (!renomeado) {
                throw falha(destino, renomeado.error());
            }
        }
        saida.caminho.clear();
        const platform::Status pasta =
            platform::sincronizarPasta(QFileInfo(destino).absolutePath());
        if (!pasta) {
            throw falha(destino, pasta.error());
        }
    } catch (...) {
        saida.descartar();
        throw;
    }
}

} // namespace

void verificarZip(const QString& arquivo) {
    const auto erro = [&arquivo](const QString& motivo) {
        return platform::Error(
            QStringLiteral("Erro ao conferir o arquivo \"%1\": %2").arg(arquivo, motivo));
    };
    const int fd = ::open(QFile::encodeName(arquivo).constData(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        throw erro(textoDoErrno(errno));
    }
    struct Fechar {
        int fd;
        ~Fechar() { ::close(fd); }
    } fechar{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        throw erro(QStringLiteral("não é um arquivo comum."));
    }
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    const QString problema = problemaNaReleitura(fd, nullptr);
    if (!problema.isEmpty()) {
        throw erro(problema);
    }
}

qint64 tempoDeReleituraMs() {
    return g_nsDeReleitura.load() / 1000000;
}

void definirGanchoAntesDaReleitura(std::function<void(const QString&)> gancho) {
    g_ganchoAntesDaReleitura = std::move(gancho);
}

void criarZip(const QString& destino, const QList<ItemZip>& itens) {
    if (itens.isEmpty()) {
        // libzip would delete the archive instead of writing an empty one.
        throw falha(destino, QStringLiteral("nenhum arquivo para compactar."));
    }
    exigirLegiveis(destino, itens);
    Saida saida;
    // libzip reads the sources only inside zip_close.
    zip_t* arquivo = abrirParaGravar(destino, saida);
    try {
        adicionarArquivos(arquivo, destino, itens);
        if (zip_close(arquivo) < 0) {
            throw falha(destino, textoDoErro(arquivo));
        }
    } catch (...) {
        zip_discard(arquivo);
        saida.descartar();
        throw;
    }
    concluirArquivo(destino, saida, itens, true);
}

// --- ZipEmFluxo ---

struct ZipEmFluxo::Estado {
    Estado(const QString& d, const ItemZip& f, const QList<ItemZip>& o)
        : destino(d), fluxo(f), outros(o), deflate(opcoesDoDeflate()) {
        zip_error_init(&erroDaFonte);
    }
    ~Estado() { zip_error_fini(&erroDaFonte); }

    static DeflateParalelo::Opcoes opcoesDoDeflate() {
        DeflateParalelo::Opcoes opcoes;
        opcoes.nivel = kNivelDoFluxo;
        opcoes.tamanhoPedaco = kPedacoDoFluxo;
        // Two at least, so that the dump tool's own work overlaps the compression even on one
        // core. A worker deflates some 80 MB/s of dump text, more than the dump tool writes:
        // beyond four they would only wait for it, each holding its pieces in memory.
        opcoes.trabalhadores = std::clamp(QThread::idealThreadCount(), 2, 4);
        // One piece being compressed and one waiting per worker keeps them all busy; with a
        // megabyte each, more would only grow the memory the backup holds.
        opcoes.emVooMaximo = 2 * opcoes.trabalhadores;
        return opcoes;
    }

    // libzip's reading of the streamed entry, on the writer thread. The entry states its method
    // up front and its size and CRC once read, which libzip asks again after copying the data.
    static zip_int64_t fonte(void* dados, void* destino, zip_uint64_t tamanho,
                             zip_source_cmd_t comando) {
        auto* self = static_cast<Estado*>(dados);
        switch (comando) {
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_READ: {
            const qint64 n = self->deflate.ler(static_cast<char*>(destino),
                                               static_cast<qint64>(std::min<zip_uint64_t>(
                                                   tamanho, std::numeric_limits<qint32>::max())));
            if (n < 0) {
                zip_error_set(&self->erroDaFonte, ZIP_ER_READ, ECANCELED);
                return -1;
            }
            if (n == 0 && tamanho > 0) {
                self->lidoAteOFim = true;
            }
            return n;
        }
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(destino);
            zip_stat_init(st);
            st->valid = ZIP_STAT_COMP_METHOD;
            st->comp_method = ZIP_CM_DEFLATE;
            if (self->lidoAteOFim) {
                st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
                st->size = self->deflate.tamanhoOriginal();
                st->comp_size = self->deflate.tamanhoCompactado();
                st->crc = self->deflate.crc();
            }
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->erroDaFonte, destino, tamanho);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&self->erroDaFonte, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    void escreverArquivo(zip_t* arquivo) {
        if (zip_close(arquivo) < 0) {
            const QString motivo = textoDoErro(arquivo);
            zip_discard(arquivo);
            // The producer must not wait for room that will never come.
            deflate.cancelar(motivo);
        }
    }

    void esperarEscritor() {
        if (escritor.joinable()) {
            escritor.join();
        }
    }

    const QString destino;
    Saida saida;
    const ItemZip fluxo;
    const QList<ItemZip> outros;
    DeflateParalelo deflate;
    zip_error_t erroDaFonte;
    bool lidoAteOFim = false; // writer thread only
    std::thread escritor;
    bool encerrado = false;
};

ZipEmFluxo::ZipEmFluxo(const QString& destino, const ItemZip& fluxo, const QList<ItemZip>& outros)
    : m(std::make_unique<Estado>(destino, fluxo, outros)) {
    exigirLegiveis(destino, outros);
    zip_t* arquivo = abrirParaGravar(destino, m->saida);
    try {
        zip_source_t* fonte = zip_source_function(arquivo, &Estado::fonte, m.get());
        if (fonte == nullptr) {
            throw falha(destino, textoDoErro(arquivo));
        }
        if (zip_file_add(arquivo, fluxo.nome.toUtf8().constData(), fonte,
                         ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(fonte);
            throw falha(destino, QStringLiteral("%1 (%2)").arg(textoDoErro(arquivo), fluxo.nome));
        }
        adicionarArquivos(arquivo, destino, outros);
        m->escritor =
            std::thread([estado = m.get(), arquivo] { estado->escreverArquivo(arquivo); });
    } catch (...) {
        zip_discard(arquivo);
        m->saida.descartar();
        throw;
    }
}

ZipEmFluxo::~ZipEmFluxo() {
    if (!m->encerrado) {
        cancelar(QStringLiteral("arquivo abandonado"));
    }
}

bool ZipEmFluxo::escrever(const char* dados, qsizetype tamanho) {
    return m->deflate.escrever(dados, tamanho);
}

void ZipEmFluxo::cancelar(const QString& motivo) {
    m->encerrado = true;
    m->deflate.cancelar(motivo);
    m->esperarEscritor();
    m->saida.descartar();
}

void ZipEmFluxo::concluir() {
    m->encerrado = true;
    m->deflate.concluir();
    m->esperarEscritor();
    if (m->deflate.cancelado()) {
        m->saida.descartar();
        // The first reason kept: the writer's own failure, or the compressor's.
        throw falha(m->destino, m->deflate.motivo());
    }
    QList<ItemZip> itens{m->fluxo};
    itens += m->outros;
    // A backup archive never replaces another: each one is a client's backup.
    concluirArquivo(m->destino, m->saida, itens, false);
}

} // namespace compactacao
