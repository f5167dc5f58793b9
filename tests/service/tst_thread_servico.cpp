/*
 * Exercises the monitor's start and stop requests against real runit supervision and judges them
 * by log lines, the stamp in the settings file and the service state. A test sets up a service,
 * builds a monitor over a TestRoot, makes the request, and calls aguardarTrabalhadores before
 * reading what a worker thread leaves behind. Where a time limit is under test, a TestClock
 * replaces the real one, so 30 s pass as a list of recorded pauses. The service manager is shared
 * by the whole process, and one test swaps it for a scope.
 */
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/RunitServiceManager.h"
#include "platform/ServiceManager.h"
#include "service/uThreadServico.h"
#include "settings/uMonitor.h"
#include "support/Runit.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QtTest>
#include <csignal>

using testsupport::ServiceFiles;

namespace {

// TOLV_BIN_DIR has to expand to a string literal, because the compiler joins it to the file name.
// initTestCase checks that the result can be executed.
const QString kPrograma = QStringLiteral(TOLV_BIN_DIR "/TolvarenaSVC");

// Reads a GERAL key from the settings file itself, not through the monitor, so a test sees what
// was written. The tests take an empty result as "no stamp".
QString carimbo(const char* chave) {
    return platform::ini::readValue(platform::monitorSettingsPath(), QStringLiteral("GERAL"),
                                    QString::fromLatin1(chave));
}

// The companion program registered under a name of the test's own, stopped; removed at the end.
class Companheiro {
public:
    // The remover is built before the install is tried. If the body throws, members already built
    // are still destroyed, so a half-done install is cleaned up too.
    Companheiro()
        : m_nome(testsupport::uniqueServiceName(QStringLiteral("tst_thread"))),
          m_remover(testsupport::serviceDir(), m_nome) {
        const platform::Status instalado =
            platform::RunitServiceManager().install(m_nome, kPrograma, {QStringLiteral("/run")});
        // A constructor has no result to hand back, so a failed install leaves as an exception and
        // the test never runs against an unregistered service.
        if (!instalado) {
            throw platform::Error(instalado.error());
        }
    }
    const QString& nome() const { return m_nome; }

private:
    // Must stay declared before m_remover, which is initialised from it.
    QString m_nome;
    testsupport::RemoveService m_remover;
};

// Installs a service manager for the life of a scope.
class UsarGerenciador {
public:
    // Hands over the address of g, so g has to outlive this object.
    explicit UsarGerenciador(platform::ServiceManager& g) { platform::setServiceManager(&g); }
    // Clears the manager instead of putting back an earlier one, so two of these must not be
    // nested.
    ~UsarGerenciador() { platform::setServiceManager(nullptr); }
    // A copy's destructor would clear the manager while the first object is still in scope.
    UsarGerenciador(const UsarGerenciador&) = delete;
    UsarGerenciador& operator=(const UsarGerenciador&) = delete;
};

// With exec the shell becomes the sleep, so a signal from runsv reaches the sleep itself and no
// child is left running.
const QByteArray kDorme = "#!/bin/sh\nexec sleep 1000\n";

// ligaServico (desligaServico), with how its wait ended.
servico::FimDaEspera fimDaEspera(TdmMonitor& monitor, const QString& nome, servico::Pedido pedido) {
    // Log failures are gathered during the wait and raised before the result is returned, so a
    // good wait result cannot hide one.
    platform::DeferredErrors falhaDoLog;
    const servico::Espera espera = servico::ligarOuDesligar(monitor, nome, pedido, falhaDoLog);
    falhaDoLog.rethrow();
    return espera.fim;
}

} // namespace

// Starting and stopping through the worker, against runsvdir and the real companion program.
// Each test declares its clock before the monitor: the monitor waits for its workers when it
// ends, and they must find the clock still there.
class TstThreadServico : public QObject {
    Q_OBJECT

    QString m_svdir;

private Q_SLOTS:
    // Qt Test runs this first and skips the tests if it fails, so a machine without runit gives
    // one clear message.
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(testsupport::runitVariables());
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        m_svdir = testsupport::serviceDir();
        QVERIFY2(QFileInfo(kPrograma).isExecutable(), qPrintable(kPrograma));
    }

    // Runs on the real clock, since the companion really has to start and stop. State 1 is stopped
    // and 4 is running.
    void ligaThenDesligaStartAndStopTheService() {
        testsupport::TestRoot raiz;
        Companheiro companheiro;
        TdmUtils utils;
        TdmMonitor monitor(utils);
        // A handle other than 0 shows that it becomes the first field of the log lines; the other
        // tests leave it alone and get 0.
        monitor.gHandle = 57;
        QCOMPARE(monitor.estadoServico(companheiro.nome()), 1);

        // Any end but a timeout passes here; the log line checked below tells whether the request
        // was a success.
        QVERIFY(fimDaEspera(monitor, companheiro.nome(), servico::Pedido::Iniciar) !=
                servico::FimDaEspera::Esgotado);
        QVERIFY(!carimbo("ULTATI").isEmpty());
        QVERIFY(testsupport::logLines().contains(
            QStringLiteral("57|Ligar|Ligar o Servico|Realizado|")));
        // The worker writes its own line when it sees the final state, which can be after the wait
        // has ended. Without this call the next check would race with it.
        servico::aguardarTrabalhadores(monitor);
        QVERIFY(testsupport::logLines().contains(
            QStringLiteral("57|Iniciar|Iniciar o Servico|Realizado|")));
        QCOMPARE(monitor.estadoServico(companheiro.nome()), 4);

        QVERIFY(fimDaEspera(monitor, companheiro.nome(), servico::Pedido::Parar) !=
                servico::FimDaEspera::Esgotado);
        QVERIFY(testsupport::logLines().contains(
            QStringLiteral("57|Desligar|Desligar o Servico|Realizado|")));
        servico::aguardarTrabalhadores(monitor);
        QVERIFY(testsupport::logLines().contains(
            QStringLiteral("57|Parar|Parar o Servico|Realizado|")));
        QCOMPARE(monitor.estadoServico(companheiro.nome()), 1);
        // The stop flow writes its own stamp; stopping writes none.
        QVERIFY(carimbo("ULTPAR").isEmpty());
        // The checks above only look for lines that are present. The count rules out extra ones:
        // Ligar, Iniciar, Desligar and Parar, one each.
        QCOMPARE(testsupport::logLines().size(), 4);
    }

    // Calls the worker's part directly: it returns once the final state is known, so there is no
    // thread to wait for and no Ligar or Desligar line.
    void iniciaAndParaWaitForTheFinalState() {
        testsupport::TestRoot raiz;
        Companheiro companheiro;
        TdmUtils utils;
        TdmMonitor monitor(utils);

        QVERIFY(monitor.iniciaServico(companheiro.nome()));
        QCOMPARE(monitor.estadoServico(companheiro.nome()), 4);
        QVERIFY(monitor.paraServico(companheiro.nome()));
        QCOMPARE(monitor.estadoServico(companheiro.nome()), 1);
        QCOMPARE(testsupport::logLines(),
                 QStringList({QStringLiteral("0|Iniciar|Iniciar o Servico|Realizado|"),
                              QStringLiteral("0|Parar|Parar o Servico|Realizado|")}));
        // The start stamp belongs to the ligaServico flow, so a bare iniciaServico must leave it
        // empty.
        QVERIFY(carimbo("ULTATI").isEmpty());
    }

    // Nothing was started: neither the worker nor the wait may report success or stamp.
    void serviceThatDoesNotExistIsAnError() {
        testsupport::TestRoot raiz;
        platform::TestClock relogio;
        platform::ScopedClock usarRelogio(relogio);
        const QString nome = testsupport::uniqueServiceName(QStringLiteral("nao-existe"));
        TdmUtils utils;
        TdmMonitor monitor(utils);

        QVERIFY(!monitor.iniciaServico(nome));
        const servico::FimDaEspera fim = fimDaEspera(monitor, nome, servico::Pedido::Iniciar);
        servico::aguardarTrabalhadores(monitor);

        QVERIFY(fim != servico::FimDaEspera::Esgotado);
        const QStringList linhas = testsupport::logLines();
        // One line comes from the direct iniciaServico call, the other from the worker that the
        // second request started.
        QCOMPARE(linhas.count(QStringLiteral("0|Iniciar|Iniciar o Servico|Erro|Servico %1 nao "
                                             "instalado")
                                  .arg(nome)),
                 2);
        QVERIFY(linhas.contains(
            QStringLiteral("0|Ligar|Ligar o Servico|Erro|Servico %1 nao instalado ou sem estado")
                .arg(nome)));
        QVERIFY(carimbo("ULTATI").isEmpty());
        // A missing service is a final answer, so neither the worker nor the wait may pause even
        // once.
        QCOMPARE(relogio.sleeps(), QList<int>());
    }

    // A service that never gets where it is asked to: the worker gives up after its bound,
    // which the test clock reaches at once since every pause moves it forward.
    void workerWaitIsBounded_data() {
        QTest::addColumn<ServiceFiles>("arquivos");
        QTest::addColumn<bool>("iniciar");
        QTest::addColumn<QString>("linha");
        // The empty down file keeps runsv from starting the service by itself, so it begins
        // stopped. The check that exits 1 then keeps it from counting as running.
        QTest::newRow("start: check never passes")
            << ServiceFiles{{"run", kDorme}, {"check", "#!/bin/sh\nexit 1\n"}, {"down", {}}} << true
            << "0|Iniciar|Iniciar o Servico|Erro|Tempo esgotado aguardando o servico ficar em "
               "execucao (30 s)";
        // There is no down file here, so the service is already running when the stop is
        // requested.
        QTest::newRow("stop: TERM ignored")
            << ServiceFiles{{"run", testsupport::kRunIgnoringTerm}} << false
            << "0|Parar|Parar o Servico|Erro|Tempo esgotado aguardando o servico ficar parado "
               "(30 s)";
    }
    void workerWaitIsBounded() {
        QFETCH(ServiceFiles, arquivos);
        QFETCH(bool, iniciar);
        QFETCH(QString, linha);
        testsupport::TestRoot raiz;
        const QString nome = testsupport::uniqueServiceName(QStringLiteral("tst_thread"));
        testsupport::TestService alvo(m_svdir, nome, arquivos);
        QVERIFY(testsupport::waitSupervised(alvo.folder()));
        // The supervisor's record must show the opposite of the requested state first: 0 (down)
        // before a start, 1 (running) before a stop.
        QVERIFY(testsupport::waitRecord(alvo.folder(), [iniciar](const auto& r) {
            return iniciar ? r.state == 0 : r.state == 1;
        }));
        // The record says running before the script has executed its first lines. A TERM sent that
        // early could still end it, and the stop would succeed.
        QVERIFY(iniciar || testsupport::waitArmed(alvo.folder()));
        platform::TestClock relogio;
        platform::ScopedClock usarRelogio(relogio);
        TdmUtils utils;
        TdmMonitor monitor(utils);

        const bool chegou = iniciar ? monitor.iniciaServico(nome) : monitor.paraServico(nome);

        QVERIFY(!chegou);
        QCOMPARE(testsupport::logLines(), QStringList{linha});
        const QList<int> pausas = relogio.sleeps();
        QCOMPARE(pausas.count(200), pausas.size());
        // The worker looks every 200 ms, so the 30 s bound gives 30000 / 200 = 150 pauses.
        QCOMPARE(pausas.size(), servico::kLimiteEsperaMs / 200);
        // The d command asks for the service to stay down, but its TERM is ignored in the stop
        // case; k sends KILL, which cannot be.
        testsupport::sendControl(alvo.folder(), 'd');
        testsupport::sendControl(alvo.folder(), 'k');
    }

    // A supervisor that no longer answers (its runsv is held stopped): the service stays
    // stopped and ligaServico gives up after its bound, without a stamp, and says so.
    void ligaServicoWaitIsBounded() {
        testsupport::TestRoot raiz;
        // A supervisor tree of its own, because freezing a runsv in the shared one could disturb
        // other tests.
        testsupport::PrivateRunsvdir supervisor;
        QVERIFY(supervisor.running());
        const QString nome = QStringLiteral("parado");
        testsupport::TestService alvo(supervisor.dir(), nome,
                                      ServiceFiles{{"run", kDorme}, {"down", {}}});
        QVERIFY(testsupport::waitSupervised(alvo.folder()));
        qint64 runsv = 0;
        // The pid is 0 until the runsv is found; the lambda stores each answer and ends the wait
        // at the first other value.
        QVERIFY(testsupport::waitFor([&] { return (runsv = supervisor.runsvPid(nome)) != 0; }));
        // Declared before the guard and outside the inner block, so it outlives both the guard and
        // the monitor that use it.
        platform::RunitServiceManager gerenciador(supervisor.dir());
        UsarGerenciador usarGerenciador(gerenciador);
        // SIGSTOP cannot be caught: the runsv stays alive but stops reading commands and updating
        // its status.
        QCOMPARE(::kill(static_cast<pid_t>(runsv), SIGSTOP), 0);
        {
            platform::TestClock relogio;
            platform::ScopedClock usarRelogio(relogio);
            TdmUtils utils;
            TdmMonitor monitor(utils);

            QVERIFY(fimDaEspera(monitor, nome, servico::Pedido::Iniciar) ==
                    servico::FimDaEspera::Esgotado);
            QVERIFY(testsupport::logLines().contains(
                QStringLiteral("0|Ligar|Ligar o Servico|Erro|Tempo esgotado aguardando o servico "
                               "iniciar (30 s)")));
            QVERIFY(carimbo("ULTATI").isEmpty());
            const QList<int> pausas = relogio.sleeps();
            QCOMPARE(pausas.count(100), pausas.size());
            // This wait looks every 100 ms, giving 30000 / 100 = 300 pauses. None of the worker's
            // 200 ms pauses is among them.
            QCOMPARE(pausas.size(), servico::kLimiteEsperaMs / 100);
            // Must come before the SIGCONT below: a runsv that runs again could take the command,
            // and the refusal would not be logged.
            servico::aguardarTrabalhadores(monitor);
        }
        ::kill(static_cast<pid_t>(runsv), SIGCONT);
        // The line says why the manager refused, not only that it did.
        const QString recusa =
            QStringLiteral("0|Iniciar|Iniciar o Servico|Erro|O gerenciador de servicos recusou o "
                           "inicio do servico: O runsv de \"%1\" nao aceitou o comando em 5 s")
                .arg(alvo.folder());
        QVERIFY2(testsupport::logLines().contains(recusa),
                 qPrintable(testsupport::logLines().join(QLatin1Char('\n'))));
    }

    // The monitor ends while its worker still waits: the worker stops waiting and is gone
    // before the monitor is.
    void workerDoesNotOutliveTheMonitor() {
        testsupport::TestRoot raiz;
        const QString nome = testsupport::uniqueServiceName(QStringLiteral("tst_thread"));
        // The failing check keeps the worker waiting, so it is still busy when the monitor's block
        // ends.
        testsupport::TestService alvo(
            m_svdir, nome,
            ServiceFiles{{"run", kDorme}, {"check", "#!/bin/sh\nexit 1\n"}, {"down", {}}});
        QVERIFY(testsupport::waitSupervised(alvo.folder()));
        {
            TdmUtils utils;
            TdmMonitor monitor(utils);
            monitor.ligaServico(nome);
            QVERIFY(testsupport::logLines().contains(
                QStringLiteral("0|Ligar|Ligar o Servico|Realizado|")));
        }
        // Nothing here waits for the worker, so finding its line right after the block shows that
        // the monitor's destructor did.
        QVERIFY(testsupport::logLines().contains(
            QStringLiteral("0|Iniciar|Iniciar o Servico|Erro|Espera interrompida pelo "
                           "encerramento do monitor")));
        // The start itself was requested, so the sleeping process is told to stop.
        testsupport::sendControl(alvo.folder(), 'd');
    }
};

QTEST_GUILESS_MAIN(TstThreadServico)
#include "tst_thread_servico.moc"
