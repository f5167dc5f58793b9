#include "reports/ArquivoZip.h"

#include "platform/Error.h"

#include <QFile>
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

} // namespace

void criarZip(const QString& destino, const QList<ItemZip>& itens) {
    if (itens.isEmpty()) {
        // libzip would delete the archive instead of writing an empty one.
        throw falha(destino, QStringLiteral("nenhum arquivo para compactar."));
    }
    // libzip would only notice an unreadable source at the end, without naming it.
    for (const ItemZip& item : itens) {
        QFile fonte(item.arquivo);
        if (!fonte.open(QIODevice::ReadOnly)) {
            throw falha(destino, QStringLiteral("o arquivo \"%1\" não pôde ser lido (%2).")
                                     .arg(item.arquivo, fonte.errorString()));
        }
    }
    int codigo = 0;
    // libzip reads the sources only inside zip_close, which writes a temporary file beside the
    // archive and renames it over the old one at the very end.
    zip_t* arquivo =
        zip_open(QFile::encodeName(destino).constData(), ZIP_CREATE | ZIP_TRUNCATE, &codigo);
    if (arquivo == nullptr) {
        zip_error_t erro;
        zip_error_init_with_code(&erro, codigo);
        const QString motivo = QString::fromLocal8Bit(zip_error_strerror(&erro));
        zip_error_fini(&erro);
        throw falha(destino, motivo);
    }
    try {
        for (const ItemZip& item : itens) {
            zip_source_t* fonte =
                zip_source_file(arquivo, QFile::encodeName(item.arquivo).constData(), 0, -1);
            if (fonte == nullptr) {
                throw falha(destino,
                            QStringLiteral("%1 (%2)").arg(textoDoErro(arquivo), item.arquivo));
            }
            const zip_int64_t indice = zip_file_add(arquivo, item.nome.toUtf8().constData(), fonte,
                                                    ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
            if (indice < 0) {
                zip_source_free(fonte);
                throw falha(destino,
                            QStringLiteral("%1 (%2)").arg(textoDoErro(arquivo), item.nome));
            }
            if (zip_set_file_compression(arquivo, static_cast<zip_uint64_t>(indice), ZIP_CM_DEFLATE,
                                         kNivelDeflate) < 0) {
                throw falha(destino, textoDoErro(arquivo));
            }
        }
        if (zip_close(arquivo) < 0) {
            throw falha(destino, textoDoErro(arquivo));
        }
    } catch (...) {
        zip_discard(arquivo);
        throw;
    }
}

} // namespace compactacao
