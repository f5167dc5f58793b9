/*
 * Clicks the monitor window's service buttons and compares what each flow leaves in the
 * supervisor, in the GERAL section of the monitor's settings file, in the activity log and in the
 * window's own widgets. One window, monitor and recording presenter serve the whole run, built in
 * initTestCase and taken down in cleanupTestCase. Qt Test calls the slots in the order of their
 * declaration, and a slot relies on the service state and the count of log lines left by those
 * before it. Moving a slot, or running a late one alone, therefore changes what its checks meet.
 */
#include "app/fTolvMonitor.h"
#include "log/LogSistema.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/ServiceManager.h"
#include "settings/uMonitor.h"
#include "support/FakeServicos.h"
#include "support/RecordingLauncher.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>

// The service buttons against the real runit supervisor of scripts/test and the real companion
// program. The functions run in order and carry the service from one state to the next.
class TstServicoJanela : public QObject {
    Q_OBJECT

    const QString m_companheiro = QStringLiteral(TOLV_BIN_DIR "/TolvarenaSVC");
    // The window is built from the monitor and the utils, and the monitor from the utils. Declared
    // in this order, the members would also be destroyed in the right one: window first, root
    // last.
    std::unique_ptr<testsupport::TestRoot> m_raiz;
    // A plain member, declared before m_utils: the pointer handed to setPresenter stays valid for
    // as long as the utils exist.
    testsupport::RecordingPresenter m_apresentador;
    std::unique_ptr<TdmUtils> m_utils;
    std::unique_ptr<TdmMonitor> m_monitor;
    std::unique_ptr<TfrmTolvMonitor> m_janela;

    bool existe() const { return m_monitor->servicoExiste(kServicoMonitor); }
    bool rodando() const { return m_monitor->servicoRodando(kServicoMonitor); }
    // Goes to the settings file by its path instead of asking the window, so that comparing a date
    // label with it has two independent sides.
    QString geral(const QString& chave) const {
        return platform::ini::readValue(platform::monitorSettingsPath(), QStringLiteral("GERAL"),
                                        chave);
    }
    // The activity log of the handle in use for the clock's day.
    QStringList linhasDoLog() const {
        // The name follows the clock's day, so while a TestClock is in use the lines are those of
        // that clock's day.
        QFile arquivo(logsistema::nomeArquivo(m_monitor->gHandle, platform::clock().today()));
        // A log that cannot be opened, for instance because nothing was written yet, counts as no
        // lines, and linhasCom then gives 0.
        if (!arquivo.open(QIODevice::ReadOnly)) {
            return {};
        }
        // A text that ends in CRLF leaves an empty last element. No prefix matches it, and it
        // stands on both sides when two whole logs are compared.
        return QString::fromUtf8(arquivo.readAll()).split(QStringLiteral("\r\n"));
    }
    // Lines that begin with the handle and the given fields.
    int linhasCom(const QStringList& campos) const {
        // With handle 0 and the fields Ligar, Ligar o Servico, Realizado and an empty one this
        // gives "0|Ligar|Ligar o Servico|Realizado||". The closing bar ends the last field, so an
        // empty field matches only an empty field and a line with a reason after "Realizado" is
        // not counted.
        const QString inicio = QString::number(m_monitor->gHandle) + QLatin1Char('|') +
                               campos.join(QLatin1Char('|')) + QLatin1Char('|');
        int n = 0;
        for (const QString& linha : linhasDoLog()) {
            n += linha.startsWith(inicio) ? 1 : 0;
        }
        return n;
    }
    // Checks the shape dd/mm/yyyy hh:mm:ss and not the calendar: 99/99/2018 10:00:00 would pass.
    // An empty value, the state of a key not yet written, does not.
    static bool ehCarimbo(const QString& texto) {
        static const QRegularExpression formato(
            QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"));
        return formato.match(texto).hasMatch();
    }
    // The last flow set the busy cursor and gave the default one back at its end.
    bool cursorDevolvido() {
        // Copied first and then cleared, so that the next call judges only what came after this
        // one. An empty record stops at contains, and last() is not reached.
        const QList<ui::Cursor> cursores = m_apresentador.cursores;
        m_apresentador.cursores.clear();
        return cursores.contains(ui::Cursor::Ocupado) && cursores.last() == ui::Cursor::Padrao;
    }
    // Asks the service manager itself because initTestCase calls this before m_monitor exists. The
    // companion's exit code is not looked at; initTestCase asks again whether the service is gone.
    void removerServico() {
        if (platform::serviceManager().exists(kServicoMonitor).value()) {
            QProcess::execute(m_companheiro,
                              {QStringLiteral("/uninstall"), QStringLiteral("/silent")});
        }
    }

private Q_SLOTS:
    void initTestCase() {
        const QString faltando = testsupport::missingEnv({QStringLiteral("TOLVMONITOR_SVDIR")});
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        QVERIFY2(QFileInfo(m_companheiro).isExecutable(), qPrintable(m_companheiro));
        removerServico();
        QVERIFY2(!platform::serviceManager().exists(kServicoMonitor).value(),
                 "a MonTolvarenaSVC left by an earlier run could not be removed");

        // The root and its settings files come before the three objects, so that whatever these
        // load while being built is already in place.
        m_raiz = std::make_unique<testsupport::TestRoot>();
        m_raiz->write(QStringLiteral("TolvarenaMon.ini"), "[GERAL]\r\nULTATU=02/01/2018\r\n");
        // No database answers there: the loading logs its error and the handle stays 0.
        m_raiz->write(QStringLiteral("Config.ini"), "[CONEXAO]\r\nCaminho dos dados=127.0.0.1\r\n");
        m_raiz->write(QStringLiteral("TolvMonitor.ini"), "[BANCO]\r\nPORTA=1\r\n");
        m_utils = std::make_unique<TdmUtils>();
        m_utils->setPresenter(&m_apresentador);
        m_monitor = std::make_unique<TdmMonitor>(*m_utils);
        m_janela = std::make_unique<TfrmTolvMonitor>(*m_monitor, *m_utils);
        m_janela->setCaminhoTolvarenaSVC(m_companheiro);
        m_janela->show();
        QVERIFY(m_janela->btnInstalar->isEnabled());
    }

    void cleanupTestCase() {
        // Qt Test calls this slot even when initTestCase failed, perhaps before it built anything;
        // hence the null checks here and on m_utils.
        if (m_janela) {
            m_janela->setCaminhoTolvarenaSVC(m_companheiro);
        }
        // The supervisor outlives the test process, so a service left by a function that failed
        // half way is removed here and not met by the next run.
        removerServico();
        m_janela.reset();
        m_monitor.reset();
        if (m_utils) {
            m_utils->setPresenter(nullptr);
        }
        m_utils.reset();
        m_raiz.reset();
    }

    void installOnACleanMachineInstallsAndStarts() {
        QTest::mouseClick(m_janela->btnInstalar, Qt::LeftButton);

        QVERIFY(existe());
        // The registration is there as soon as the click returns, but the supervisor starts the
        // service in its own time; so running is polled for up to 30 s.
        QTRY_VERIFY_WITH_TIMEOUT(rodando(), 30000);
        QCOMPARE(m_janela->textoStatus(), QStringLiteral("Serviço Instalado!"));
        QCOMPARE(m_janela->pgbStatus->value(), 0);
        QVERIFY2(ehCarimbo(geral(QStringLiteral("ULTINS"))), qPrintable(geral("ULTINS")));
        QVERIFY2(ehCarimbo(geral(QStringLiteral("ULTATI"))), qPrintable(geral("ULTATI")));
        QCOMPARE(m_janela->lblDataInstalacao->text(), geral(QStringLiteral("ULTINS")));
        QCOMPARE(linhasCom({"Instalacao", "Instalacao do Servico", "Realizado", ""}), 1);
        QCOMPARE(linhasCom({"Ligar", "Ligar o Servico", "Realizado", ""}), 1);
        // The worker writes its line once the service runs, maybe after the flow has ended.
        QTRY_COMPARE_WITH_TIMEOUT(linhasCom({"Iniciar", "Iniciar o Servico", "Realizado", ""}), 1,
                                  30000);
        QVERIFY(!m_janela->btnInstalar->isEnabled());
        QVERIFY(m_janela->btnDesinstalar->isEnabled());
        QVERIFY(cursorDevolvido());
    }

    void installWhenInstalledChangesNothing() {
        QVERIFY(existe() && rodando());
        // The file's bytes and the whole log are kept, not single keys: a rewritten date or one
        // extra line of any kind would show in the comparisons below.
        const QByteArray configuracao = m_raiz->read(QStringLiteral("TolvarenaMon.ini"));
        const QStringList log = linhasDoLog();

        // The button is disabled now; the settings dialog runs this flow whatever the state.
        m_janela->btnInstalarClick();

        QCOMPARE(m_janela->textoStatus(), QStringLiteral("Serviço do Tolvarena já Instalado!"));
        QCOMPARE(m_janela->pgbStatus->value(), 0);
        QCOMPARE(m_raiz->read(QStringLiteral("TolvarenaMon.ini")), configuracao);
        QCOMPARE(linhasDoLog(), log);
        QVERIFY(rodando());
    }

    void servicesConsoleListsTheRunningService() {
        RecordingLauncher lancador;
        m_janela->setLauncher(&lancador);
        QTest::mouseClick(m_janela->btnChamarService, Qt::LeftButton);
        // Detached before the first check, because a failing QCOMPARE returns at once and the
        // window would keep a pointer to a local that is gone.
        m_janela->setLauncher(nullptr);
        QCOMPARE(lancador.programas.size(), 1);
        const RecordingLauncher::Programa& terminal = lancador.programas.first();
        QCOMPARE(terminal.programa, QStringLiteral("x-terminal-emulator"));
        QCOMPARE(terminal.argumentos.value(0), QStringLiteral("-e"));

        // What the terminal would run, with nobody at its keyboard.
        QProcess console;
        // The arguments are "-e", then a program, then that program's own arguments: value(1) is
        // what to start and mid(2) the rest.
        console.start(terminal.argumentos.value(1), terminal.argumentos.mid(2));
        // End of input at once: a program that waits for a key or a line reads the end of the file
        // instead of holding the test until the timeout.
        console.closeWriteChannel();
        QVERIFY(console.waitForFinished(30000));
        const QString saida = QString::fromLocal8Bit(console.readAllStandardOutput());
        // The supervisor's status line has the form "run: <folder>/MonTolvarenaSVC: ..." for a
        // service that is up and starts with "down: " for one that is not, so both fragments
        // together mean running.
        QVERIFY2(saida.contains(QStringLiteral("run: ")) &&
                     saida.contains(QStringLiteral("/MonTolvarenaSVC:")),
                 qPrintable(saida));
    }

    void stopStopsTheService() {
        // The service may have come up after the install flow last set the buttons, so their state
        // is worked out afresh before the click, which a disabled button would ignore.
        m_janela->atualizarBotoes();
        QVERIFY(m_janela->btnParar->isEnabled());

        QTest::mouseClick(m_janela->btnParar, Qt::LeftButton);

        QVERIFY(m_monitor->servicoParado(kServicoMonitor));
        QCOMPARE(m_janela->textoStatus(), QStringLiteral("Serviço Parado com Sucesso."));
        QVERIFY2(ehCarimbo(geral(QStringLiteral("ULTPAR"))), qPrintable(geral("ULTPAR")));
        QCOMPARE(m_janela->lblDataParada->text(), geral(QStringLiteral("ULTPAR")));
        QCOMPARE(linhasCom({"Desligar", "Desligar o Servico", "Realizado", ""}), 1);
        QVERIFY(m_janela->btnAtivar->isEnabled());
        QVERIFY(!m_janela->btnParar->isEnabled());
        QVERIFY(cursorDevolvido());
    }

    void activateStartsItAgain() {
        QVERIFY(m_janela->btnAtivar->isEnabled());
        // The install flow has already stamped ULTATI. Emptied here, it can only hold a date below
        // if this click wrote one.
        m_utils->setToConfig(QStringLiteral("GERAL"), QStringLiteral("ULTATI"), {},
                             platform::monitorSettingsPath());

        QTest::mouseClick(m_janela->btnAtivar, Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(rodando(), 30000);
        QVERIFY2(ehCarimbo(geral(QStringLiteral("ULTATI"))), qPrintable(geral("ULTATI")));
        // Two by now: one line from the install flow, which also starts the service, and one from
        // this click. The worker's own "Iniciar" line is counted the same way.
        QCOMPARE(linhasCom({"Ligar", "Ligar o Servico", "Realizado", ""}), 2);
        QTRY_COMPARE_WITH_TIMEOUT(linhasCom({"Iniciar", "Iniciar o Servico", "Realizado", ""}), 2,
                                  30000);
        QVERIFY(cursorDevolvido());
    }

    // While a task batch runs (another process holds the batch lock, as the service's batch
    // does), Desinstalar and Configurações refuse with the message of Processar Tarefas, before
    // anything changes: the service runs on.
    void uninstallAndSettingsRefuseWhileABatchRuns() {
        QVERIFY(existe() && rodando());
        QProcess lote;
        QVERIFY(testsupport::segurarTravaDeTarefas(lote, 120));
        const QStringList log = linhasDoLog();
        m_apresentador.mensagens.clear();

        // The handlers are called directly, so the refusal is tested whatever the buttons' enabled
        // state is at this moment.
        m_janela->btnDesinstalarClick();
        m_janela->btnConfiguracoesClick();

        // The lock's holder is ended before the checks, since a failing check leaves the function
        // at once and would skip this.
        lote.kill();
        lote.waitForFinished();
        QCOMPARE(m_apresentador.mensagens.size(), 2);
        for (const auto& mensagem : m_apresentador.mensagens) {
            QCOMPARE(mensagem.texto, QStringLiteral("Já existe um processamento de tarefas em "
                                                    "andamento. Aguarde o término."));
        }
        QVERIFY(existe() && rodando());
        QCOMPARE(linhasCom({"Desinstalacao", "Desinstalacao do Servico", "Realizado", ""}), 0);
    }

    // Parar lets the running batch end first, the window painting and the status bar saying so,
    // then stops the service.
    void stopWaitsForTheRunningBatch() {
        QVERIFY(rodando());
        QProcess lote;
        QVERIFY(testsupport::segurarTravaDeTarefas(lote, 3));
        QString duranteAEspera;
        // The click below returns only when the whole flow is over. This timer can fire in the
        // middle of it only if the flow keeps handling events while it waits; 1.5 s falls inside
        // the 3 s for which the lock is held.
        QTimer::singleShot(1500, this, [&] { duranteAEspera = m_janela->textoStatus(); });
        QElapsedTimer espera;
        espera.start();

        QTest::mouseClick(m_janela->btnParar, Qt::LeftButton);

        // Less than the full 3 s, because the lock was already held when the stopwatch started.
        QVERIFY2(espera.elapsed() >= 2500, "did not wait for the batch to end");
        QVERIFY(lote.state() == QProcess::NotRunning || lote.waitForFinished(10000));
        QCOMPARE(
            duranteAEspera,
            QStringLiteral("Aguardando o término do processamento de tarefas em andamento..."));
        QVERIFY(m_monitor->servicoParado(kServicoMonitor));
        QCOMPARE(m_janela->textoStatus(), QStringLiteral("Serviço Parado com Sucesso."));
        // One line from stopStopsTheService and one from this stop.
        QCOMPARE(linhasCom({"Desligar", "Desligar o Servico", "Realizado", ""}), 2);
        QVERIFY(cursorDevolvido());
    }

    void uninstallRemovesTheService() {
        m_janela->atualizarBotoes();
        QVERIFY(m_janela->btnDesinstalar->isEnabled());

        QTest::mouseClick(m_janela->btnDesinstalar, Qt::LeftButton);

        QVERIFY(!existe());
        QCOMPARE(m_janela->textoStatus(),
                 QStringLiteral("Serviço do Tolvarena desinstalado com Sucesso!"));
        QCOMPARE(m_janela->pgbStatus->value(), 0);
        QVERIFY2(ehCarimbo(geral(QStringLiteral("ULTDES"))), qPrintable(geral("ULTDES")));
        QCOMPARE(m_janela->lblDataDesinstalacao->text(), geral(QStringLiteral("ULTDES")));
        // Exactly one, although Desinstalar was also tried during the batch: that refused attempt
        // wrote no such line.
        QCOMPARE(linhasCom({"Desinstalacao", "Desinstalacao do Servico", "Realizado", ""}), 1);
        QVERIFY(m_janela->btnInstalar->isEnabled());
        QVERIFY(!m_janela->btnDesinstalar->isEnabled());
        QVERIFY(cursorDevolvido());
    }

    // A companion that cannot be started ends the flow at once with the reason, instead of a
    // wait for a registration that cannot come.
    void missingCompanionEndsInstallAtOnceWithTheReason() {
        QVERIFY(!existe());
        platform::TestClock relogio;
        // From here to the end of the function the program's time comes from relogio, and the 30 s
        // bound below is measured on that clock, not in real time.
        const platform::ScopedClock usar(relogio);
        const QString ausente = m_raiz->path(QStringLiteral("ausente/TolvarenaSVC"));
        m_janela->setCaminhoTolvarenaSVC(ausente);
        // The expected reason names the path twice, once from the flow's own sentence and once
        // from the start error. strerror supplies the system's text, so the line matches in
        // whatever language the system answers.
        const QStringList erro = {"Instalacao", "Instalacao do Servico", "Erro",
                                  "Erro ao tentar Instalar o Servico: " + ausente +
                                      " nao foi executado: \"" + ausente +
                                      "\": " + QString::fromLocal8Bit(std::strerror(ENOENT))};
        const QDateTime antes = relogio.now();

        QTest::mouseClick(m_janela->btnInstalar, Qt::LeftButton);

        QCOMPARE(m_janela->textoStatus(),
                 QStringLiteral("Não foi possível executar o TolvarenaSVC."));
        QVERIFY2(antes.secsTo(relogio.now()) < 30, "the flow waited for the registration");
        QCOMPARE(m_janela->pgbStatus->value(), 0);
        QCOMPARE(linhasCom(erro), 1);
        QVERIFY(!existe());
        QVERIFY(m_janela->btnInstalar->isEnabled());
        // It ended before the busy cursor: the default one stays.
        QVERIFY(m_apresentador.cursores.isEmpty() ||
                m_apresentador.cursores.last() == ui::Cursor::Padrao);
        m_apresentador.cursores.clear();

        // The window takes the next click.
        QTest::mouseClick(m_janela->btnInstalar, Qt::LeftButton);
        // A second error line shows that the first failure left nothing behind that would block or
        // swallow the next click.
        QCOMPARE(linhasCom(erro), 2);
    }
};

// Widgets and mouse clicks need a full application object, which QTEST_MAIN creates and the
// guiless variant does not.
QTEST_MAIN(TstServicoJanela)
#include "tst_servico_janela.moc"
