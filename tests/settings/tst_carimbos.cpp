/*
 * Checks that atualizaDataUltimoProcessamento stores the current date and time under the [GERAL]
 * key that belongs to a numeric code. A test gets a root folder with its own TolvarenaMon.ini,
 * calls the monitor and reads the file back. The first test runs once per code from 0 to 7, under
 * a fixed clock; the second compares the whole file for codes outside that range.
 */
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QtTest>

class TstCarimbos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stampWritesDateAndTime_data() {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("chave");
        QTest::newRow("0 last backup") << 0 << "ULTBKP";
        QTest::newRow("1 last upload") << 1 << "ULTUPL";
        QTest::newRow("2 last install") << 2 << "ULTINS";
        QTest::newRow("3 last activation") << 3 << "ULTATI";
        QTest::newRow("4 last uninstall") << 4 << "ULTDES";
        QTest::newRow("5 last stop") << 5 << "ULTPAR";
        QTest::newRow("6 last statistics") << 6 << "ULTEST";
        QTest::newRow("7 last full send") << 7 << "ULTENV";
    }
    void stampWritesDateAndTime() {
        QFETCH(int, codigo);
        QFETCH(QString, chave);
        testsupport::TestRoot raiz;
        raiz.write(QStringLiteral("TolvarenaMon.ini"), "[GERAL]\r\nSOBEBD=0\r\n");
        platform::TestClock relogio(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 33)));
        platform::ScopedClock usar(relogio);
        TdmUtils utils;
        TdmMonitor monitor(utils);

        monitor.atualizaDataUltimoProcessamento(codigo);

        // The hour 9 and minute 5 show the zero padding: 9:05:33 is stored as 09:05:33, day before
        // month.
        QCOMPARE(platform::ini::readValue(platform::monitorSettingsPath(), QStringLiteral("GERAL"),
                                          chave),
                 QStringLiteral("14/12/2026 09:05:33"));
        // A key that was there before the stamp has to survive it.
        QCOMPARE(platform::ini::readValue(platform::monitorSettingsPath(), QStringLiteral("GERAL"),
                                          QStringLiteral("SOBEBD")),
                 QStringLiteral("0"));
    }

    void otherCodesWriteNothing() {
        testsupport::TestRoot raiz;
        const QByteArray antes = "[GERAL]\r\nSOBEBD=0\r\n";
        raiz.write(QStringLiteral("TolvarenaMon.ini"), antes);
        TdmUtils utils;
        TdmMonitor monitor(utils);
        // One code just past each end of the table, 8 and -1.
        monitor.atualizaDataUltimoProcessamento(8);
        monitor.atualizaDataUltimoProcessamento(-1);
        QCOMPARE(raiz.read(QStringLiteral("TolvarenaMon.ini")), antes);
    }
};

QTEST_GUILESS_MAIN(TstCarimbos)
#include "tst_carimbos.moc"
