// The archive helper every archive of the program goes through.
#include "platform/Error.h"
#include "reports/ArquivoZip.h"
#include "support/FtpTestServer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using compactacao::ItemZip;

class TstArquivoZip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void holdsEveryFileDeflatedUnderItsNameAndReplacesAnOlderArchive() {
        QTemporaryDir pasta;
        // The length is given because the first byte is NUL; read as a C string the data would be
        // empty.
        const QByteArray binario("\x00\x01\xFF\r\n\x1A", 6);
        // 31 bytes repeated 200 times make 6200, enough repetition for the size check at the end.
        const QByteArray texto = QByteArray("<DADOS>Açúcar & Cia</DADOS>\r\n").repeated(200);
        testsupport::gravarArquivo(pasta.filePath(QStringLiteral("a.bin")), binario);
        testsupport::gravarArquivo(pasta.filePath(QStringLiteral("b.xml")), texto);
        testsupport::gravarArquivo(pasta.filePath(QStringLiteral("vazio.txt")), {});
        const QString destino = pasta.filePath(QStringLiteral("H57D05012018XML.zip"));
        // The name is taken by something that is not a zip, so criarZip() has to replace it and
        // not open it to add entries.
        testsupport::gravarArquivo(destino, "not an archive at all");

        // The list is not in alphabetical order and the first entry's name differs from its
        // file's. The checks below expect the entries in list order under the given names, accents
        // included.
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
            // This includes the empty file, which is also marked as deflated and not as stored.
            QVERIFY2(e.deflate, qPrintable(e.nome));
        }
        // The whole archive, with three entries and its directory, has to be smaller than the one
        // text file in it.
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
};

// Provides a main() with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TstArquivoZip)
#include "tst_arquivo_zip.moc"
