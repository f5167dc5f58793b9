/*
 * Checks the bounded wait and the deadline against a TestClock instead of real time. The clock
 * records the pauses asked of it, so a table row can state exactly how many looks and pauses a
 * wait takes before it succeeds or gives up. A second test moves the clock by hand and watches a
 * deadline run out.
 */
#include "platform/Clock.h"

#include <QtTest>

// The one bounded wait every flow, worker and supervisor wait is built on.
class TstEspera : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pollUntilLooksPausesAndGivesUp_data() {
        QTest::addColumn<int>("prontoNaOlhada"); // 0: never
        QTest::addColumn<bool>("pausaPrimeiro");
        QTest::addColumn<bool>("resultado");
        QTest::addColumn<int>("olhadas");
        QTest::addColumn<QList<int>>("pausas");
        const QList<int> tresPausas{1000, 1000, 1000};
        QTest::newRow("ready at once") << 1 << false << true << 1 << QList<int>{};
        QTest::newRow("ready at once, pausing first") << 1 << true << true << 1 << QList<int>{1000};
        QTest::newRow("ready at the third look")
            << 3 << false << true << 3 << QList<int>{1000, 1000};
        // Looks fall at 0, 1000, 2000 and 3000 ms, so three pauses give four looks. Pausing first
        // drops the look at 0 and leaves three.
        QTest::newRow("never: one last look at the limit")
            << 0 << false << false << 4 << tresPausas;
        QTest::newRow("never, pausing first") << 0 << true << false << 3 << tresPausas;
        QTest::newRow("ready at the very last look") << 4 << false << true << 4 << tresPausas;
    }
    void pollUntilLooksPausesAndGivesUp() {
        QFETCH(int, prontoNaOlhada);
        QFETCH(bool, pausaPrimeiro);
        QFETCH(bool, resultado);
        QFETCH(int, olhadas);
        QFETCH(QList<int>, pausas);
        platform::TestClock relogio;
        int vistas = 0;

        // The condition holds at one exact look. The count is already 1 at the first, so a 0 in
        // the row never matches.
        const bool pronto = platform::pollUntil(
            relogio, 3000, 1000, [&] { return ++vistas == prontoNaOlhada; },
            pausaPrimeiro ? platform::FirstLook::AfterAPause : platform::FirstLook::Now);

        QCOMPARE(pronto, resultado);
        QCOMPARE(vistas, olhadas);
        QCOMPARE(relogio.sleeps(), pausas);
    }

    void aDeadlineFollowsItsClock() {
        platform::TestClock relogio;
        const platform::Deadline prazo(relogio, 1500);
        QCOMPARE(prazo.remainingMs(), 1500);
        relogio.sleep(1000);
        QVERIFY(!prazo.passed());
        QCOMPARE(prazo.remainingMs(), 500);
        relogio.sleep(1000);
        QVERIFY(prazo.passed());
        // 2000 ms have gone by against 1500: the remainder stops at 0 instead of becoming -500.
        QCOMPARE(prazo.remainingMs(), 0);
    }
};

QTEST_GUILESS_MAIN(TstEspera)
#include "tst_espera.moc"
