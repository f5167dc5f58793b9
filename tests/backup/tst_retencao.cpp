/*
 * Checks which backup archives count as expired for one handle and what deleting them leaves on
 * disk and in the log. Each test first fills a folder through criar, with ages measured from
 * kAgora, and then calls the retention code on it. whatIsDeleted asks arquivosVencidos for the
 * list and compares paths, while the other two tests run apagarArquivosVencidos and look at the
 * remaining files and the log lines. Those two have to put the test clock in place before the
 * call, because it is given no moment of its own.
 */
#include "backup/Retencao.h"
#include "platform/Clock.h"
#include "settings/uMonitor.h"
#include "support/LogSupport.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// With 30 days to keep, the limit is 30/01/2018 12:00, as February 2018 has 28 days. The dates in
// the rows below are chosen around that moment, so changing this one changes which files are
// expected to go.
const QDateTime kAgora(QDate(2018, 3, 1), QTime(12, 0, 0));

// Creates the files of `arquivos` below `pasta`: "nome" or "nome@dias", the file's time being
// that many days before kAgora (else kAgora); "nome->alvo" is a link to `alvo`.
void criar(const QString& pasta, const QStringList& arquivos) {
    // An item may hold folders: "enviados/X.zip" creates enviados on the way.
    // "H12P20170101000000.zip/dentro" therefore makes a folder that bears an archive's name.
    for (const QString& item : arquivos) {
        const QString nome =
            item.section(QLatin1Char('@'), 0, 0).section(QStringLiteral("->"), 0, 0);
        const QString caminho = pasta + QLatin1Char('/') + nome;
        QDir().mkpath(QFileInfo(caminho).absolutePath());
        if (item.contains(QStringLiteral("->"))) {
            QVERIFY(QFile::link(item.section(QStringLiteral("->"), 1), caminho));
            continue;
        }
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("zip");
        // The text has to reach the file before its time is set. Left in the buffer, it would be
        // written on closing, and that write would move the modification time to the present.
        f.flush();
        const int dias =
            item.contains(QLatin1Char('@')) ? item.section(QLatin1Char('@'), 1).toInt() : 0;
        QVERIFY(f.setFileTime(kAgora.addDays(-dias), QFileDevice::FileModificationTime));
    }
}

} // namespace

// QtTest runs each private slot as a test and pairs whatIsDeleted with whatIsDeleted_data by name.
// The column names there must match the variables in QFETCH.
class TstRetencao : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Handle 12, 30 days before 01/03/2018 12:00: what goes and what always stays.
    void whatIsDeleted_data() {
        QTest::addColumn<QStringList>("arquivos");
        QTest::addColumn<int>("dias");
        QTest::addColumn<QStringList>("apagados");
        // The limit is 30/01/2018 12:00: the archive of 29/01 23:59:59 is past it and goes, the
        // one of 30/01 13:00:00 is an hour inside it and stays.
        QTest::newRow("old archives go, recent and newest stay")
            << QStringList{"H12P20180101000000.zip", "H12T20180129235959.zip",
                           "H12P20180130130000.zip", "H12P20180228000000.zip"}
            << 30 << QStringList{"H12P20180101000000.zip", "H12T20180129235959.zip"};
        QTest::newRow("the newest stays even when old")
            << QStringList{"H12P20170101000000.zip", "H12P20170201000000.zip"} << 30
            << QStringList{"H12P20170101000000.zip"};
        QTest::newRow("a lone old archive stays")
            << QStringList{"H12P20170101000000.zip"} << 30 << QStringList{};
        // Most of these names miss the pattern by one detail: another number after H, a longer or
        // upper-case extension, the letter X, 13 digits instead of 14, or month 13. Only the
        // well-formed old archive of handle 12 goes, and it can go because the one of 28/02/2018
        // is newer.
        QTest::newRow("other handles and foreign names are never touched")
            << QStringList{"H13P20170101000000.zip",
                           "H123P20170101000000.zip",
                           "H1P20170101000000.zip",
                           "H12P20170101000000.zip.bak",
                           "H12P20170101000000.ZIP",
                           "H12X20170101000000.zip",
                           "H12P2017010100000.zip",
                           "H12P20171301000000.zip",
                           "x.zip@400",
                           "Log1201012017.txt@400",
                           "20170101000000.sql@400",
                           "H12P20170101000000.zip",
                           "H12P20180228000000.zip"}
            << 30 << QStringList{"H12P20170101000000.zip"};
        QTest::newRow("unsent upload names are archives of the handle")
            << QStringList{"H12DB.zip@1", "H12D01012018DB.zip", "H12P20180228000000.zip"} << 30
            << QStringList{"H12D01012018DB.zip"};
        // This name has no date, so the file's own time decides: 60 days before kAgora is
        // 31/12/2017, past the limit. In the row above the same name is one day old and stays.
        QTest::newRow("an old upload name goes when a newer archive exists")
            << QStringList{"H12DB.zip@60", "H12P20180228000000.zip"} << 30
            << QStringList{"H12DB.zip"};
        // Each kind is judged by itself: of the two DOL reports, both past the limit, 01/01 goes
        // and 02/01 stays as the newest. The single XML report stays for the same reason. The two
        // XML archives directly in the backup folder stay as well, since reports are looked for in
        // enviados.
        QTest::newRow("reports in enviados, newest of each kind stays")
            << QStringList{"enviados/H12D01012018LOG.zip", "enviados/H12D27022018LOG.zip",
                           "enviados/H12D01012018XML.zip", "enviados/H12D01012018DOL.zip",
                           "enviados/H12D02012018DOL.zip", "enviados/H12D01012018VIS.zip",
                           "enviados/H12D02012018VIS.zip", "enviados/EMP12.xml@400",
                           "enviados/H13D01012018LOG.zip", "enviados/H13D02012018LOG.zip",
                           "H12D01012018XML.zip",          "H12D02012018XML.zip"}
            << 30
            << QStringList{"enviados/H12D01012018LOG.zip", "enviados/H12D01012018DOL.zip",
                           "enviados/H12D01012018VIS.zip"};
        // A report's name gives a day without an hour. The limit falls at noon on 30/01, and the
        // report of that day is still kept, while the one of 29/01 goes.
        QTest::newRow("a report's day counts whole")
            << QStringList{"enviados/H12D29012018LOG.zip", "enviados/H12D30012018LOG.zip",
                           "enviados/H12D28022018LOG.zip"}
            << 30 << QStringList{"enviados/H12D29012018LOG.zip"};
        // Both pairs hold an older and a newer file of the same kind, so the older ones would be
        // listed if 0 were taken as a limit at kAgora.
        QTest::newRow("0 keeps everything")
            << QStringList{"H12P20100101000000.zip", "H12P20110101000000.zip",
                           "enviados/H12D01012010LOG.zip", "enviados/H12D01012011LOG.zip"}
            << 0 << QStringList{};
        // The links have old dates in their names and newer archives beside them, so being links
        // is what keeps them. The real LOG report of 01/02/2017 stays as the newest of its kind.
        QTest::newRow("a link is not ours to delete")
            << QStringList{"H12P20170101000000.zip->/etc/hostname", "H12P20170201000000.zip",
                           "enviados/H12D01012017LOG.zip->/etc/hostname",
                           "enviados/H12D01022017LOG.zip", "H12P20180228000000.zip"}
            << 30 << QStringList{"H12P20170201000000.zip"};
        QTest::newRow("a folder of an archive's name stays")
            << QStringList{"H12P20170101000000.zip/dentro", "H12P20180228000000.zip"} << 30
            << QStringList{};
    }
    void whatIsDeleted() {
        QFETCH(QStringList, arquivos);
        QFETCH(int, dias);
        QFETCH(QStringList, apagados);
        QTemporaryDir raiz;
        const QString pasta = raiz.filePath(QStringLiteral("backup"));
        criar(pasta, arquivos);
        QStringList esperado;
        for (const QString& a : apagados) {
            esperado << pasta + QLatin1Char('/') + a;
        }
        QStringList obtido = retencao::arquivosVencidos(pasta, pasta + QStringLiteral("/enviados"),
                                                        12, dias, kAgora);
        // The order of the list is not part of what this test checks, so both sides are sorted
        // before they are compared.
        obtido.sort();
        esperado.sort();
        QCOMPARE(obtido, esperado);
    }

    // The deletion itself: the listed files go, one line each, and nothing else is touched.
    void deletesAndLogsEachFile() {
        testsupport::TestRoot raiz;
        platform::TestClock relogio(kAgora);
        platform::ScopedClock comRelogio(relogio);
        TdmUtils utils;
        TdmMonitor monitor(utils);
        monitor.instalacao.backupManterDias = 30;
        const QString pasta = raiz.path(QStringLiteral("backup"));
        criar(pasta, {"H12P20170101000000.zip", "enviados/H12D01012017LOG.zip",
                      "enviados/H12D01022018LOG.zip", "H12P20180228000000.zip"});

        platform::DeferredErrors falhasDoLog;
        retencao::apagarArquivosVencidos(monitor, falhasDoLog, pasta, 12);
        falhasDoLog.rethrow();

        QVERIFY(!QFileInfo::exists(pasta + QStringLiteral("/H12P20170101000000.zip")));
        QVERIFY(!QFileInfo::exists(pasta + QStringLiteral("/enviados/H12D01012017LOG.zip")));
        QVERIFY(QFileInfo::exists(pasta + QStringLiteral("/H12P20180228000000.zip")));
        QVERIFY(QFileInfo::exists(pasta + QStringLiteral("/enviados/H12D01022018LOG.zip")));
        // The lists are compared in order: the file in the backup folder is logged before the one
        // in enviados. The report of 01/02/2018 is 28 days old and gets no line.
        QCOMPARE(
            testsupport::logLines(),
            (QStringList{QStringLiteral("12|Retencao|Exclusao de Arquivo com mais de 30 dias: ") +
                             pasta + QStringLiteral("/H12P20170101000000.zip|Realizado|"),
                         QStringLiteral("12|Retencao|Exclusao de Arquivo com mais de 30 dias: ") +
                             pasta + QStringLiteral("/enviados/H12D01012017LOG.zip|Realizado|")}));
    }

    // The reports file their archives in <root>/backup/enviados whatever the backup folder is:
    // with the backup folder on a disk of its own, old report archives still go, from there.
    void reportArchivesGoFromWhereTheReportsFileThem() {
        testsupport::TestRoot raiz;
        platform::TestClock relogio(kAgora);
        platform::ScopedClock comRelogio(relogio);
        TdmUtils utils;
        TdmMonitor monitor(utils);
        monitor.instalacao.backupManterDias = 30;
        // In the test above, enviados below the backup folder and <root>/backup/enviados are the
        // same place. Here they differ, so a search below pasta would find no reports and leave
        // the two old ones in place.
        const QString pasta = raiz.path(QStringLiteral("discos/backup"));
        const QString enviados = raiz.path(QStringLiteral("backup/enviados"));
        criar(pasta, {"H12P20170101000000.zip", "H12P20180228000000.zip"});
        // 45 and 40 days before kAgora, and the newest.
        criar(enviados, {"H12D15012018LOG.zip", "H12D20012018LOG.zip", "H12D28022018LOG.zip"});

        platform::DeferredErrors falhasDoLog;
        retencao::apagarArquivosVencidos(monitor, falhasDoLog, pasta, 12);
        falhasDoLog.rethrow();

        QCOMPARE(QDir(pasta).entryList(QDir::Files), QStringList{"H12P20180228000000.zip"});
        QCOMPARE(QDir(enviados).entryList(QDir::Files), QStringList{"H12D28022018LOG.zip"});
        const QString linha =
            QStringLiteral("12|Retencao|Exclusao de Arquivo com mais de 30 dias: ");
        QCOMPARE(
            testsupport::logLines(),
            (QStringList{linha + pasta + QStringLiteral("/H12P20170101000000.zip|Realizado|"),
                         linha + enviados + QStringLiteral("/H12D15012018LOG.zip|Realizado|"),
                         linha + enviados + QStringLiteral("/H12D20012018LOG.zip|Realizado|")}));
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display. The .moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstRetencao)
#include "tst_retencao.moc"
