/*
 * Finds the backup archives of one client in a local folder or an FTP session and tells which dump
 * each one holds, without unpacking it. Both listings filter the names with arquivoDoHandle, read
 * the zip's list of entries and pass it to preencherDump, which picks the newest dump through
 * dumpsDoArquivo and momentoDoDump. An archive that cannot be read stays in the list with the
 * reason in `problema`, so one bad file does not hide the others. The listings come in no promised
 * order; ordenar sorts them afterwards.
 */
#include "restauracao/ArquivosDeBackup.h"

#include "compactacao/LeituraZip.h"
#include "net/FtpClient.h"
#include "platform/ArquivoSeguro.h"
#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace restauracao {

namespace {

// The directory of an archive of ours is a few hundred bytes; this reaches it at once nearly
// always, and a second fetch gets the rest.
constexpr qint64 kFinalBuscado = 64 * 1024;
// Bounds the second fetch in listarFtp: an archive that needs more of its end than this gets a
// `problema` instead of a long download held in memory.
constexpr qint64 kDiretorioMaximo = 16 * 1024 * 1024;

// A dump whose name carries no moment still fills `dump` but leaves the date invalid, and ordenar
// then places the archive after the dated ones.
void preencherDump(ArquivoDeBackup& arquivo, const QStringList& entradas) {
    const QStringList dumps = dumpsDoArquivo(entradas);
    if (dumps.isEmpty()) {
        arquivo.problema = QStringLiteral("nenhum dump (.sql) no arquivo");
        return;
    }
    arquivo.dump = dumps.first();
    arquivo.dataDoDump = momentoDoDump(arquivo.dump);
}

} // namespace

QString nomeDoLugar(Lugar lugar) {
    switch (lugar) {
    case Lugar::Local:
        return QStringLiteral("local");
    case Lugar::Externo:
        return QStringLiteral("externo");
    case Lugar::Ftp:
        return QStringLiteral("ftp");
    }
    return {};
}

bool arquivoDoHandle(const QString& nome, int handle) {
    const QString h = QString::number(handle);
    static const QRegularExpression kForma(
        QStringLiteral("^H(\\d+)(?:[PT]\\d{14}|DB|D\\d{8}DB)\\.zip$"));
    const QRegularExpressionMatch m = kForma.match(nome);
    return m.hasMatch() && m.captured(1) == h;
}

QDateTime momentoDoDump(const QString& nome) {
    static const QRegularExpression kForma(QStringLiteral("^(\\d{14})(?:-\\d+)?\\.sql$"));
    const QRegularExpressionMatch m = kForma.match(nome);
    if (!m.hasMatch()) {
        return {};
    }
    return QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMddHHmmss"));
}

QStringList dumpsDoArquivo(const QStringList& entradas) {
    QStringList dumps;
    for (const QString& e : entradas) {
        // Entries inside a folder of the zip are passed over; a dump counts at the top level
        // alone.
        if (e.endsWith(QLatin1String(".sql")) && !e.contains(QLatin1Char('/'))) {
            dumps << e;
        }
    }
    // "<moment>.sql" before "<moment>-2.sql" before "<moment>-10.sql" in time.
    const auto numero = [](const QString& nome) {
        // The number is compared as a number because as text "-2" would come after "-10". For
        // "20240131020000-10.sql" the part after the dash is "10.sql", and without its last 4
        // characters it gives 10; a name with no dash counts as 1.
        const qsizetype traco = nome.indexOf(QLatin1Char('-'));
        return traco < 0 ? 1 : nome.mid(traco + 1).chopped(4).toInt();
    };
    std::sort(dumps.begin(), dumps.end(), [&numero](const QString& a, const QString& b) {
        const QDateTime ma = momentoDoDump(a);
        const QDateTime mb = momentoDoDump(b);
        if (ma != mb) {
            return ma > mb;
        }
        if (numero(a) != numero(b)) {
            return numero(a) > numero(b);
        }
        return a > b;
    });
    return dumps;
}

QList<ArquivoDeBackup> listarPasta(const QString& pasta, int handle, Lugar lugar) {
    QList<ArquivoDeBackup> arquivos;
    if (pasta.isEmpty()) {
        return arquivos;
    }
    const QDir dir(pasta);
    for (const QString& nome : dir.entryList({QStringLiteral("H*.zip")}, QDir::Files)) {
        const QString caminho = dir.filePath(nome);
        // The name filter of entryList ignores case and checks little more than the ends, so the
        // exact form is tested here.
        if (!arquivoDoHandle(nome, handle) || !platform::arquivoRegular(caminho)) {
            continue;
        }
        ArquivoDeBackup arquivo;
        arquivo.nome = nome;
        arquivo.lugar = lugar;
        arquivo.caminho = caminho;
        arquivo.tamanho = QFileInfo(caminho).size();
        try {
            preencherDump(arquivo, compactacao::entradasDoZip(caminho));
        } catch (const std::exception& e) {
            arquivo.problema = platform::mensagemDe(e);
        }
        arquivos << arquivo;
    }
    return arquivos;
}

QList<ArquivoDeBackup> listarFtp(net::FtpClient& ftp, int handle) {
    QList<ArquivoDeBackup> arquivos;
    // Outside the try on purpose: a folder that cannot be listed raises to the caller, while a
    // failure on one archive further down stays with that archive.
    for (const QString& nome : ftp.list()) {
        if (!arquivoDoHandle(nome, handle)) {
            continue;
        }
        ArquivoDeBackup arquivo;
        arquivo.nome = nome;
        arquivo.lugar = Lugar::Ftp;
        arquivo.caminho = nome;
        try {
            const net::FtpClient::RemoteFileInfo info = ftp.fileInfo(nome);
            arquivo.tamanho = info.size;
            if (info.size <= 0) {
                throw platform::Error(QStringLiteral("o servidor não informa o tamanho"));
            }
            // For an archive of 100000 bytes the fetch starts at 34464 and brings the last 65536;
            // a smaller archive is fetched whole from 0.
            qint64 inicio = std::max<qint64>(0, info.size - kFinalBuscado);
            QByteArray fim = ftp.retrieveRange(nome, inicio, info.size - inicio);
            qint64 precisa = 0;
            platform::Result<QStringList> entradas =
                compactacao::entradasDoFinal(fim, info.size, precisa);
            // A failure with an empty error means that the directory begins before the bytes
            // fetched, and `precisa` then holds the offset to start from. A failure with a text is
            // final and is not tried again.
            if (!entradas && entradas.error().isEmpty() &&
                info.size - precisa <= kDiretorioMaximo) {
                fim = ftp.retrieveRange(nome, precisa, info.size - precisa);
                entradas = compactacao::entradasDoFinal(fim, info.size, precisa);
            }
            if (!entradas) {
                throw platform::Error(entradas.error().isEmpty()
                                          ? QStringLiteral("o diretório do arquivo é grande demais")
                                          : entradas.error());
            }
            preencherDump(arquivo, *entradas);
        } catch (const std::exception& e) {
            arquivo.problema = platform::mensagemDe(e);
        }
        arquivos << arquivo;
    }
    return arquivos;
}

void ordenar(QList<ArquivoDeBackup>& arquivos) {
    // Dated archives come first, newest to oldest. Equal moments are settled by the dump's name
    // and then by the archive's name, both descending, so the order does not depend on how the
    // folder was listed.
    std::stable_sort(arquivos.begin(), arquivos.end(),
                     [](const ArquivoDeBackup& a, const ArquivoDeBackup& b) {
                         if (a.dataDoDump.isValid() != b.dataDoDump.isValid()) {
                             return a.dataDoDump.isValid();
                         }
                         if (a.dataDoDump != b.dataDoDump) {
                             return a.dataDoDump > b.dataDoDump;
                         }
                         if (a.dump != b.dump) {
                             return a.dump > b.dump;
                         }
                         return a.nome > b.nome;
                     });
}

} // namespace restauracao
