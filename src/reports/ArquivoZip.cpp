#include "reports/ArquivoZip.h"

#include "platform/Error.h"
#include "reports/DeflateParalelo.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <mutex>
#include <thread>
#include <zip.h>

namespace compactacao {

namespace {

// Level 6 gives nearly the size of level 9 in half the time.
constexpr zip_uint32_t kNivelDeflate = 6;

platform::Error falha(const QString& destino, const QString& motivo) {
    return platform::Error(
        QStringLiteral("Erro ao compactar o arquivo \"%1\": %2").arg(destino, motivo));
}

QString textoDoErro(zip_t* arquivo) {
    return QString::fromLocal8Bit(zip_strerror(arquivo));
}

QString textoDoCodigo(int codigo) {
    zip_error_t erro;
    zip_error_init_with_code(&erro, codigo);
    const QString motivo = QString::fromLocal8Bit(zip_error_strerror(&erro));
    zip_error_fini(&erro);
    return motivo;
}

// The name the archive is written under until it has been checked. It ends in neither ".zip"
// nor the extension of anything packed, so no listing of the folder takes it for either.
QString nomeTemporario(const QString& destino) {
    return destino + QStringLiteral(".parcial");
}

std::filesystem::path caminho(const QString& arquivo) {
    return std::filesystem::path(QFile::encodeName(arquivo).toStdString());
}

// libzip would only notice an unreadable source at the end, without naming it.
void exigirLegiveis(const QString& destino, const QList<ItemZip>& itens) {
    for (const ItemZip& item : itens) {
        QFile fonte(item.arquivo);
        if (!fonte.open(QIODevice::ReadOnly)) {
            throw falha(destino, QStringLiteral("o arquivo \"%1\" não pôde ser lido (%2).")
                                     .arg(item.arquivo, fonte.errorString()));
        }
    }
}

zip_t* abrirParaGravar(const QString& destino, const QString& temporario) {
    int codigo = 0;
    zip_t* arquivo =
        zip_open(QFile::encodeName(temporario).constData(), ZIP_CREATE | ZIP_TRUNCATE, &codigo);
    if (arquivo == nullptr) {
        throw falha(destino, textoDoCodigo(codigo));
    }
    return arquivo;
}

void adicionarArquivos(zip_t* arquivo, const QString& destino, const QList<ItemZip>& itens) {
    for (const ItemZip& item : itens) {
        zip_source_t* fonte =
            zip_source_file(arquivo, QFile::encodeName(item.arquivo).constData(), 0, -1);
        if (fonte == nullptr) {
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

// Reads the written archive back as any unzip would see it: the central directory agreeing with
// every local header, and each entry present in order, under its name, as long as its file.
void verificar(const QString& destino, const QString& temporario, const QList<ItemZip>& itens) {
    int codigo = 0;
    zip_t* arquivo =
        zip_open(QFile::encodeName(temporario).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &codigo);
    if (arquivo == nullptr) {
        throw falha(destino, QStringLiteral("o arquivo gravado não pôde ser relido (%1).")
                                 .arg(textoDoCodigo(codigo)));
    }
    QString problema;
    const zip_int64_t entradas = zip_get_num_entries(arquivo, 0);
    if (entradas != itens.size()) {
        problema = QStringLiteral("o arquivo gravado tem %1 entradas em vez de %2.")
                       .arg(entradas)
                       .arg(itens.size());
    }
    for (qsizetype i = 0; problema.isEmpty() && i < itens.size(); ++i) {
        const ItemZip& item = itens[i];
        zip_stat_t st;
        zip_stat_init(&st);
        const qint64 esperado = QFileInfo(item.arquivo).size();
        if (zip_stat_index(arquivo, static_cast<zip_uint64_t>(i), 0, &st) < 0 ||
            (st.valid & (ZIP_STAT_NAME | ZIP_STAT_SIZE)) != (ZIP_STAT_NAME | ZIP_STAT_SIZE) ||
            QString::fromUtf8(st.name) != item.nome) {
            problema = QStringLiteral("a entrada \"%1\" falta no arquivo gravado.").arg(item.nome);
        } else if (st.size != static_cast<zip_uint64_t>(esperado)) {
            problema = QStringLiteral("a entrada \"%1\" tem %2 bytes no arquivo gravado e o "
                                      "arquivo \"%3\" tem %4.")
                           .arg(item.nome)
                           .arg(st.size)
                           .arg(item.arquivo)
                           .arg(esperado);
        }
    }
    zip_discard(arquivo);
    if (!problema.isEmpty()) {
        throw falha(destino, problema);
    }
}

// Checks the archive written under its temporary name and gives it its real name; the temporary
// file is gone afterwards either way.
void verificarERenomear(const QString& destino, const QString& temporario,
                        const QList<ItemZip>& itens) {
    try {
        verificar(destino, temporario, itens);
        std::error_code erro;
        std::filesystem::rename(caminho(temporario), caminho(destino), erro);
        if (erro) {
            throw falha(destino, QString::fromLocal8Bit(erro.message().c_str()));
        }
    } catch (...) {
        QFile::remove(temporario);
        throw;
    }
}

} // namespace

void criarZip(const QString& destino, const QList<ItemZip>& itens) {
    if (itens.isEmpty()) {
        // libzip would delete the archive instead of writing an empty one.
        throw falha(destino, QStringLiteral("nenhum arquivo para compactar."));
    }
    exigirLegiveis(destino, itens);
    const QString temporario = nomeTemporario(destino);
    // libzip reads the sources only inside zip_close, which writes a file of its own beside the
    // temporary one and renames it at the very end.
    zip_t* arquivo = abrirParaGravar(destino, temporario);
    try {
        adicionarArquivos(arquivo, destino, itens);
        if (zip_close(arquivo) < 0) {
            throw falha(destino, textoDoErro(arquivo));
        }
    } catch (...) {
        zip_discard(arquivo);
        QFile::remove(temporario);
        throw;
    }
    verificarERenomear(destino, temporario, itens);
}

// --- ZipEmFluxo ---

struct ZipEmFluxo::Estado {
    Estado(const QString& d, const ItemZip& f, const QList<ItemZip>& o)
        : destino(d), temporario(nomeTemporario(d)), fluxo(f), outros(o),
          deflate(opcoesDoDeflate()) {
        zip_error_init(&erroDaFonte);
    }
    ~Estado() { zip_error_fini(&erroDaFonte); }

    static DeflateParalelo::Opcoes opcoesDoDeflate() {
        DeflateParalelo::Opcoes opcoes;
        opcoes.nivel = kNivelDoFluxo;
        opcoes.busca = kBuscaDoFluxo;
        // Two at least, so that the dump tool's own work overlaps the compression even on one
        // core; more than eight would only queue behind the dump tool.
        opcoes.trabalhadores = std::clamp(QThread::idealThreadCount(), 2, 8);
        opcoes.emVooMaximo = 4 * opcoes.trabalhadores;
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
        {
            std::lock_guard trava(mutexDoFim);
            escritorTerminou = true;
        }
        fimDoEscritor.notify_all();
    }

    void esperarEscritor(const std::function<void()>& enquantoEspera = {}) {
        if (!escritor.joinable()) {
            return;
        }
        std::unique_lock trava(mutexDoFim);
        while (!fimDoEscritor.wait_for(trava, std::chrono::milliseconds(100),
                                       [this] { return escritorTerminou; })) {
            if (enquantoEspera) {
                trava.unlock();
                enquantoEspera();
                trava.lock();
            }
        }
        trava.unlock();
        escritor.join();
    }

    const QString destino;
    const QString temporario;
    const ItemZip fluxo;
    const QList<ItemZip> outros;
    DeflateParalelo deflate;
    zip_error_t erroDaFonte;
    bool lidoAteOFim = false; // writer thread only
    std::thread escritor;
    std::mutex mutexDoFim;
    std::condition_variable fimDoEscritor;
    bool escritorTerminou = false;
    bool encerrado = false;
};

ZipEmFluxo::ZipEmFluxo(const QString& destino, const ItemZip& fluxo, const QList<ItemZip>& outros)
    : m(std::make_unique<Estado>(destino, fluxo, outros)) {
    exigirLegiveis(destino, outros);
    zip_t* arquivo = abrirParaGravar(destino, m->temporario);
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
        QFile::remove(m->temporario);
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
    QFile::remove(m->temporario);
}

void ZipEmFluxo::concluir(const std::function<void()>& enquantoEspera) {
    m->encerrado = true;
    m->deflate.concluir();
    m->esperarEscritor(enquantoEspera);
    if (m->deflate.cancelado()) {
        QFile::remove(m->temporario);
        // The first reason kept: the writer's own failure, or the compressor's.
        throw falha(m->destino, m->deflate.motivo());
    }
    QList<ItemZip> itens{m->fluxo};
    itens += m->outros;
    verificarERenomear(m->destino, m->temporario, itens);
}

} // namespace compactacao
