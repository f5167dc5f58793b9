// The rewriting of a dump into another database, and the comparison of two dumps, without a
// server: what the tool writes, line by line.
#include "compactacao/ArquivoZip.h"
#include "compactacao/LeituraZip.h"
#include "restauracao/ArquivosDeBackup.h"
#include "restauracao/ReescritaDoDump.h"

#include <QTemporaryDir>
#include <QtTest>

using restauracao::NormalizacaoDoDump;
using restauracao::ReescritaDoDump;

namespace {

// The rewritten dump, handed over in pieces of `pedaco` bytes (0: whole).
QByteArray reescrever(const QByteArray& dump, const QString& destino, qsizetype pedaco = 0,
                      QString* erro = nullptr, bool semLogBinario = false) {
    // One rewriter takes all the pieces, because a line, a name or an open quote may begin in one
    // piece and end in the next; a new object per piece would lose that state.
    ReescritaDoDump reescrita({destino, semLogBinario});
    QByteArray saida;
    // The sink copies the bytes during the call and reports success each time, so a failure seen
    // by these tests comes from the rewriter itself.
    const restauracao::Saida guardar = [&saida](const char* d, qsizetype n) {
        saida.append(d, n);
        return platform::done();
    };
    // With `pedaco` 0 the step is the whole dump. The lower bound of 1 keeps the step positive;
    // for an empty dump the loop does not run and only `concluir` is called.
    const qsizetype passo = pedaco > 0 ? pedaco : std::max<qsizetype>(1, dump.size());
    for (qsizetype i = 0; i < dump.size(); i += passo) {
        // The last piece is cut to what remains: 10 bytes in steps of 3 go as 3, 3, 3 and 1.
        const platform::Status s =
            reescrita.escrever(dump.constData() + i, std::min(passo, dump.size() - i), guardar);
        if (!s) {
            if (erro != nullptr) {
                *erro = s.error();
            }
            // After a refusal nothing more is fed and `concluir` is not called; the caller gets
            // what was written up to then.
            return saida;
        }
    }
    // The end of the dump must be announced, with the same sink, since the rewriter cannot tell
    // from a piece that it is the last. A failure here reaches the caller only if `erro` was
    // given.
    const platform::Status s = reescrita.concluir(guardar);
    if (!s && erro != nullptr) {
        *erro = s.error();
    }
    return saida;
}

// Every normalised line of a dump, joined.
QByteArray normalizar(const QByteArray& dump) {
    NormalizacaoDoDump n;
    QByteArray saida;
    for (const QByteArray& linha : dump.split('\n')) {
        // No value means that the line does not count in the comparison. That differs from an
        // empty line, which still adds its newline to the result.
        const std::optional<QByteArray> l = n.linha(linha);
        if (l) {
            saida += *l + '\n';
        }
    }
    return saida;
}

// A dump as the tool writes it of `banco` (the lines that matter here).
QByteArray dumpDe(const QByteArray& banco, const QByteArray& host = "127.0.0.1",
                  const QByteArray& estadoDoEvento = "ENABLE") {
    // `banco` appears in comments, in CREATE, USE and ALTER DATABASE, quoted in the trigger's body
    // and bare in the event's. The name inside the INSERT row is fixed text instead, so dumps of
    // two differently named databases still hold the same rows.
    return "-- MariaDB dump 10.19  Distrib 10.11.19-MariaDB\n"
           "--\n"
           "-- Host: " +
           host + "    Database: " + banco +
           "\n"
           "/*!40101 SET NAMES utf8mb4 */;\n"
           "--\n"
           "-- Current Database: `" +
           banco +
           "`\n"
           "--\n"
           "\n"
           "CREATE DATABASE /*!32312 IF NOT EXISTS*/ `" +
           banco +
           "` /*!40100 DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci */;\n"
           "\n"
           "USE `" +
           banco +
           "`;\n"
           "CREATE TABLE `t` (\n  `id` int(11) NOT NULL\n) ENGINE=InnoDB;\n"
           "INSERT INTO `t` VALUES\n(1,'tolvarena_x.t e `tolvarena_x`.t ficam'),\n(2,'x');\n"
           "DELIMITER ;;\n"
           "/*!50003 CREATE*/ /*!50017 DEFINER=`root`@`localhost`*/ /*!50003 TRIGGER tr AFTER "
           "INSERT ON t FOR EACH ROW insert into `" +
           banco +
           "`.l values (new.id) */;;\n"
           "DELIMITER ;\n"
           "-- Dumping events for database '" +
           banco +
           "'\n"
           "DELIMITER ;;\n"
           "/*!50106 CREATE*/ /*!50117 DEFINER=`root`@`localhost`*/ /*!50106 EVENT `ev` ON "
           "SCHEDULE EVERY 1 DAY STARTS '2027-01-04 15:59:58' ON COMPLETION NOT PRESERVE " +
           estadoDoEvento + " DO insert into " + banco +
           ".l values (99) */ ;;\n"
           "ALTER DATABASE `" +
           banco +
           "` CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci ;;\n"
           "DELIMITER ;\n"
           "-- Dump completed on 2027-01-04 16:00:00\n";
}

// Little-endian fields, for the end of an archive written by hand.
QByteArray le(quint64 valor, int bytes) {
    QByteArray b;
    for (int i = 0; i < bytes; ++i) {
        // Lowest byte first: le(45, 2) gives 2D 00. Bits above the asked width are dropped, and
        // `bytes` must not exceed 8, the width of `valor`.
        b += static_cast<char>((valor >> (8 * i)) & 0xFF);
    }
    return b;
}

// The last bytes of a ZIP64 archive: its ZIP64 end record (at `registro`, or where it is when
// `registro` is -1), the locator naming `registro`, the end record with its fields at their
// ZIP64 markers, after `antes` bytes of anything.
QByteArray finalZip64(int antes, quint64 registro, quint64 entradas, quint64 tamanhoDir,
                      quint64 inicioDir) {
    QByteArray b(antes, 'x');
    // The record starts right after the padding, so this offset equals `antes`. It is also the
    // offset in the archive only when `b` is the whole archive, that is, when no bytes are said to
    // come before it.
    const quint64 aqui = static_cast<quint64>(b.size());
    // This record takes 56 bytes. Its own size field says 44 because it leaves out the signature
    // and itself, 4 + 8 bytes.
    b += le(0x06064b50u, 4) + le(44, 8) + le(45, 2) + le(45, 2) + le(0, 4) + le(0, 4) +
         le(entradas, 8) + le(entradas, 8) + le(tamanhoDir, 8) + le(inicioDir, 8);
    // The locator takes 20 bytes and must directly precede the end record, which is where a reader
    // looks for it.
    b +=
        le(0x07064b50u, 4) + le(0, 4) + le(registro == quint64(-1) ? aqui : registro, 8) + le(1, 4);
    // The end record takes 22 bytes. Its count, size and offset hold only the markers, so a reader
    // has to follow the locator to the ZIP64 record for the real values.
    b += le(0x06054b50u, 4) + le(0, 2) + le(0, 2) + le(0xFFFF, 2) + le(0xFFFF, 2) +
         le(0xFFFFFFFFu, 4) + le(0xFFFFFFFFu, 4) + le(0, 2);
    return b;
}

} // namespace

// Qt Test runs each slot that has a `_data` twin once per row of that twin, fetching the columns
// by name, so column names and types must match in both. Most cases work on bytes in memory;
// `namesFromTheEndOfAnArchive` writes a real archive to a temporary folder.
class TstReescritaDump : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row is what follows a "USE `orig`;" line that the test itself puts in front; `esperado`
    // likewise leaves out the rewritten USE line.
    void everyLineThatNamesTheOriginalLandsInTheTarget_data() {
        QTest::addColumn<QByteArray>("linha");
        QTest::addColumn<QByteArray>("esperado");
        // The statement becomes an ALTER of the target, which keeps the character set options and
        // creates nothing. Without options there is nothing left to alter, so the next row expects
        // no output at all.
        QTest::newRow("create database keeps only the character set")
            << QByteArray("CREATE DATABASE /*!32312 IF NOT EXISTS*/ `orig` /*!40100 DEFAULT "
                          "CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci */;\n")
            << QByteArray("ALTER DATABASE `novo` /*!40100 DEFAULT CHARACTER SET utf8mb4 COLLATE "
                          "utf8mb4_unicode_ci */;\n");
        QTest::newRow("create database without options goes")
            << QByteArray("CREATE DATABASE `orig`;\n") << QByteArray();
        QTest::newRow("use") << QByteArray("USE `orig`;\n") << QByteArray("USE `novo`;\n");
        QTest::newRow("alter database in a routine's block")
            << QByteArray("ALTER DATABASE `orig` CHARACTER SET latin1 ;;\n")
            << QByteArray("ALTER DATABASE `novo` CHARACTER SET latin1 ;;\n");
        QTest::newRow("comments that name it go")
            << QByteArray("-- Host: localhost    Database: orig\n-- Current Database: `orig`\n"
                          "-- Dumping routines for database 'orig'\n-- Table structure\n")
            << QByteArray("-- Table structure\n");
        QTest::newRow("quoted reference in code")
            << QByteArray("insert into `orig`.`l` values (1);\n")
            << QByteArray("insert into `novo`.`l` values (1);\n");
        // A bare name comes out in backticks, a form that holds for target names that would not be
        // valid unquoted.
        QTest::newRow("bare reference in code")
            << QByteArray("select count(*) from orig.tabvendas;\n")
            << QByteArray("select count(*) from `novo`.tabvendas;\n");
        // Here `orig` is never the database of a reference: it is text, part of `origx`, or, in
        // `x.orig.c`, a table of the database `x`. The line must come out byte for byte.
        QTest::newRow("not in a string, a comment, a longer name or after a dot")
            << QByteArray("select 'orig.t', \"`orig`.t\" /* orig.t */ from origx.t, x.orig.c;\n")
            << QByteArray("select 'orig.t', \"`orig`.t\" /* orig.t */ from origx.t, x.orig.c;\n");
        QTest::newRow("inside a versioned comment it is code")
            << QByteArray("/*!50003 TRIGGER tr AFTER INSERT ON t FOR EACH ROW insert into "
                          "orig.l values (1) */;;\n")
            << QByteArray("/*!50003 TRIGGER tr AFTER INSERT ON t FOR EACH ROW insert into "
                          "`novo`.l values (1) */;;\n");
        // The open quote must be remembered across the newline. If each line started afresh, the
        // quote closing the string would seem to open one, the text would be rewritten and the
        // real reference after it left alone.
        QTest::newRow("a string over two lines keeps its quotes")
            << QByteArray("select 'a\norig.t' from orig.t;\n")
            << QByteArray("select 'a\norig.t' from `novo`.t;\n");
        QTest::newRow("data is never rewritten")
            << QByteArray("INSERT INTO `t` VALUES (1,'orig.t `orig`.t');\n")
            << QByteArray("INSERT INTO `t` VALUES (1,'orig.t `orig`.t');\n");
        // As MariaDB 10.11's tool writes them: a row a line. A row that ends as a statement would
        // is still a row, and what follows the statement is code again.
        QTest::newRow("rows one a line are data, then code again")
            << QByteArray("INSERT INTO `t` VALUES\n(1,'orig.t;'),\n(2,'a\\n`orig`.t');\n"
                          "select orig.x;\n")
            << QByteArray("INSERT INTO `t` VALUES\n(1,'orig.t;'),\n(2,'a\\n`orig`.t');\n"
                          "select `novo`.x;\n");
        // Only the event's state changes from ENABLE to DISABLE, so that the copy does not start
        // running the event's statements; the reference in its body is rewritten as well.
        QTest::newRow("an event is created disabled")
            << QByteArray("DELIMITER ;;\n/*!50106 CREATE*/ /*!50117 DEFINER=`root`@`localhost`*/ "
                          "/*!50106 EVENT `ev` ON SCHEDULE EVERY 1 DAY ON COMPLETION NOT "
                          "PRESERVE ENABLE DO delete from orig.l */ ;;\n")
            << QByteArray("DELIMITER ;;\n/*!50106 CREATE*/ /*!50117 DEFINER=`root`@`localhost`*/ "
                          "/*!50106 EVENT `ev` ON SCHEDULE EVERY 1 DAY ON COMPLETION NOT "
                          "PRESERVE DISABLE DO delete from `novo`.l */ ;;\n");
    }
    void everyLineThatNamesTheOriginalLandsInTheTarget() {
        QFETCH(QByteArray, linha);
        QFETCH(QByteArray, esperado);
        // The rewriter is given only the target's name, so it has to learn the original's from the
        // dump; this line supplies it before the text under test.
        const QByteArray inicio = "USE `orig`;\n";
        QString erro;
        const QByteArray feito = reescrever(inicio + linha, QStringLiteral("novo"), 0, &erro);
        // The error is checked before the output, since a refused dump returns only its first part
        // and the comparison would hide the reason.
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QCOMPARE(feito, QByteArray("USE `novo`;\n") + esperado);
    }

    // Pieces end anywhere: inside a name, a quote, a comment's opening, a data line.
    void piecesOfAnySizeGiveTheSameDump_data() {
        QTest::addColumn<int>("pedaco");
        // With 1 byte a piece, each name, quote and comment opening is split; the larger sizes
        // move the cuts to other places.
        for (const int n : {1, 2, 3, 7, 64, 1000}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(n))) << n;
        }
    }
    void piecesOfAnySizeGiveTheSameDump() {
        QFETCH(int, pedaco);
        const QByteArray dump = dumpDe("tolvarena_x");
        // The dump rewritten whole is the reference. Its content is checked first, so that two
        // equally wrong results cannot pass as equal.
        const QByteArray inteiro = reescrever(dump, QStringLiteral("copia"));
        QVERIFY(inteiro.contains("insert into `copia`.l values (new.id)"));
        QVERIFY(inteiro.contains("insert into `copia`.l values (99)"));
        QVERIFY(!inteiro.contains("USE `tolvarena_x`") &&
                !inteiro.contains("Database: tolvarena_x"));
        // The row names the database both bare and quoted, yet stays as it was because it is data.
        QVERIFY(inteiro.contains("(1,'tolvarena_x.t e `tolvarena_x`.t ficam'),\n"));
        QCOMPARE(reescrever(dump, QStringLiteral("copia"), pedaco), inteiro);
    }

    void aDumpOfAnotherDatabaseTooIsRefused() {
        QString erro;
        // The first USE settles the original as `a`; the second names another database, whose
        // tables would otherwise end up in the same target. The output is ignored, as only the
        // message matters, and it must name `b`.
        reescrever("USE `a`;\nCREATE TABLE t (i int);\nUSE `b`;\n", QStringLiteral("novo"), 0,
                   &erro);
        QVERIFY2(erro.contains(QStringLiteral("\"b\"")), qPrintable(erro));
    }

    void noReplicaReceivesTheProofsRestore() {
        // The statement has to come before everything else, as it affects only what the same
        // session runs after it; whatever preceded it would still reach the binary log.
        const QByteArray feito = reescrever("USE `a`;\n", QStringLiteral("p"), 0, nullptr, true);
        QCOMPARE(feito, QByteArray("SET sql_log_bin=0;\nUSE `p`;\n"));
    }

    // A copy restored elsewhere, dumped on another day from another host by a newer tool (which
    // writes the sandbox marker first), compares equal; a changed row does not.
    void twoDumpsOfTheSameContentCompareEqual() {
        const QByteArray original = dumpDe("tolvarena_x");
        // The replaced time occurs only in the "Dump completed" line. The event's STARTS is
        // 15:59:58, two seconds earlier, so it stays equal in both dumps, as content must.
        const QByteArray copia = "/*M!999999\\- enable the sandbox mode */ \n" +
                                 dumpDe("tolvmonitor_prova_restauracao", "localhost", "DISABLE")
                                     .replace("2027-01-04 16:00:00", "2027-01-11 03:00:00");
        QCOMPARE(normalizar(copia), normalizar(original));
        // `replace` changes the array it is called on, hence the temporary copy. One differing
        // value in one row must be enough to make the dumps differ.
        QVERIFY(normalizar(QByteArray(copia).replace("(2,'x')", "(2,'y')")) !=
                normalizar(original));
    }

    void archiveNamesOfAHandle_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("doHandle");
        QTest::newRow("archive") << "H57P20270104120000.zip" << true;
        QTest::newRow("archive T") << "H57T20270104120000.zip" << true;
        QTest::newRow("upload name") << "H57DB.zip" << true;
        QTest::newRow("upload name of a day") << "H57D04012027DB.zip" << true;
        // The digits after H must be the whole handle: 570 begins with 57 but belongs to another.
        QTest::newRow("another handle that starts alike") << "H570P20270104120000.zip" << false;
        QTest::newRow("report archive") << "H57D04012027XML.zip" << false;
        // The moment here has 10 digits, where the accepted names carry 14.
        QTest::newRow("short moment") << "H57P2027010412.zip" << false;
    }
    void archiveNamesOfAHandle() {
        QFETCH(QString, nome);
        QFETCH(bool, doHandle);
        QCOMPARE(restauracao::arquivoDoHandle(nome, 57), doHandle);
    }

    void theNewestDumpOfAnArchiveComesFirst() {
        // The suffix counts as a number, so -10 is newer than -2, and a name without a suffix is
        // the oldest of its moment. Descending text order would give the reverse: plain, -2, -10.
        // The name that is not a dump is left out.
        QCOMPARE(
            restauracao::dumpsDoArquivo({"20270103120000.sql", "20270104120000.sql",
                                         "20270104120000-2.sql", "x.txt", "20270104120000-10.sql"}),
            QStringList({"20270104120000-10.sql", "20270104120000-2.sql", "20270104120000.sql",
                         "20270103120000.sql"}));
    }

    // The last bytes come from a server: numbers in them that point outside the archive, or add
    // up past it, are damage, never a read outside the bytes nor a fetch from a negative offset.
    void aTailThatPointsOutsideTheArchiveIsDamage_data() {
        QTest::addColumn<QByteArray>("fim");
        QTest::addColumn<qint64>("alem"); // bytes of the archive before `fim`
        // Makes `finalZip64` name the record's true position, so that the locator is right and
        // only the directory's fields are wrong.
        const quint64 proprio = quint64(-1);
        // Adding the record's 56 bytes to this offset passes the largest signed 64-bit value, so a
        // check on the sum alone could be fooled.
        QTest::newRow("ZIP64 record near the largest offset")
            << finalZip64(100, 0x7FFFFFFFFFFFFFF0ull, 1, 0, 0) << qint64(0);
        // Read as signed, the offset is -256. With 5000 bytes said to precede the tail, it could
        // pass for a place still to be fetched.
        QTest::newRow("ZIP64 record at an offset read as negative")
            << finalZip64(100, 0xFFFFFFFFFFFFFF00ull, 1, 0, 0) << qint64(5000);
        // The record is at 100 and the locator at 156. A record at 120 would run to 176, 20 bytes
        // past the locator's start.
        QTest::newRow("ZIP64 record overlapping its locator")
            << finalZip64(100, 120, 1, 0, 0) << qint64(0);
        // 0x10 + 0xFFFFFFFFFFFFFFF8 wraps to 8, which looks like an end well inside the archive;
        // size and offset have to be judged without trusting their sum.
        QTest::newRow("directory whose offset and size wrap")
            << finalZip64(100, proprio, 1, 0x10, 0xFFFFFFFFFFFFFFF8ull) << qint64(0);
        QTest::newRow("directory larger than the archive")
            << finalZip64(100, proprio, 1, 0x7FFFFFFFFFFFFFFFull, 0) << qint64(0);
        // An empty directory at 100 fits the archive, so only the count gives the damage away; it
        // must not be used to size anything before it is checked.
        QTest::newRow("countless entries in an empty directory")
            << finalZip64(100, proprio, 0x4000000000000000ull, 0, 100) << qint64(0);
        // The 30 bytes are the 22 of the end record and the last 8 of the locator. As they are the
        // whole archive, asking for earlier bytes would be pointless.
        QTest::newRow("locator cut off in an archive that has no more")
            << finalZip64(0, proprio, 1, 0, 0).right(30) << qint64(0);
    }
    void aTailThatPointsOutsideTheArchiveIsDamage() {
        QFETCH(QByteArray, fim);
        QFETCH(qint64, alem);
        // Starts at -1 so that the check for 0 below proves that the call set it.
        qint64 inicio = -1;
        const auto nomes = compactacao::entradasDoFinal(fim, alem + fim.size(), inicio);
        QVERIFY(!nomes.ok());
        // A failure with a message is damage; one with an empty message asks for more bytes,
        // starting at `inicio`. Here it must be the former, with nothing to fetch.
        QVERIFY2(!nomes.error().isEmpty(), qPrintable(QString::number(inicio)));
        QCOMPARE(inicio, qint64(0));
        // A final longer than the archive it is said to end.
        QVERIFY(!compactacao::entradasDoFinal(fim, fim.size() - 1, inicio).ok());
    }

    // The names of an archive on a server from its last bytes alone: enough of them, or where
    // the directory starts.
    void namesFromTheEndOfAnArchive() {
        QTemporaryDir pasta;
        const QString a = pasta.filePath(QStringLiteral("a.sql"));
        const QString b = pasta.filePath(QStringLiteral("b.sql"));
        QFile fa(a), fb(b);
        QVERIFY(fa.open(QIODevice::WriteOnly) && fb.open(QIODevice::WriteOnly));
        // Random bytes hardly compress, so the archive stays far larger than the 4096-byte tail
        // read below and the names must come from the tail alone.
        QByteArray ruido(300000, Qt::Uninitialized);
        for (char& c : ruido) {
            c = static_cast<char>(QRandomGenerator::global()->bounded(256));
        }
        fa.write(ruido);
        fb.write("x");
        // Closing writes out what the files still buffer, before `criarZip` reads them by path.
        fa.close();
        fb.close();
        const QString zip = pasta.filePath(QStringLiteral("H1P20270104120000.zip"));
        compactacao::criarZip(zip, {{a, QStringLiteral("20270104120000.sql")},
                                    {b, QStringLiteral("20270103120000.sql")}});
        QFile arquivo(zip);
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        const QByteArray tudo = arquivo.readAll();
        qint64 inicio = -1;
        const auto nomes = compactacao::entradasDoFinal(tudo.right(4096), tudo.size(), inicio);
        QVERIFY(nomes.ok());
        // The names come in the order in which they were added, and must match a reading of the
        // whole file.
        QCOMPARE(*nomes, QStringList({"20270104120000.sql", "20270103120000.sql"}));
        QCOMPARE(compactacao::entradasDoZip(zip), *nomes);
        // Too few bytes: where to fetch from.
        const auto poucos = compactacao::entradasDoFinal(tudo.right(40), tudo.size(), inicio);
        // The 40 bytes cannot hold the 22-byte end record and two 18-character names. That is no
        // damage, so the message is empty.
        QVERIFY(!poucos.ok() && poucos.error().isEmpty());
        // The place to fetch from must lie before the 40 bytes already held, or fetching would
        // bring nothing new.
        QVERIFY(inicio > 0 && inicio < tudo.size() - 40);
        // One further fetch, from that offset to the end, must be enough.
        const auto assim = compactacao::entradasDoFinal(tudo.mid(inicio), tudo.size(), inicio);
        QVERIFY(assim.ok());
        const auto lixo = compactacao::entradasDoFinal(QByteArray(4096, 'x'), 4096, inicio);
        QVERIFY(!lixo.ok() && !lixo.error().isEmpty());
    }
};

// Runs with a core application and no GUI, so no display is needed. The include after it brings in
// the meta-object code, which must follow the class because the class is defined in this source.
QTEST_GUILESS_MAIN(TstReescritaDump)
#include "tst_reescrita_dump.moc"
