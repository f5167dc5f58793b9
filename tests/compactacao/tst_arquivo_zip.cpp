// The archive helper every archive of the program goes through.
#include "compactacao/ArquivoZip.h"
#include "platform/Error.h"
#include "support/FtpTestServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <libdeflate.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <zip.h>
#include <zlib.h>

using compactacao::ItemZip;

namespace {

// Dump-like text: INSERT lines whose values repeat at every distance, also across the cuts
// between the blocks the compressor works on.
QByteArray textoDeDump(qsizetype tamanho, quint32 semente) {
    QRandomGenerator gerador(semente);
    QByteArray texto;
    texto.reserve(tamanho + 200);
    while (texto.size() < tamanho) {
        texto += "INSERT INTO `tabvendas` VALUES (" + QByteArray::number(gerador.bounded(100000)) +
                 ",'2026-12-" + QByteArray::number(1 + gerador.bounded(28)) + "'," +
                 QByteArray::number(gerador.bounded(1000000) / 100.0, 'f', 2) + ",'CLIENTE " +
                 QByteArray::number(gerador.bounded(5000)) + "',NULL);\n";
    }
    texto.truncate(tamanho);
    return texto;
}

QByteArray aleatorio(qsizetype tamanho, quint32 semente) {
    QRandomGenerator gerador(semente);
    QByteArray dados(tamanho, Qt::Uninitialized);
    for (char& c : dados) {
        c = static_cast<char>(gerador.bounded(256));
    }
    return dados;
}

// Hands `dados` to the archive in uneven pieces and writes the same bytes to the entry's file,
// as the dump does.
void produzir(compactacao::ZipEmFluxo& zip, const QString& arquivo, const QByteArray& dados) {
    QFile saida(arquivo);
    QVERIFY(saida.open(QIODevice::WriteOnly));
    const qsizetype pedacos[] = {1, 4095, 65536, 100000, 7};
    qsizetype feito = 0;
    for (int i = 0; feito < dados.size(); ++i) {
        const qsizetype n = std::min(pedacos[i % 5], dados.size() - feito);
        QCOMPARE(saida.write(dados.constData() + feito, n), n);
        QVERIFY(zip.escrever(dados.constData() + feito, n));
        feito += n;
    }
}

qint64 tamanhoCompactado(const QString& arquivoZip, int indice) {
    int erro = 0;
    zip_t* z = zip_open(QFile::encodeName(arquivoZip).constData(), ZIP_RDONLY, &erro);
    if (z == nullptr) {
        return -1;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    const qint64 tamanho = zip_stat_index(z, static_cast<zip_uint64_t>(indice), 0, &st) == 0
                               ? static_cast<qint64>(st.comp_size)
                               : -1;
    zip_discard(z);
    return tamanho;
}

// One whole libdeflate stream of `dados`, as a worker makes each piece before the seam.
QByteArray comLibdeflate(const QByteArray& dados, int nivel) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(nivel);
    QByteArray saida(static_cast<qsizetype>(
                         libdeflate_deflate_compress_bound(c, static_cast<size_t>(dados.size()))),
                     Qt::Uninitialized);
    const size_t n =
        libdeflate_deflate_compress(c, dados.constData(), static_cast<size_t>(dados.size()),
                                    saida.data(), static_cast<size_t>(saida.size()));
    libdeflate_free_compressor(c);
    saida.resize(static_cast<qsizetype>(n));
    return saida;
}

// One zlib stream of `dados` at zip -6's settings.
qint64 deflateDeUmFluxo(const QByteArray& dados) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray saida(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(dados.size()))),
                     Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
    z.avail_in = static_cast<uInt>(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    deflate(&z, Z_FINISH);
    const qint64 tamanho = static_cast<qint64>(z.total_out);
    deflateEnd(&z);
    return tamanho;
}

// zlib's raw inflate of `fluxo`, which must hold exactly one whole deflate stream: nothing when
// the stream is damaged, ends before its final block or is followed by other bytes.
std::optional<QByteArray> inflarComZlib(const QByteArray& fluxo) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) {
        return std::nullopt;
    }
    QByteArray saida;
    QByteArray area(1024 * 1024, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(fluxo.constData()));
    z.avail_in = static_cast<uInt>(fluxo.size());
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(area.data());
        z.avail_out = static_cast<uInt>(area.size());
        r = inflate(&z, Z_NO_FLUSH);
        saida.append(area.constData(), area.size() - static_cast<qsizetype>(z.avail_out));
    }
    const bool inteiro = r == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return inteiro ? std::optional<QByteArray>(saida) : std::nullopt;
}

// The entry's bytes as the archive stores them, compressed.
QByteArray dadosCompactados(const QString& arquivoZip, int indice) {
    int erro = 0;
    zip_t* z = zip_open(QFile::encodeName(arquivoZip).constData(), ZIP_RDONLY, &erro);
    if (z == nullptr) {
        return {};
    }
    QByteArray dados;
    zip_stat_t st;
    zip_stat_init(&st);
    zip_file_t* f = zip_stat_index(z, static_cast<zip_uint64_t>(indice), 0, &st) == 0
                        ? zip_fopen_index(z, static_cast<zip_uint64_t>(indice), ZIP_FL_COMPRESSED)
                        : nullptr;
    if (f != nullptr) {
        dados.resize(static_cast<qsizetype>(st.comp_size));
        if (zip_fread(f, dados.data(), st.comp_size) != static_cast<zip_int64_t>(st.comp_size)) {
            dados.clear();
        }
        zip_fclose(f);
    }
    zip_discard(z);
    return dados;
}

// What Python's zipfile, a reader of its own, makes of entry `nome`: "<length> <CRC-32>" of the
// bytes it inflates, and their SHA-256 with `comSha`. zipfile also compares the CRC-32 the
// archive states once the read reaches the end, and fails when they differ.
QString segundoOPython(const QString& arquivoZip, const QString& nome, bool comSha) {
    static const char* const kScript = R"(
import hashlib, sys, zipfile, zlib
with zipfile.ZipFile(sys.argv[1]) as z, z.open(sys.argv[2]) as e:
    n, crc, sha = 0, 0, hashlib.sha256() if sys.argv[3] == "1" else None
    while True:
        b = e.read(1 << 20)
        if not b:
            break
        n += len(b)
        crc = zlib.crc32(b, crc)
        if sha:
            sha.update(b)
print(n, "%08x" % crc, sha.hexdigest() if sha else "", end="")
)";
    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kScript), arquivoZip, nome,
                  comSha ? QStringLiteral("1") : QStringLiteral("0")});
    if (!python.waitForFinished(240000)) {
        return QStringLiteral("python did not run: ") + python.errorString();
    }
    return QString::fromUtf8(python.readAll()).trimmed();
}

QString crcTexto(quint32 crc) {
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0'));
}

// What segundoOPython() says of an entry that holds `dados`.
QString esperadoDoPython(const QByteArray& dados) {
    const auto crc = static_cast<quint32>(crc32(
        0, reinterpret_cast<const Bytef*>(dados.constData()), static_cast<uInt>(dados.size())));
    return QStringLiteral("%1 %2 %3")
        .arg(dados.size())
        .arg(crcTexto(crc))
        .arg(QString::fromLatin1(
            QCryptographicHash::hash(dados, QCryptographicHash::Sha256).toHex()));
}

QStringList conteudo(const QString& pasta) {
    return QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

unsigned modo(const QString& caminho) {
    struct stat info {};
    return ::lstat(QFile::encodeName(caminho).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The process's umask for a scope.
struct ComUmask {
    explicit ComUmask(mode_t novo) : anterior(::umask(novo)) {}
    ~ComUmask() { ::umask(anterior); }
    mode_t anterior;
};

} // namespace

class TstArquivoZip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void holdsEveryFileDeflatedUnderItsNameAndReplacesAnOlderArchive() {
        QTemporaryDir pasta;
        const QByteArray binario("\x00\x01\xFF\r\n\x1A", 6);
        const QByteArray texto = QByteArray("<DADOS>Açúcar & Cia</DADOS>\r\n").repeated(200);
        testsupport::gravarArquivo(pasta.filePath(QStringLiteral("a.bin")), binario);
        testsupport::gravarArquivo(pasta.filePath(QStringLiteral("b.xml")), texto);
        testsupport::gravarArquivo(pasta.filePath(QStringLiteral("vazio.txt")), {});
        const QString destino = pasta.filePath(QStringLiteral("H57D05012018XML.zip"));
        testsupport::gravarArquivo(destino, "not an archive at all");

        compactacao::criarZip(
            destino, {{pasta.filePath(QStringLiteral("b.xml")), QStringLiteral("Relatório.xml")},
                      {pasta.filePath(QStringLiteral("a.bin")), QStringLiteral("a.bin")},
                      {pasta.filePath(QStringLiteral("vazio.txt")), QStringLiteral("vazio.txt")}});

        const QList<testsupport::EntradaZip> entradas = testsupport::lerZip(destino);
        QCOMPARE(entradas.size(), 3);
        QCOMPARE(entradas[0].nome, QStringLiteral("Relatório.xml"));
        QCOMPARE(entradas[0].dados, texto);
        QCOMPARE(entradas[1].nome, QStringLiteral("a.bin"));
        QCOMPARE(entradas[1].dados, binario);
        QCOMPARE(entradas[2].nome, QStringLiteral("vazio.txt"));
        QVERIFY(entradas[2].dados.isEmpty());
        for (const auto& e : entradas) {
            QVERIFY2(e.deflate, qPrintable(e.nome));
        }
        QVERIFY(QFileInfo(destino).size() < texto.size());
    }

    // Whatever fails, the archive's name holds either the older archive or nothing, and no
    // temporary file is left behind.
    void aFailureLeavesNoPartialArchive_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("missing source file") << "fonte"
                                             << "nao-existe.xml";
        QTest::newRow("missing destination folder") << "pasta"
                                                    << "No such file";
        QTest::newRow("nothing to pack") << "vazio"
                                         << "nenhum arquivo";
        // Swapped in after the folder was listed: never read through, never waited on.
        QTest::newRow("a source that became a link") << "link"
                                                     << "não pôde ser lido";
        QTest::newRow("a source that became a FIFO") << "fifo"
                                                     << "não é um arquivo comum";
    }
    void aFailureLeavesNoPartialArchive() {
        QFETCH(QString, caso);
        QFETCH(QString, motivo);
        QTemporaryDir pasta;
        testsupport::gravarArquivo(pasta.filePath(QStringLiteral("a.xml")), "<a/>");
        QString destino = pasta.filePath(QStringLiteral("H1D01032018LOG.zip"));
        testsupport::gravarArquivo(destino, "older archive");
        QList<ItemZip> itens{{pasta.filePath(QStringLiteral("a.xml")), QStringLiteral("a.xml")}};
        if (caso == QLatin1String("fonte")) {
            itens << ItemZip{pasta.filePath(QStringLiteral("nao-existe.xml")),
                             QStringLiteral("nao-existe.xml")};
        } else if (caso == QLatin1String("pasta")) {
            destino = pasta.filePath(QStringLiteral("nao/existe/H1.zip"));
        } else if (caso == QLatin1String("link") || caso == QLatin1String("fifo")) {
            const QString fonte = pasta.filePath(QStringLiteral("b.sql"));
            if (caso == QLatin1String("link")) {
                QVERIFY(QFile::link(pasta.filePath(QStringLiteral("a.xml")), fonte));
            } else {
                QCOMPARE(::mkfifo(QFile::encodeName(fonte).constData(), 0600), 0);
            }
            itens << ItemZip{fonte, QStringLiteral("b.sql")};
        } else {
            itens.clear();
        }
        const QStringList antes =
            QDir(pasta.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        try {
            compactacao::criarZip(destino, itens);
            QFAIL("no error raised");
        } catch (const platform::Error& e) {
            QVERIFY2(e.mensagem().contains(destino), qPrintable(e.mensagem()));
            QVERIFY2(e.mensagem().contains(motivo), qPrintable(e.mensagem()));
        }

        QCOMPARE(
            QDir(pasta.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            antes);
        QCOMPARE(testsupport::lerArquivo(pasta.filePath(QStringLiteral("H1D01032018LOG.zip"))),
                 QByteArray("older archive"));
    }

    // The entry streamed while it is produced reads back whole, in any unzip, with the files
    // that follow it: one deflate stream (zlib inflates it to its end and no further), whatever
    // block the compressor ended each piece on (stored for random bytes, Huffman-coded for
    // text) and wherever the data ends against the pieces.
    void aStreamedEntryReadsBackWhole_data() {
        constexpr qsizetype kPedaco = compactacao::kPedacoDoFluxo;
        QTest::addColumn<QByteArray>("dados");
        QTest::newRow("empty stream") << QByteArray();
        QTest::newRow("one byte") << QByteArray("x");
        QTest::newRow("less than one piece") << textoDeDump(5000, 1);
        // The stream then ends with an empty last piece.
        QTest::newRow("exactly one piece") << textoDeDump(kPedaco, 10);
        QTest::newRow("a whole number of pieces") << textoDeDump(2 * kPedaco, 2);
        QTest::newRow("one piece and one byte") << textoDeDump(kPedaco + 1, 11);
        QTest::newRow("65,535 random bytes") << aleatorio(65535, 12);
        QTest::newRow("200,000 random bytes") << aleatorio(200000, 13);
        // Its last block stored: the next piece follows a seam on a byte boundary.
        QTest::newRow("a piece that ends on a stored block")
            << textoDeDump(kPedaco - 100000, 14) + aleatorio(100000, 15) + textoDeDump(300000, 16);
        QTest::newRow("incompressible pieces") << aleatorio(3 * kPedaco + 5, 4);
        QTest::newRow("text, random bytes, text") << textoDeDump(kPedaco * 3 / 2, 17) +
                                                         aleatorio(kPedaco * 6 / 5, 18) +
                                                         textoDeDump(kPedaco * 4 / 3, 19);
        QTest::newRow("many pieces of dump text") << textoDeDump(20 * kPedaco + 17, 3);
    }
    void aStreamedEntryReadsBackWhole() {
        QFETCH(QByteArray, dados);
        QTemporaryDir pasta;
        const QByteArray sobra = textoDeDump(70000, 9);
        testsupport::gravarArquivo(pasta.filePath(QStringLiteral("20180104020000.sql")), sobra);
        const QString destino = pasta.filePath(QStringLiteral("H12P20180105090000.zip"));
        const QString dump = pasta.filePath(QStringLiteral("20180105090000.sql"));

        compactacao::ZipEmFluxo zip(destino, {dump, QStringLiteral("20180105090000.sql")},
                                    {{pasta.filePath(QStringLiteral("20180104020000.sql")),
                                      QStringLiteral("20180104020000.sql")}});
        produzir(zip, dump, dados);
        try {
            zip.concluir();
        } catch (const platform::Error& e) {
            QFAIL(qPrintable(e.mensagem()));
        }

        const QList<testsupport::EntradaZip> entradas = testsupport::lerZip(destino);
        QCOMPARE(entradas.size(), 2);
        QCOMPARE(entradas[0].nome, QStringLiteral("20180105090000.sql"));
        QVERIFY(entradas[0].deflate);
        QVERIFY(entradas[0].dados == dados);
        QCOMPARE(entradas[1].nome, QStringLiteral("20180104020000.sql"));
        QVERIFY(entradas[1].dados == sobra);
        const std::optional<QByteArray> inflado = inflarComZlib(dadosCompactados(destino, 0));
        QVERIFY2(inflado.has_value(), "not one whole deflate stream");
        QVERIFY(*inflado == dados);
        QCOMPARE(segundoOPython(destino, QStringLiteral("20180105090000.sql"), true),
                 esperadoDoPython(dados));
        QCOMPARE(testsupport::defeitosSegundoUnzip(destino), QString());
        QCOMPARE(conteudo(pasta.path()), QStringList({"20180104020000.sql", "20180105090000.sql",
                                                      "H12P20180105090000.zip"}));
    }

    // The pipeline joins pieces of any length into one stream, in order, with the CRC-32 and
    // lengths of the whole: pieces of a byte end on blocks of fixed codes, pieces of random
    // bytes on stored blocks, longer text on blocks of codes of their own.
    void piecesOfAnyLengthJoinIntoOneStream_data() {
        QTest::addColumn<int>("pedaco");
        QTest::addColumn<int>("trabalhadores");
        QTest::addColumn<QByteArray>("dados");
        QTest::newRow("one-byte pieces of text") << 1 << 3 << textoDeDump(3000, 20);
        QTest::newRow("pieces of random bytes") << 1000 << 2 << aleatorio(50001, 21);
        QTest::newRow("100 KB pieces of dump text") << 100000 << 4 << textoDeDump(1000003, 22);
        QTest::newRow("odd pieces over text, random bytes and runs")
            << 7777 << 2
            << textoDeDump(40000, 23) + aleatorio(30000, 24) + QByteArray(50000, 'a') +
                   textoDeDump(33, 25);
        QTest::newRow("the data ending on a cut") << 1000 << 2 << textoDeDump(10000, 26);
        QTest::newRow("no data") << 1000 << 2 << QByteArray();
    }
    void piecesOfAnyLengthJoinIntoOneStream() {
        QFETCH(int, pedaco);
        QFETCH(int, trabalhadores);
        QFETCH(QByteArray, dados);
        compactacao::DeflateParalelo::Opcoes opcoes;
        opcoes.nivel = compactacao::kNivelDoFluxo;
        opcoes.tamanhoPedaco = pedaco;
        opcoes.trabalhadores = trabalhadores;
        opcoes.emVooMaximo = 2 * trabalhadores;
        compactacao::DeflateParalelo deflate(opcoes);
        QByteArray fluxo;
        std::thread leitor([&deflate, &fluxo] {
            char area[3000];
            qint64 n = 0;
            while ((n = deflate.ler(area, sizeof area)) > 0) {
                fluxo.append(area, n);
            }
        });
        // Writes that straddle the cuts.
        for (qsizetype feito = 0; feito < dados.size(); feito += 4321) {
            QVERIFY(deflate.escrever(dados.constData() + feito,
                                     std::min<qsizetype>(4321, dados.size() - feito)));
        }
        QVERIFY(deflate.concluir());
        leitor.join();

        const std::optional<QByteArray> inflado = inflarComZlib(fluxo);
        QVERIFY2(inflado.has_value(), "not one whole deflate stream");
        QVERIFY(*inflado == dados);
        QCOMPARE(crcTexto(deflate.crc()), esperadoDoPython(dados).section(' ', 1, 1));
        QCOMPARE(deflate.tamanhoOriginal(), quint64(dados.size()));
        QCOMPARE(deflate.tamanhoCompactado(), quint64(fluxo.size()));
    }

    // A piece closed by the seam ends non-final on a byte boundary, so that any deflate data
    // may follow it: after a stored last block (which ends on a byte boundary) the empty stored
    // block needs a byte of its own for its header, after the others only when fewer than three
    // bits of the last byte are spare.
    void theSeamLetsMoreDeflateDataFollow_data() {
        QTest::addColumn<QByteArrayList>("entradas");
        QTest::addColumn<int>("acrescimo"); // what the seam adds; 0: 4 or 5
        QByteArrayList curtos;
        for (int n = 1; n <= 64; ++n) {
            curtos << textoDeDump(n, static_cast<quint32>(n));
        }
        QTest::newRow("short text: blocks of fixed codes") << curtos << 0;
        QByteArrayList textos;
        for (int i = 0; i < 48; ++i) {
            textos << textoDeDump(1000 + i * 6007, static_cast<quint32>(100 + i));
        }
        QTest::newRow("dump text of many lengths") << textos << 0;
        QByteArrayList aleatorios;
        for (const int n : {1, 100, 1000, 65535, 65536, 70000, 200000}) {
            aleatorios << aleatorio(n + 1, static_cast<quint32>(n));
        }
        QTest::newRow("random bytes: a stored last block") << aleatorios << 5;
        QByteArrayList comCaudaAleatoria;
        for (int i = 0; i < 8; ++i) {
            comCaudaAleatoria << textoDeDump(20000 + i * 333, static_cast<quint32>(200 + i)) +
                                     aleatorio(100000 + i, static_cast<quint32>(300 + i));
        }
        QTest::newRow("text ending in random bytes") << comCaudaAleatoria << 0;
        QByteArrayList comCaudaDeTexto;
        QByteArrayList repeticoes;
        for (int i = 0; i < 8; ++i) {
            comCaudaDeTexto << aleatorio(20000 + i, static_cast<quint32>(400 + i)) +
                                   textoDeDump(10 + i * 997, static_cast<quint32>(500 + i));
            repeticoes << QByteArray(1 + i * 12345, 'a');
        }
        QTest::newRow("random bytes ending in text") << comCaudaDeTexto << 0;
        QTest::newRow("runs of one byte") << repeticoes << 0;
    }
    void theSeamLetsMoreDeflateDataFollow() {
        QFETCH(QByteArrayList, entradas);
        QFETCH(int, acrescimo);
        const QByteArray fim("-- dump completed\n");
        for (const int nivel : {1, compactacao::kNivelDoFluxo, 12}) {
            QByteArray unidos;
            for (const QByteArray& entrada : entradas) {
                const QByteArray inteiro = comLibdeflate(entrada, nivel);
                const std::optional<QByteArray> peca = compactacao::fecharSemFinal(inteiro);
                const QString onde =
                    QStringLiteral("level %1, %2 bytes").arg(nivel).arg(entrada.size());
                QVERIFY2(peca.has_value(), qPrintable(onde));
                const qsizetype acrescido = peca->size() - inteiro.size();
                QVERIFY2(acrescimo == 0 ? acrescido == 4 || acrescido == 5 : acrescido == acrescimo,
                         qPrintable(onde + QStringLiteral(": %1 bytes added").arg(acrescido)));
                QVERIFY2(peca->endsWith(QByteArray("\x00\x00\xFF\xFF", 4)), qPrintable(onde));
                const std::optional<QByteArray> seguido =
                    inflarComZlib(*peca + comLibdeflate(fim, nivel));
                QVERIFY2(seguido.has_value(), qPrintable(onde));
                QVERIFY2(*seguido == entrada + fim, qPrintable(onde));
                unidos += *peca;
            }
            const std::optional<QByteArray> tudo =
                inflarComZlib(unidos + comLibdeflate(fim, nivel));
            QVERIFY(tudo.has_value());
            QVERIFY(*tudo == entradas.join() + fim);
        }
    }

    // The seam walks the whole stream and refuses anything but exactly one sound stream, so a
    // fault of the compressor stops the archive instead of being joined into it.
    void theSeamRefusesWhatIsNotOneWholeStream_data() {
        const QByteArray inteiro =
            comLibdeflate(textoDeDump(50000, 27), compactacao::kNivelDoFluxo);
        QTest::addColumn<QByteArray>("fluxo");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("cut short") << inteiro.left(inteiro.size() - 1);
        QTest::newRow("followed by another byte") << inteiro + '\0';
        QTest::newRow("a block type deflate does not have") << QByteArray("\x07\x00", 2);
        QTest::newRow("a stored block with a wrong length check")
            << QByteArray("\x01\x03\x00\x00\x00"
                          "abc",
                          8);
    }
    void theSeamRefusesWhatIsNotOneWholeStream() {
        QFETCH(QByteArray, fluxo);
        QVERIFY(!compactacao::fecharSemFinal(fluxo).has_value());
    }

    // An entry past 4 GiB gets the ZIP64 records and reads back in other readers, its length
    // and CRC-32 whole. The data repeat within deflate's window, so that they compress and
    // inflate quickly; a number in every megabyte makes its pieces differ, so that one out of
    // place changes the CRC-32. concluir() compares the entry with the dump's file by length
    // only (the bytes are checked against the entry's own CRC-32): a sparse file of that length
    // stands for the dump.
    void anEntryOver4GiBReadsBackInOtherReaders() {
        constexpr qint64 kTotal = (qint64(4) << 30) + 3 * 1024 * 1024 + 12345;
        QTemporaryDir pasta;
        const QString destino = pasta.filePath(QStringLiteral("H12P20180105090000.zip"));
        const QString dump = pasta.filePath(QStringLiteral("20180105090000.sql"));
        {
            QFile arquivo(dump);
            QVERIFY(arquivo.open(QIODevice::WriteOnly));
            QVERIFY(arquivo.resize(kTotal));
        }
        compactacao::ZipEmFluxo zip(destino, {dump, QStringLiteral("20180105090000.sql")}, {});
        const QByteArray linhas = textoDeDump(4000, 28);
        QByteArray mega = linhas.repeated(1024 * 1024 / linhas.size() + 1);
        uLong crc = crc32(0L, Z_NULL, 0);
        for (qint64 feito = 0, numero = 0; feito < kTotal; ++numero) {
            const QByteArray marca = QByteArray::number(numero).rightJustified(12, '0');
            for (qsizetype onde = 0; onde < 1024 * 1024; onde += 256 * 1024) {
                mega.replace(onde, marca.size(), marca);
            }
            const qsizetype n =
                static_cast<qsizetype>(std::min<qint64>(1024 * 1024, kTotal - feito));
            QVERIFY(zip.escrever(mega.constData(), n));
            crc =
                crc32(crc, reinterpret_cast<const Bytef*>(mega.constData()), static_cast<uInt>(n));
            feito += n;
        }
        zip.concluir();

        QCOMPARE(segundoOPython(destino, QStringLiteral("20180105090000.sql"), false),
                 QStringLiteral("%1 %2").arg(kTotal).arg(crcTexto(static_cast<quint32>(crc))));
        QCOMPARE(testsupport::defeitosSegundoUnzip(destino), QString());
    }

    // The pieces are compressed apart, each without the data before it, and still the entry is
    // hardly larger than one stream of the same level would be, and smaller than zip -6 makes
    // it by the margin the backup promises.
    void blocksCompressedApartKeepTheRatioOfOneStream() {
        QTemporaryDir pasta;
        const QByteArray dados = textoDeDump(8 * compactacao::kPedacoDoFluxo, 5);
        const QString destino = pasta.filePath(QStringLiteral("a.zip"));
        compactacao::ZipEmFluxo zip(
            destino, {pasta.filePath(QStringLiteral("a.sql")), QStringLiteral("a.sql")}, {});
        produzir(zip, pasta.filePath(QStringLiteral("a.sql")), dados);
        zip.concluir();

        const qint64 umFluxo = comLibdeflate(dados, compactacao::kNivelDoFluxo).size();
        const qint64 zip6 = deflateDeUmFluxo(dados);
        const qint64 emPedacos = tamanhoCompactado(destino, 0);
        QVERIFY2(emPedacos <= umFluxo * 1.005 && emPedacos <= zip6 * 0.97,
                 qPrintable(QStringLiteral("%1 bytes in pieces, %2 as one stream, %3 by zip -6")
                                .arg(emPedacos)
                                .arg(umFluxo)
                                .arg(zip6)));
    }

    // However the streamed archive ends without being complete, nothing of it is left and an
    // older archive of its name stays as it was.
    void anIncompleteStreamedArchiveLeavesNothing_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("the producer cancels") << "cancelar"
                                              << "";
        QTest::newRow("abandoned without an end") << "abandonar"
                                                  << "";
        QTest::newRow("the file differs from the stream") << "diferente"
                                                          << "tem 300000 bytes";
    }
    void anIncompleteStreamedArchiveLeavesNothing() {
        QFETCH(QString, caso);
        QFETCH(QString, motivo);
        QTemporaryDir pasta;
        const QString destino = pasta.filePath(QStringLiteral("H12DB.zip"));
        testsupport::gravarArquivo(destino, "older archive");
        const QString dump = pasta.filePath(QStringLiteral("a.sql"));
        const QByteArray dados = textoDeDump(300000, 6);
        {
            compactacao::ZipEmFluxo zip(destino, {dump, QStringLiteral("a.sql")}, {});
            produzir(zip, dump, dados);
            if (caso == QLatin1String("cancelar")) {
                zip.cancelar(QStringLiteral("o dump falhou"));
                QVERIFY(!zip.escrever("x", 1));
            } else if (caso == QLatin1String("diferente")) {
                QFile arquivo(dump);
                QVERIFY(arquivo.open(QIODevice::Append));
                arquivo.write("-- one more line\n");
                arquivo.close();
                try {
                    zip.concluir();
                    QFAIL("no error raised");
                } catch (const platform::Error& e) {
                    QVERIFY2(e.mensagem().contains(destino), qPrintable(e.mensagem()));
                    QVERIFY2(e.mensagem().contains(motivo), qPrintable(e.mensagem()));
                }
            }
        }
        QCOMPARE(conteudo(pasta.path()), QStringList({"a.sql", "H12DB.zip"}));
        QCOMPARE(testsupport::lerArquivo(destino), QByteArray("older archive"));
    }

    // The read-back inflates every entry and compares its CRC-32 with the archive's: one byte
    // changed on the disk, or an archive cut short, is found; a sound archive passes, and a link
    // is not followed.
    void theReadBackFindsADamagedArchive_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("sound") << "inteiro"
                               << "";
        QTest::newRow("a byte of the deflated text") << "texto"
                                                     << "danificada";
        QTest::newRow("a byte of incompressible data") << "aleatorio"
                                                       << "danificada";
        QTest::newRow("cut short") << "cortado"
                                   << "relido";
        QTest::newRow("a link to a sound archive") << "link"
                                                   << "symbolic links";
    }
    void theReadBackFindsADamagedArchive() {
        QFETCH(QString, caso);
        QFETCH(QString, motivo);
        QTemporaryDir pasta;
        testsupport::gravarArquivo(pasta.filePath(QStringLiteral("a.sql")), textoDeDump(300000, 7));
        testsupport::gravarArquivo(pasta.filePath(QStringLiteral("b.bin")), aleatorio(200000, 8));
        QString arquivo = pasta.filePath(QStringLiteral("H12P20180105090000.zip"));
        compactacao::criarZip(arquivo,
                              {{pasta.filePath(QStringLiteral("a.sql")), QStringLiteral("a.sql")},
                               {pasta.filePath(QStringLiteral("b.bin")), QStringLiteral("b.bin")}});
        const qint64 tamanho = QFileInfo(arquivo).size();
        if (caso == QLatin1String("texto")) {
            testsupport::danificarByte(arquivo, 2000);
        } else if (caso == QLatin1String("aleatorio")) {
            // Inside the last entry's data: before the central directory and 5 KB into the end.
            testsupport::danificarByte(arquivo, tamanho - 200 - 5000);
        } else if (caso == QLatin1String("cortado")) {
            QVERIFY(QFile::resize(arquivo, tamanho - 10));
        } else if (caso == QLatin1String("link")) {
            const QString link = pasta.filePath(QStringLiteral("link.zip"));
            QVERIFY(QFile::link(arquivo, link));
            arquivo = link;
        }
        if (motivo.isEmpty()) {
            compactacao::verificarZip(arquivo);
            return;
        }
        QCOMPARE(testsupport::defeitosSegundoUnzip(arquivo).isEmpty(),
                 caso == QLatin1String("link"));
        try {
            compactacao::verificarZip(arquivo);
            QFAIL("no error raised");
        } catch (const platform::Error& e) {
            QVERIFY2(e.mensagem().contains(arquivo), qPrintable(e.mensagem()));
            QVERIFY2(e.mensagem().contains(motivo), qPrintable(e.mensagem()));
        }
    }

    // A deflate stream that ends before its entry does: a reader that stops at the first final
    // block sees a sound entry of the stated length and CRC, and the bytes after it, the rest of
    // what was written, are lost unseen. Built by hand, as no writer makes one on purpose.
    void aStreamThatEndsBeforeItsEntryIsDamage() {
        const QByteArray texto = textoDeDump(5000, 3);
        const auto cru = [](const QByteArray& dados) {
            z_stream z{};
            deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
            QByteArray saida(
                static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(dados.size()))),
                Qt::Uninitialized);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
            z.avail_in = static_cast<uInt>(dados.size());
            z.next_out = reinterpret_cast<Bytef*>(saida.data());
            z.avail_out = static_cast<uInt>(saida.size());
            deflate(&z, Z_FINISH);
            saida.resize(static_cast<qsizetype>(z.total_out));
            deflateEnd(&z);
            return saida;
        };
        const QByteArray dados = cru(texto) + cru("the rest of the dump");
        const auto le16 = [](quint16 v) {
            return QByteArray(reinterpret_cast<const char*>(&v), 2);
        };
        const auto le32 = [](quint32 v) {
            return QByteArray(reinterpret_cast<const char*>(&v), 4);
        };
        const QByteArray nome = "a.sql";
        const quint32 crc = static_cast<quint32>(crc32(
            0, reinterpret_cast<const Bytef*>(texto.constData()), static_cast<uInt>(texto.size())));
        const QByteArray comum = le16(20) + le16(0) + le16(8) + le16(0) + le16(0x21) + le32(crc) +
                                 le32(static_cast<quint32>(dados.size())) +
                                 le32(static_cast<quint32>(texto.size())) +
                                 le16(static_cast<quint16>(nome.size())) + le16(0);
        const QByteArray local = le32(0x04034b50) + comum + nome;
        const QByteArray central = le32(0x02014b50) + le16(20) + comum + le16(0) + le16(0) +
                                   le16(0) + le32(0) + le32(0) + nome;
        const QByteArray fim = le32(0x06054b50) + le16(0) + le16(0) + le16(1) + le16(1) +
                               le32(static_cast<quint32>(central.size())) +
                               le32(static_cast<quint32>(local.size() + dados.size())) + le16(0);
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("H12P20180105090000.zip"));
        testsupport::gravarArquivo(arquivo, local + dados + central + fim);
        try {
            compactacao::verificarZip(arquivo);
            QFAIL("no error raised");
        } catch (const platform::Error& e) {
            QVERIFY2(e.mensagem().contains(QStringLiteral("depois do fim do fluxo")),
                     qPrintable(e.mensagem()));
        }
    }

    // Archives are owner-only whatever the umask, also one replacing an archive others could
    // read, as libzip would give its file the mode of the file it replaces.
    void anArchiveIsOwnerOnlyWhateverTheUmask_data() {
        QTest::addColumn<QString>("caso");
        QTest::newRow("a new archive") << "novo";
        QTest::newRow("replacing a readable archive") << "substituindo";
        QTest::newRow("a streamed archive") << "fluxo";
    }
    void anArchiveIsOwnerOnlyWhateverTheUmask() {
        QFETCH(QString, caso);
        ComUmask umask022(022);
        QTemporaryDir pasta;
        const QString fonte = pasta.filePath(QStringLiteral("a.xml"));
        testsupport::gravarArquivo(fonte, "<a/>");
        const QString destino = pasta.filePath(QStringLiteral("H1D01032018LOG.zip"));
        if (caso == QLatin1String("fluxo")) {
            compactacao::ZipEmFluxo zip(destino, {fonte, QStringLiteral("a.xml")}, {});
            QVERIFY(zip.escrever("<a/>", 4));
            zip.concluir();
        } else {
            if (caso == QLatin1String("substituindo")) {
                testsupport::gravarArquivo(destino, "older archive");
                QVERIFY(QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ReadGroup | QFile::ReadOther));
            }
            compactacao::criarZip(destino, {{fonte, QStringLiteral("a.xml")}});
        }
        QCOMPARE(testsupport::lerZip(destino).size(), 1);
        QCOMPARE(modo(destino), 0600u);
    }

    // A link planted at a name the archive writer could use is never written through: at a
    // report archive's name it is replaced by the archive (its target untouched), at a backup
    // archive's name it stays and the archive fails with the reason, and the temporary names of
    // earlier versions are not used at all.
    void aPlantedLinkIsNeverFollowed_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("linkFica");
        QTest::newRow("the report archive's name") << "relatorio" << false;
        QTest::newRow("the backup archive's name") << "backup" << true;
        QTest::newRow("the former temporary name") << "parcial" << true;
    }
    void aPlantedLinkIsNeverFollowed() {
        QFETCH(QString, caso);
        QFETCH(bool, linkFica);
        QTemporaryDir pasta;
        QTemporaryDir outra;
        const QString alvo = outra.filePath(QStringLiteral("shadow"));
        testsupport::gravarArquivo(alvo, "root's own file");
        const QString fonte = pasta.filePath(QStringLiteral("a.sql"));
        const QString destino = pasta.filePath(QStringLiteral("H12P20180105090000.zip"));
        const QString link =
            caso == QLatin1String("parcial") ? destino + QStringLiteral(".parcial") : destino;
        QVERIFY(QFile::link(alvo, link));

        QString erro;
        try {
            if (caso == QLatin1String("relatorio")) {
                testsupport::gravarArquivo(fonte, "-- dump\n");
                compactacao::criarZip(destino, {{fonte, QStringLiteral("a.sql")}});
            } else {
                compactacao::ZipEmFluxo zip(destino, {fonte, QStringLiteral("a.sql")}, {});
                produzir(zip, fonte, textoDeDump(10000, 3));
                zip.concluir();
            }
        } catch (const platform::Error& e) {
            erro = e.mensagem();
        }

        QCOMPARE(testsupport::lerArquivo(alvo), QByteArray("root's own file"));
        QCOMPARE(QFileInfo(link).isSymLink(), linkFica);
        if (caso == QLatin1String("backup")) {
            QVERIFY2(erro.contains(QStringLiteral("existe")), qPrintable(erro));
        } else {
            QVERIFY2(erro.isEmpty(), qPrintable(erro));
            QCOMPARE(testsupport::lerZip(destino).size(), 1);
        }
        QCOMPARE(conteudo(pasta.path()).filter(QStringLiteral(".tolvtmp-")), QStringList());
    }
};

QTEST_GUILESS_MAIN(TstArquivoZip)
#include "tst_arquivo_zip.moc"
