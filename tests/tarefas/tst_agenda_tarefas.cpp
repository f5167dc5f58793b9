/*
 * Drives a scheduler of task batches through simulated days and compares the runs and log lines it
 * leaves with the expected ones. A fixture joins a temporary root, a test clock, the settings and
 * the scheduler; a test saves times to the settings file, moves the clock and asks for a look, and
 * the batch callback notes the clock's time. Since times already run must hold across restarts,
 * the fixture can replace the scheduler while settings and clock stay. The last tests bring in a
 * second process holding the batch lock, and that part runs in real time.
 */
#include "platform/Clock.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "support/LogSupport.h"
#include "support/TestSupport.h"
#include "tarefas/AgendaTarefas.h"
#include "util/uUtils.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <memory>
#include <stdexcept>

namespace {

const QString kGeral = QStringLiteral("GERAL");

// The text must follow this pattern exactly; anything else gives an invalid QDateTime rather than
// an error.
QDateTime momento(const QString& texto) {
    return QDateTime::fromString(texto, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// One installation with its service's schedule, on a test clock; the batch records when it ran.
struct Servico {
    // Declared first so that the root is in place before the members below are built and goes
    // after they are destroyed.
    testsupport::TestRoot raiz;
    platform::TestClock relogio{momento(QStringLiteral("05/01/2018 07:00:00"))};
    // Refers to the clock above it, so it has to be declared after it and is destroyed before it.
    platform::ScopedClock comRelogio{relogio};
    TdmUtils utils;
    TdmMonitor monitor{utils};
    // One entry per run, as "05/01/2018 08:00:00": the clock's time at the run, not the scheduled
    // time.
    QStringList execucoes;
    // What the batch does after its run is noted; a test replaces it to make the batch fail.
    std::function<void()> lote = [] {};
    // Last member, so it is destroyed first: its callbacks capture `this` and use the members
    // above.
    std::unique_ptr<tarefas::AgendaTarefas> agenda;

    Servico() { reiniciar(); }
    // Stands for a restart of the service: what the old scheduler held in memory is lost, while
    // the settings file, the clock and the noted runs stay. The new scheduler is built before the
    // old one is destroyed.
    void reiniciar() {
        agenda = std::make_unique<tarefas::AgendaTarefas>(
            monitor, tarefas::AgendaTarefas::Acoes{
                         [this] { monitor.gHandle = 12; },
                         [this] {
                             // Noted before lote() runs, so a batch that throws still counts as a
                             // run. The handle set to 12 by the callback above is the "12" that
                             // begins the expected log lines.
                             execucoes << platform::dateText(relogio.today()) + QLatin1Char(' ') +
                                              platform::timeText(relogio.now().time());
                             lote();
                         }});
    }
    void gravar(const QString& secao, const QString& chave, const QString& valor) {
        utils.setToConfig(secao, chave, valor, platform::monitorSettingsPath());
    }
    // The clock must move first, since the look takes its time from it.
    void olhar(const QString& quando) {
        relogio.set(momento(quando));
        agenda->verificar();
    }
};

// QVERIFY returns from the function it stands in without a value, hence a void helper.
void segurarTrava(QProcess& processo, int segundos) {
    QVERIFY(testsupport::segurarTravaDeTarefas(processo, segundos));
}

} // namespace

class TstAgendaTarefas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each step is a look at the clock ("dd/MM/yyyy HH:mm:ss"), a restart of the service
    // ("reinicio") or a save of the settings ("KEY=value" in GERAL or SERVICO/ULTAGENDA).
    void runsAtTheScheduledTimes_data() {
        QTest::addColumn<QStringList>("passos");
        QTest::addColumn<QStringList>("execucoes");
        const QStringList duasHoras{"BKPM=08:00:00", "BKPT=14:00:00"};
        // A look at 14:00:30 is the first one past 14:00:00, so the run is noted with the look's
        // time, 30 seconds late.
        QTest::newRow("both times, never between")
            << duasHoras + QStringList{"05/01/2018 07:00:00", "05/01/2018 07:59:59",
                                       "05/01/2018 08:00:00", "05/01/2018 08:00:01",
                                       "05/01/2018 13:59:59", "05/01/2018 14:00:30",
                                       "05/01/2018 23:59:59", "06/01/2018 08:00:02"}
            << QStringList{"05/01/2018 08:00:00", "05/01/2018 14:00:30", "06/01/2018 08:00:02"};
        QTest::newRow("equal times run once")
            << QStringList{"BKPM=08:00:00",       "BKPT=08:00:00",       "05/01/2018 07:00:00",
                           "05/01/2018 08:00:00", "05/01/2018 08:00:01", "05/01/2018 20:00:00"}
            << QStringList{"05/01/2018 08:00:00"};
        // Neither key is written here, so both times are empty and the two midnights make a single
        // run.
        QTest::newRow("empty times mean midnight")
            << QStringList{"05/01/2018 23:59:59", "06/01/2018 00:00:00", "06/01/2018 00:00:01"}
            << QStringList{"06/01/2018 00:00:00"};
        // ULTAGENDA is the last scheduled time dealt with. It is saved after the scheduler was
        // built and must still count at the first look: 08:00 and 14:00 have both passed since,
        // and one run covers them.
        QTest::newRow("missed times run once at start")
            << duasHoras + QStringList{"ULTAGENDA=2018-01-04 14:00:00", "05/01/2018 15:00:00",
                                       "05/01/2018 15:00:01", "05/01/2018 16:00:00"}
            << QStringList{"05/01/2018 15:00:00"};
        // From 1 December 08:00 to 5 January 09:00 seventy scheduled times went by; they still
        // make one run.
        QTest::newRow("days missed still run once")
            << duasHoras + QStringList{"ULTAGENDA=2017-12-01 08:00:00", "05/01/2018 09:00:00",
                                       "05/01/2018 09:00:01"}
            << QStringList{"05/01/2018 09:00:00"};
        QTest::newRow("nothing missed, nothing at start")
            << duasHoras + QStringList{"ULTAGENDA=2018-01-05 08:00:00", "05/01/2018 09:00:00"}
            << QStringList{};
        // With no ULTAGENDA stored, the first look at 09:00 is the starting point, so the 08:00
        // before it does not count as missed.
        QTest::newRow("a new installation has missed nothing")
            << duasHoras + QStringList{"05/01/2018 09:00:00", "05/01/2018 14:00:00"}
            << QStringList{"05/01/2018 14:00:00"};
        QTest::newRow("a restart does not run a time again")
            << duasHoras + QStringList{"05/01/2018 07:00:00", "05/01/2018 08:00:00", "reinicio",
                                       "05/01/2018 08:30:00", "05/01/2018 14:00:00"}
            << QStringList{"05/01/2018 08:00:00", "05/01/2018 14:00:00"};
        QTest::newRow("times passed unseen between two looks run once")
            << duasHoras +
                   QStringList{"05/01/2018 07:00:00", "05/01/2018 15:00:00", "05/01/2018 15:00:01"}
            << QStringList{"05/01/2018 15:00:00"};
        // The change comes after the 08:00 run and without a restart, so the settings must be read
        // again: 10:00 runs and the old 14:00 does not.
        QTest::newRow("times saved between runs are the ones used")
            << duasHoras + QStringList{"05/01/2018 07:00:00", "05/01/2018 08:00:00",
                                       "BKPT=10:00:00", "05/01/2018 10:00:00",
                                       "05/01/2018 14:00:00"}
            << QStringList{"05/01/2018 08:00:00", "05/01/2018 10:00:00"};
        // At the change the clock has already been seen at 09:00, so 08:30 is not taken for a
        // missed time.
        QTest::newRow("a time moved to one already passed waits for the next day")
            << duasHoras + QStringList{"05/01/2018 09:00:00", "BKPT=08:30:00",
                                       "05/01/2018 09:00:01", "05/01/2018 14:00:00",
                                       "06/01/2018 08:00:00", "06/01/2018 08:30:00"}
            << QStringList{"06/01/2018 08:00:00", "06/01/2018 08:30:00"};
        QTest::newRow("the clock set back does not run a time twice")
            << duasHoras + QStringList{"05/01/2018 07:00:00", "05/01/2018 08:00:10",
                                       "05/01/2018 07:59:00", "05/01/2018 08:00:20"}
            << QStringList{"05/01/2018 08:00:10"};
        QTest::newRow("the clock set back across both times runs neither again that day")
            << duasHoras + QStringList{"05/01/2018 07:00:00", "05/01/2018 08:00:00",
                                       "05/01/2018 14:00:00", "05/01/2018 07:30:00",
                                       "05/01/2018 08:00:05", "05/01/2018 14:00:05",
                                       "05/01/2018 20:00:00", "06/01/2018 08:00:00"}
            << QStringList{"05/01/2018 08:00:00", "05/01/2018 14:00:00", "06/01/2018 08:00:00"};
        // The new scheduler starts at 09:00 with 14:00 ahead of it; only what was stored can tell
        // it that today's 14:00 has already run.
        QTest::newRow("nor after a restart with the clock set back")
            << duasHoras + QStringList{"05/01/2018 07:00:00",
                                       "05/01/2018 08:00:00",
                                       "05/01/2018 14:00:00",
                                       "05/01/2018 09:00:00",
                                       "reinicio",
                                       "05/01/2018 09:00:01",
                                       "05/01/2018 14:00:01",
                                       "06/01/2018 08:00:00"}
            << QStringList{"05/01/2018 08:00:00", "05/01/2018 14:00:00", "06/01/2018 08:00:00"};
        // Sets the limit of the cases above: a last run later on the same day holds back that
        // day's times, but one in 2030 must not silence the schedule until 2030.
        QTest::newRow("a time run with the clock years ahead blocks nothing once it is set right")
            << duasHoras + QStringList{"05/01/2018 07:00:00", "01/01/2030 08:00:00",
                                       "05/01/2018 07:59:00", "05/01/2018 08:00:00",
                                       "05/01/2018 14:00:00"}
            << QStringList{"01/01/2030 08:00:00", "05/01/2018 08:00:00", "05/01/2018 14:00:00"};
        QTest::newRow("nor does one stored ahead, across a restart")
            << duasHoras + QStringList{"ULTAGENDA=2030-01-01 14:00:00", "05/01/2018 07:00:00",
                                       "05/01/2018 08:00:00", "05/01/2018 14:00:00"}
            << QStringList{"05/01/2018 08:00:00", "05/01/2018 14:00:00"};
        // Unlike an empty value, which means midnight, "8h" drops that time alone and 14:00 still
        // runs.
        QTest::newRow("a time that is no time is left out")
            << QStringList{"BKPM=8h", "BKPT=14:00:00", "05/01/2018 07:00:00", "05/01/2018 08:00:00",
                           "05/01/2018 14:00:00"}
            << QStringList{"05/01/2018 14:00:00"};
    }
    void runsAtTheScheduledTimes() {
        QFETCH(QStringList, passos);
        QFETCH(QStringList, execucoes);
        Servico s;
        for (const QString& passo : passos) {
            if (passo == QLatin1String("reinicio")) {
                s.reiniciar();
            } else if (passo.contains(QLatin1Char('='))) {
                // Splits at the first "=": "BKPM=08:00:00" gives the key BKPM, and the value is
                // everything after it.
                const QString chave = passo.section(QLatin1Char('='), 0, 0);
                s.gravar(chave == QLatin1String("ULTAGENDA") ? QStringLiteral("SERVICO") : kGeral,
                         chave, passo.section(QLatin1Char('='), 1));
            } else {
                s.olhar(passo);
            }
        }
        QCOMPARE(s.execucoes, execucoes);
    }

    // A failing batch is one line, and the next time runs all the same.
    void aFailingBatchIsLoggedAndTheNextTimeRuns() {
        Servico s;
        s.gravar(kGeral, QStringLiteral("BKPM"), QStringLiteral("08:00:00"));
        s.gravar(kGeral, QStringLiteral("BKPT"), QStringLiteral("14:00:00"));
        s.lote = [&s] {
            // The run is already in the list at this point, so size 1 means the first run: 08:00
            // fails and 14:00 does not.
            if (s.execucoes.size() == 1) {
                throw std::runtime_error("servidor fora do ar");
            }
        };
        // A look before 08:00 is needed: with nothing stored, the first look only sets the point
        // from which times count.
        s.olhar(QStringLiteral("05/01/2018 07:00:00"));
        s.olhar(QStringLiteral("05/01/2018 08:00:00"));
        s.olhar(QStringLiteral("05/01/2018 14:00:05"));
        QCOMPARE(s.execucoes.size(), 2);
        // The lines name the scheduled time, not the look's: the look at 14:00:05 is logged as
        // 14:00:00. A failed run has Erro with the exception's text in place of Realizado.
        QCOMPARE(testsupport::logLines(),
                 (QStringList{"12|Servico|Processamento Agendado das Tarefas|Inicio|Horario "
                              "05/01/2018 08:00:00",
                              "12|Servico|Processamento Agendado das Tarefas|Erro|Horario "
                              "05/01/2018 08:00:00: servidor fora do ar",
                              "12|Servico|Processamento Agendado das Tarefas|Inicio|Horario "
                              "05/01/2018 14:00:00",
                              "12|Servico|Processamento Agendado das Tarefas|Realizado|Horario "
                              "05/01/2018 14:00:00"}));
    }

    void aMissedTimeSaysSo() {
        Servico s;
        s.gravar(QStringLiteral("SERVICO"), QStringLiteral("ULTAGENDA"),
                 QStringLiteral("2018-01-04 08:00:00"));
        // BKPT stays empty and so means midnight. Both 00:00 and 06:30 were missed by 07:00, and
        // the line names the later one.
        s.gravar(kGeral, QStringLiteral("BKPM"), QStringLiteral("06:30:00"));
        s.olhar(QStringLiteral("05/01/2018 07:00:00"));
        QCOMPARE(testsupport::logLines().value(0),
                 QStringLiteral("12|Servico|Processamento Agendado das Tarefas|Inicio|Horario "
                                "05/01/2018 06:30:00 (perdido enquanto o servico nao rodava)"));
    }

    // The service's own lines are best-effort: a log that cannot be written (here the backup
    // folder is a file) stops no scheduled time.
    void anUnwritableLogStopsNothing() {
        Servico s;
        s.gravar(kGeral, QStringLiteral("BKPM"), QStringLiteral("08:00:00"));
        s.gravar(kGeral, QStringLiteral("BKPT"), QStringLiteral("08:00:00"));
        const QString backup = platform::backupDir();
        // The folder must be gone before a file can take its name; with a file there, nothing can
        // be created below it.
        QVERIFY(QDir(backup).removeRecursively());
        s.raiz.write(QStringLiteral("backup"), "not a folder");
        s.olhar(QStringLiteral("05/01/2018 07:00:00"));
        s.olhar(QStringLiteral("05/01/2018 08:00:00"));
        // On the second day the batch fails as well, so the error line has nowhere to go either.
        s.lote = [] { throw std::runtime_error("servidor fora do ar"); };
        s.olhar(QStringLiteral("06/01/2018 08:00:00"));
        QCOMPARE(s.execucoes, (QStringList{"05/01/2018 08:00:00", "06/01/2018 08:00:00"}));
    }

    // A scheduled time that finds the window's run going waits for it to end and lets the time
    // go: the batch does not run twice in a row, nor at the same time as the window's. The look
    // that finds it returns at once (the service's event loop keeps turning); the following looks
    // wait, as a stop of the service does, which lets the time go too.
    void aTimeDuringTheWindowsRunWaitsAndIsSkipped_data() {
        QTest::addColumn<bool>("pararAntes");
        QTest::newRow("the window's run ends") << false;
        QTest::newRow("the service stops first") << true;
    }
    void aTimeDuringTheWindowsRunWaitsAndIsSkipped() {
        QFETCH(bool, pararAntes);
        Servico s;
        s.gravar(kGeral, QStringLiteral("BKPM"), QStringLiteral("08:00:00"));
        s.olhar(QStringLiteral("05/01/2018 07:00:00"));

        QProcess janela;
        segurarTrava(janela, 2);

        // Started once the other process holds the lock, so the hold of 2 seconds has already
        // begun.
        QElapsedTimer espera;
        espera.start();
        s.olhar(QStringLiteral("05/01/2018 08:00:00"));
        QVERIFY2(espera.elapsed() < 1000, "the look waited for the window's run");
        // No line yet: whether the time is skipped is still open while the other run goes on.
        QCOMPARE(testsupport::logLines(), QStringList());
        if (pararAntes) {
            s.agenda->encerrar();
            // The holder is still running when encerrar() returns, so the stop did not wait for
            // the other run to end.
            QVERIFY(janela.state() == QProcess::Running);
        } else {
            // Real time passes here while the test clock stays at 08:00:00. The 30 seconds keep a
            // skip that is never logged from hanging the test.
            while (testsupport::logLines().isEmpty() && espera.elapsed() < 30000) {
                QTest::qSleep(100);
                s.agenda->verificar();
            }
            // Asks for 1 second and not the full 2, as part of the hold may have passed before the
            // timer started.
            QVERIFY2(espera.elapsed() >= 1000, "did not wait for the window's run to end");
        }
        // The lock must be free before the last look, so that its silence comes from the time
        // having been let go and not from a lock still held.
        QVERIFY(janela.waitForFinished());
        QCOMPARE(s.execucoes, QStringList());
        QCOMPARE(testsupport::logLines(),
                 (QStringList{"12|Servico|Processamento Agendado das Tarefas|Ignorado|Horario "
                              "05/01/2018 08:00:00: ja havia um processamento de tarefas em "
                              "andamento"}));
        if (pararAntes) {
            s.reiniciar();
        }
        // In both rows the skipped 08:00 must count as dealt with: one second later it may not
        // come back as a missed time, not even for a new scheduler.
        s.olhar(QStringLiteral("05/01/2018 08:00:01"));
        QCOMPARE(s.execucoes, QStringList());
    }

    // The lock is the operating system's: taken by a second process it is refused here, and a
    // holder that dies (a crash, a kill) leaves it free.
    void theLockFollowsItsHoldersLife() {
        // Needed before the helper process starts, since both sides must find the lock file of the
        // same root.
        testsupport::TestRoot raiz;
        QProcess outro;
        // The 60 seconds are far longer than the test needs, so the lock comes free through the
        // kill and not by running out.
        segurarTrava(outro, 60);
        platform::FileLock trava(tarefas::arquivoDaTrava());
        const auto recusada = trava.tryLock();
        // Two answers in one: the outer test says the attempt itself worked, the inner one whether
        // the lock was obtained. A refusal is thus told apart from an error.
        QVERIFY(recusada && !*recusada);
        QVERIFY(!trava.isLocked());
        outro.kill();
        // kill() does not wait; the lock is sure to be free only once the process has ended.
        QVERIFY(outro.waitForFinished());
        const auto tomada = trava.tryLock();
        QVERIFY(tomada && *tomada);
        // A second holder in this very process is refused too.
        platform::FileLock segunda(tarefas::arquivoDaTrava());
        // Locks that belong to a whole process would let this second object in, so the refusal
        // shows that the lock belongs to the object holding it.
        const auto tambem = segunda.tryLock();
        QVERIFY(tambem && !*tambem);
    }
};

// Runs with a QCoreApplication, so no display is needed; QProcess works without widgets.
QTEST_GUILESS_MAIN(TstAgendaTarefas)
#include "tst_agenda_tarefas.moc"
