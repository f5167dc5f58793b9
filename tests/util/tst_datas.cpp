/*
 * Checks the conversions between Qt dates and day counts held as doubles, where the whole part is
 * the day and the fraction the time, and the date helpers of TdmUtils built on such counts. Qt
 * Test runs a slot once for each row of the _data slot of the same name. Tests whose result may
 * depend on today install a test clock set to 5 January 2018.
 */
#include "platform/Clock.h"
#include "util/uUtils.h"

#include <QtTest>
#include <limits>

// Day counts checked against the calendar by hand: 30 December 1899 is day 0, 1 January 1900
// day 2, and 5 January 2018 is day 43105 (118 years of 365 days plus 29 leap days, plus 6).
class TstDatas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void diasCorridos_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QDateTime>("dataHora");
        QTest::newRow("day zero") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        QTest::newRow("two days later") << 2.0 << QDateTime(QDate(1900, 1, 1), QTime(0, 0));
        QTest::newRow("noon") << 43105.5 << QDateTime(QDate(2018, 1, 5), QTime(12, 0));
        // The whole part picks the day and the size of the fraction the time: -1 is 29 December
        // and 0.25 is 06:00. Plain addition on a time line would give 28 December, 18:00.
        QTest::newRow("before day zero the time still runs forward")
            << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
        QTest::newRow("last millisecond of a day")
            << 43105.0 + 86399999.0 / 86400000
            << QDateTime(QDate(2018, 1, 5), QTime(23, 59, 59, 999));
    }
    void diasCorridos() {
        QFETCH(double, valor);
        QFETCH(QDateTime, dataHora);
        QCOMPARE(datahora::paraQDateTime(valor), dataHora);
        QCOMPARE(datahora::paraQDate(valor), dataHora.date());
        QCOMPARE(datahora::paraQTime(valor), dataHora.time());
        // QCOMPARE compares doubles approximately, so the way back may differ in the last bits.
        QCOMPARE(datahora::deQDateTime(dataHora), valor);
    }

    // Values with no calendar date must give an invalid result rather than some arbitrary day.
    // 0.9999999999 of a day is less than 0.01 ms short of midnight, so rounding to milliseconds
    // has to carry into the date.
    void diasCorridosForaDoCalendario() {
        // A fraction that rounds up to 24:00 is the next midnight.
        QCOMPARE(datahora::paraQDateTime(0.9999999999),
                 QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
        QVERIFY(!datahora::paraQDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());
        QVERIFY(!datahora::paraQDate(std::numeric_limits<double>::infinity()).isValid());
        QVERIFY(!datahora::paraQDate(1e300).isValid());
        // An invalid date maps to 0.0, the same count as 30 December 1899, so the count alone
        // cannot tell them apart.
        QCOMPARE(datahora::deQDate(QDate()), 0.0);
    }

    // Covers both ends of the four-digit years and a negative count with a time. Near the year
    // 9999 a count is about 2.96 million, where neighbouring doubles lie some 0.04 ms apart, so
    // milliseconds still survive.
    void idaEVoltaAoMilissegundo() {
        for (const QDateTime& dt : {QDateTime(QDate(2026, 3, 14), QTime(23, 59, 59, 999)),
                                    QDateTime(QDate(1, 1, 1), QTime(0, 0, 0, 1)),
                                    QDateTime(QDate(9999, 12, 31), QTime(13, 14, 15, 16)),
                                    QDateTime(QDate(1899, 12, 1), QTime(7, 8, 9, 10))}) {
            QCOMPARE(datahora::paraQDateTime(datahora::deQDateTime(dt)), dt);
        }
    }

    void getDateFromString_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QDate>("data");
        // Must stay the same day as the clock set in getDateFromString(), since the fallback rows
        // expect it.
        const QDate hoje(2018, 1, 5);
        QTest::newRow("year-month-day") << "2018-02-15" << QDate(2018, 2, 15);
        QTest::newRow("any separators") << "2018/02/15 10:30" << QDate(2018, 2, 15);
        QTest::newRow("empty is today") << "" << hoje;
        QTest::newRow("a day that does not exist") << "2018-02-30" << hoje;
        QTest::newRow("without separators") << "20180215" << hoje;
        // A month of one digit is enough to make the whole text fall back to today.
        QTest::newRow("a part that is not a number") << "2018-2-15" << hoje;
        QTest::newRow("shorter than a date") << "2018-02" << hoje;
    }
    void getDateFromString() {
        QFETCH(QString, texto);
        QFETCH(QDate, data);
        // The clock reads 09:30 but the expected count is whole, so the fallback must return today
        // without its time. ScopedClock is declared after the clock it uses and is therefore
        // destroyed first.
        platform::TestClock relogio(QDateTime(QDate(2018, 1, 5), QTime(9, 30)));
        const platform::ScopedClock usar(relogio);
        QCOMPARE(TdmUtils::getDateFromString(texto), datahora::deQDate(data));
    }

    void mesmoDiaMesSeguinte_data() {
        QTest::addColumn<QDateTime>("de");
        QTest::addColumn<QDateTime>("para");
        QTest::newRow("ordinary day, time kept") << QDateTime(QDate(2018, 1, 15), QTime(13, 30))
                                                 << QDateTime(QDate(2018, 2, 15), QTime(13, 30));
        // A day missing from the next month becomes that month's last day, not an early day of
        // March: 31 January gives 28 February in 2018 and 29 February in 2020.
        QTest::newRow("31 January to the end of February")
            << QDateTime(QDate(2018, 1, 31), QTime(0, 0))
            << QDateTime(QDate(2018, 2, 28), QTime(0, 0));
        QTest::newRow("leap year") << QDateTime(QDate(2020, 1, 31), QTime(8, 0))
                                   << QDateTime(QDate(2020, 2, 29), QTime(8, 0));
        QTest::newRow("into the next year") << QDateTime(QDate(2018, 12, 15), QTime(0, 0))
                                            << QDateTime(QDate(2019, 1, 15), QTime(0, 0));
    }
    void mesmoDiaMesSeguinte() {
        QFETCH(QDateTime, de);
        QFETCH(QDateTime, para);
        QCOMPARE(datahora::paraQDateTime(TdmUtils::mesmoDiaMesSeguinte(datahora::deQDateTime(de))),
                 para);
    }

    // In these rows whatever passes as a date also passes as a date and time, but not the reverse:
    // a text with a time, or a time alone, is only the latter.
    void textosDeData_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("ehData");
        QTest::addColumn<bool>("ehDataHora");
        QTest::newRow("full date") << "15/02/2018" << true << true;
        QTest::newRow("one-digit day and month") << "5/2/2018" << true << true;
        QTest::newRow("without year") << "15/02" << true << true;
        // The year tells the centuries apart: 2000 had a 29 February, 1900 did not.
        QTest::newRow("two-digit year 00 is 2000, a leap year") << "29/02/00" << true << true;
        QTest::newRow("a day that does not exist") << "30/02/2018" << false << false;
        QTest::newRow("year first") << "2018-02-15" << false << false;
        QTest::newRow("date and time") << "15/02/2018 10:30" << false << true;
        QTest::newRow("date and time with seconds") << "15/02/2018 10:30:15.250" << false << true;
        QTest::newRow("time alone") << "10:30" << false << true;
        QTest::newRow("hour 25") << "15/02/2018 25:00" << false << false;
        QTest::newRow("hour without minutes") << "15/02/2018 10" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void textosDeData() {
        QFETCH(QString, texto);
        QFETCH(bool, ehData);
        QFETCH(bool, ehDataHora);
        // A fixed today keeps rows without a full year from depending on the day the tests run.
        platform::TestClock relogio(QDateTime(QDate(2018, 1, 5), QTime(9, 30)));
        const platform::ScopedClock usar(relogio);
        QCOMPARE(TdmUtils::strIsDate(texto), ehData);
        QCOMPARE(TdmUtils::strIsDateTime(texto), ehDataHora);
    }
};

// The moc file has to be included here because the Q_OBJECT class is defined in a .cpp; without it
// the test does not link.
QTEST_GUILESS_MAIN(TstDatas)
#include "tst_datas.moc"
