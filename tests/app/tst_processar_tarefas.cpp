// The full run lists every database of the test server: it runs under the lock
// "mariadb_databases". Handles 74xx are this test's own.
#include "app/fTolvMonitor.h"
#include "log/LogSistema.h"
#include "net/Curl.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "support/AmbienteTarefas.h"
#include "support/FakeServicos.h"
#include "support/LogSupport.h"
#include "support/TestSupport.h"
#include "tarefas/AgendaTarefas.h"
#include "util/uUtils.h"

#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDriver>
#include <QtTest>
#include <atomic>
#include <mutex>

namespace {

// A test clock that notes what the window shows at each 500 ms status pause and each 1 s pause,
// whichever thread pauses. `duranteAPausa` runs at the first status pause, on the pausing thread.
class RelogioQueAnota final : public platform::Clock {
public:
    // The base clock is held by reference and keeps the actual time; this wrapper only observes
    // the pauses passing through it, so the base must outlive it.
    explicit RelogioQueAnota(platform::TestClock& base) : m_base(base) {}
    QDateTime now() const override { return m_base.now(); }
    qint64 steadyMs() const override { return m_base.steadyMs(); }
    // The state is noted before the base clock is asked to pause, so an entry shows what the
    // window held when the pause began. Pauses of other lengths, and those made while no window is
    // set, go straight to the base clock and leave no entry.
    void sleep(int ms) override {
        if (janela != nullptr && (ms == 500 || ms == 1000)) {
            std::function<void()> primeira;
            {
                const std::lock_guard trava(m_mutex);
                // A 1 s pause is noted without bar or text, a 500 ms one as value, space, text,
                // for example "20 Inicializando Processamento das Tarefas...". The expected lists
                // built by mesmoTexto must keep exactly this format.
                anotado << (ms == 1000 ? QStringLiteral("espera 1 s")
                                       : QString::number(janela->pgbStatus->value()) +
                                             QLatin1Char(' ') + janela->textoStatus());
                // Swapping with an empty function takes the hook out, so later pauses find nothing
                // to run. It is called after the lock is released: a hook may make the window's
                // thread work and wait for it, and a pause noted from there would block for good
                // on this non-recursive mutex.
                primeira.swap(duranteAPausa);
            }
            if (primeira) {
                primeira();
            }
        }
        m_base.sleep(ms);
    }

    // Null switches the noting off. Cenario sets it only after the window is shown and clears it
    // before the window is destroyed, so pauses of the start-up and of the teardown are not
    // recorded.
    const TfrmTolvMonitor* janela = nullptr;
    std::function<void()> duranteAPausa;
    QStringList anotado;

private:
    platform::TestClock& m_base;
    // Guards the list and the hook inside sleep(), which may be called from the batch's thread or
    // the window's. The tests read the list without it, once the click has returned and the run is
    // over.
    std::mutex m_mutex;
};

// A window in a root folder of its own, with no database within reach, the service installed.
struct Cenario {
    // Declaration order matters here: the root folder and the clocks exist before the modules that
    // use them, and the window, which holds references to monitor and utils, is built last and
    // destroyed first.
    testsupport::TestRoot raiz;
    platform::TestClock relogio;
    RelogioQueAnota relogioQueAnota{relogio};
    platform::ScopedClock usarRelogio{relogioQueAnota};
    FakeServiceManager servicos;
    testsupport::RecordingPresenter apresentador;
    TdmUtils utils;
    TdmMonitor monitor{utils};
    TfrmTolvMonitor janela{monitor, utils};

    explicit Cenario(const QByteArray& configuracao) {
        // The members are already built when this body runs, so nothing read in their constructors
        // could see this file. The settings have to be on disk before show() for the boxes to
        // reflect them.
        raiz.write(QStringLiteral("TolvarenaMon.ini"), configuracao);
        raiz.configureUnreachableDatabase();
        utils.setPresenter(&apresentador);
        servicos.definir(kServicoMonitor, 4);
        janela.show();
        relogioQueAnota.janela = &janela;
    }
    ~Cenario() {
        // This body runs before any member is destroyed, so the clock lets go of the window while
        // the pointer is still valid.
        relogioQueAnota.janela = nullptr;
        utils.setPresenter(nullptr);
    }
    // Reads the settings file itself and not the monitor's fields, so a stamp counts only if the
    // run really wrote it to disk.
    QString geral(const char* chave) const {
        return platform::ini::readValue(platform::monitorSettingsPath(), QStringLiteral("GERAL"),
                                        QString::fromLatin1(chave));
    }
};

// The activity-log lines of the run (the start-up's loading left out).
QStringList linhasDaExecucao() {
    QStringList linhas = testsupport::logLines();
    linhas.removeIf([](const QString& l) { return l.contains(QStringLiteral("|Configuracoes|")); });
    return linhas;
}

// Lists which stamps have a value, in the fixed order of the loop, so the result can be compared
// with a literal list. The times themselves are not checked: a run that stamped the backup and the
// end gives ULTBKP, ULTENV.
QStringList carimbados(const Cenario& c) {
    QStringList chaves;
    for (const char* chave : {"ULTBKP", "ULTEST", "ULTENV"}) {
        if (!c.geral(chave).isEmpty()) {
            chaves << QString::fromLatin1(chave);
        }
    }
    return chaves;
}

// The last text shown in the window has no full stop, while the closing message box has one; the
// two are compared separately.
const QString kInicio = QStringLiteral("Inicializando Processamento das Tarefas...");
const QString kFim = QStringLiteral("Processamento das Tarefas Concluído");

// What the window shows at the pauses of `posicoes` while its text stays `texto`.
QStringList mesmoTexto(std::initializer_list<int> posicoes, const QString& texto) {
    // For example, positions 0 and 20 with kInicio give two entries, "0 Inicializando..." and "20
    // Inicializando...", in the form RelogioQueAnota notes them.
    QStringList lista;
    for (int p : posicoes) {
        lista << QString::number(p) + QLatin1Char(' ') + texto;
    }
    return lista;
}

// The last pauses of a run that reached its end, the closing status(0, '') included.
QStringList encerramento() {
    // Gives three entries: 90 with the finishing text, then 100 and 0 both with kFim, because a
    // status with an empty text moves the bar and leaves the text alone.
    return mesmoTexto({90}, QStringLiteral("Finalizando Processamento das Tarefas...")) +
           mesmoTexto({100, 0}, kFim);
}

} // namespace

class TstProcessarTarefas : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the settings, then what the run must leave behind: the pauses in order, the
    // log lines, the stamps and whether it reached its end. A run that fails goes back to 0 under
    // the text of the failing task and has no closing entries.
    void theRunFollowsTheBoxes_data() {
        QTest::addColumn<QByteArray>("geral");
        QTest::addColumn<bool>("semPastaDeBackup");
        QTest::addColumn<QStringList>("mostrado");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("carimbos");
        QTest::addColumn<bool>("concluido");

        const QString envioDoBanco = QStringLiteral("Finalizando Envio do Banco de Dados...");
        const QString fazendoBackup = QStringLiteral("5 Fazendo Backup Local do Banco de Dados...");
        // Shared by the rows whose task needs the list of databases. The line belongs to the batch
        // as a whole and not to the task that failed.
        const QString semModulo = QStringLiteral(
            "0|Tarefas|Processar Tarefas pelo Aplicativo|Erro|O modulo de banco de dados do ERP "
            "nao foi ligado ao monitor");
        QTest::newRow("all boxes off: the text stays until step 8, only ULTENV")
            << QByteArray("SOBEBD=0\r\nSOBEEU=0\r\nSOBEVG=0\r\nSOBELS=0\r\n") << false
            << mesmoTexto({0, 20, 40, 60, 80}, kInicio) + encerramento() << QStringList()
            << QStringList{"ULTENV"} << true;

        // The missing folder is an error of the dump alone. The bar stops at 5, the sending text
        // appears at 20 and stays up to 80 since the other boxes are off, and ULTBKP is stamped
        // although no dump was made.
        QTest::newRow("Banco de Dados with no backup folder: Dump line, ULTBKP, the run goes on")
            << QByteArray("SOBEBD=1\r\nSOBEEU=0\r\nSOBEVG=0\r\nSOBELS=0\r\n") << true
            << mesmoTexto({0}, kInicio) + QStringList{fazendoBackup} +
                   mesmoTexto({20, 40, 60, 80}, envioDoBanco) + encerramento()
            << QStringList{"0|Dump|Criacao do Dump|Erro|Erro ao tentar criar o Dump do Banco de "
                           "Dados, Pasta Backup Local nao esta preenchida."}
            << QStringList{"ULTBKP", "ULTENV"} << true;

        // The backup cannot list the databases without its ERP module: the batch ends there.
        QTest::newRow("Banco de Dados with a folder: the backup runs")
            << QByteArray("SOBEBD=1\r\nSOBEEU=0\r\nSOBEVG=0\r\nSOBELS=0\r\n") << false
            << mesmoTexto({0}, kInicio) +
                   mesmoTexto({5, 0}, QStringLiteral("Fazendo Backup Local do Banco de Dados..."))
            << QStringList{semModulo} << QStringList() << false;

        // The box is on but ENVVIS is off, so the expected pauses, log and stamps equal those of
        // the row with all boxes off: the empty text at 60 leaves kInicio in place.
        QTest::newRow("Visao Geral with ENVVIS off: no pause, status(60, '')")
            << QByteArray("SOBEBD=0\r\nSOBEEU=0\r\nSOBEVG=1\r\nSOBELS=0\r\nENVVIS=0\r\n") << false
            << mesmoTexto({0, 20, 40, 60, 80}, kInicio) + encerramento() << QStringList()
            << QStringList{"ULTENV"} << true;

        // The overview cannot list the databases without its ERP module: the batch ends there.
        const QString gerandoVisao = QStringLiteral("Gerando e Enviando Visão Geral ao FTP...");
        // The 1 s pause comes between 40 and 60. The last box is on as well, but the batch ends at
        // 60, so neither 80 nor ULTENV is reached.
        QTest::newRow("Visao Geral with ENVVIS on: 1 s pause, then the overview")
            << QByteArray("SOBEBD=0\r\nSOBEEU=0\r\nSOBEVG=1\r\nSOBELS=1\r\nENVVIS=1\r\n") << false
            << mesmoTexto({0, 20, 40}, kInicio) + QStringList{"espera 1 s"} +
                   mesmoTexto({60, 0}, gerandoVisao)
            << QStringList{semModulo} << QStringList() << false;

        // Without its ERP module the statistics cannot list the databases: the error leaves
        // the task.
        QTest::newRow("a task that raises ends the batch: Tarefas line, no stamp, no message")
            << QByteArray("SOBEBD=0\r\nSOBEEU=1\r\nSOBEVG=1\r\nSOBELS=1\r\nENVVIS=1\r\n") << false
            << mesmoTexto({0, 20}, kInicio) +
                   mesmoTexto({40, 0},
                              QStringLiteral("Gerando e Enviando Estatísticas à Tolvarena..."))
            << QStringList{semModulo} << QStringList() << false;
    }
    void theRunFollowsTheBoxes() {
        QFETCH(QByteArray, geral);
        QFETCH(bool, semPastaDeBackup);
        QFETCH(QStringList, mostrado);
        QFETCH(QStringList, log);
        QFETCH(QStringList, carimbos);
        QFETCH(bool, concluido);
        Cenario c("[GERAL]\r\n" + geral);
        // Cleared in memory after the window has loaded its settings; doing it earlier could be
        // undone by that loading.
        if (semPastaDeBackup) {
            c.monitor.gBackupDestino.clear();
        }
        // Drops the cursor changes of the start-up, so that first() below is the run's own.
        c.apresentador.cursores.clear();

        // The checks follow directly, so the click must return only once the batch has ended, even
        // though the batch works on another thread.
        QTest::mouseClick(c.janela.btnProcessar, Qt::LeftButton);

        QCOMPARE(c.relogioQueAnota.anotado, mostrado);
        QCOMPARE(linhasDaExecucao(), log);
        QCOMPARE(carimbados(c), carimbos);
        // Holds for failed runs too: whichever way the batch ends, the flag must be set, the
        // cursor must be back to normal, and the closing message appears only after a complete
        // run.
        QVERIFY(c.monitor.gSubir);
        QCOMPARE(c.apresentador.mensagens.size(), concluido ? 1 : 0);
        if (concluido) {
            QCOMPARE(c.apresentador.mensagens[0].texto,
                     QStringLiteral("Processamento das Tarefas Concluído."));
            QCOMPARE(c.apresentador.mensagens[0].titulo, QStringLiteral("Concluído"));
            QCOMPARE(c.janela.lblDataEnvioTotal->text(), c.geral("ULTENV"));
        }
        QVERIFY(!c.apresentador.cursores.isEmpty());
        QCOMPARE(c.apresentador.cursores.first(), ui::Cursor::Ocupado);
        QCOMPARE(c.apresentador.cursores.last(), ui::Cursor::Padrao);
    }

    // A batch of the companion service holds the lock (here another process): the click shows
    // why nothing happens, and nothing runs, stamps or moves; once the lock is free it runs.
    void aClickDuringTheServicesBatchIsRefused() {
        Cenario c("[GERAL]\r\nSOBEBD=0\r\nSOBEEU=0\r\nSOBEVG=0\r\nSOBELS=0\r\n");
        QProcess servico;
        // The child prints only after it holds the exclusive lock, so the first output means the
        // click will find it taken. It then blocks reading its input, which keeps the lock until
        // the test closes that channel.
        servico.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-c"),
                       QStringLiteral("import fcntl, sys\n"
                                      "f = open(sys.argv[1], 'w')\n"
                                      "fcntl.flock(f, fcntl.LOCK_EX)\n"
                                      "print('ok', flush=True)\n"
                                      "sys.stdin.read()\n"),
                       tarefas::arquivoDaTrava()});
        QVERIFY(servico.waitForReadyRead(30000));
        const QString textoAntes = c.janela.textoStatus();

        c.janela.btnProcessarClick();

        QCOMPARE(c.apresentador.mensagens.size(), 1);
        QCOMPARE(c.apresentador.mensagens[0].texto,
                 QStringLiteral("Já existe um processamento de tarefas em andamento. Aguarde o "
                                "término."));
        QCOMPARE(c.apresentador.mensagens[0].titulo, QStringLiteral("Atenção"));
        QCOMPARE(c.relogioQueAnota.anotado, QStringList());
        QCOMPARE(c.janela.textoStatus(), textoAntes);
        QCOMPARE(carimbados(c), QStringList());
        QCOMPARE(linhasDaExecucao(), QStringList());

        // End of input lets the child exit, and the system drops its lock with it. Waiting for the
        // exit keeps the second click from racing with the release.
        servico.closeWriteChannel();
        QVERIFY(servico.waitForFinished());
        c.janela.btnProcessarClick();
        QCOMPARE(carimbados(c), QStringList{"ULTENV"});
        // One refusal from the first click and one closing message from the second.
        QCOMPARE(c.apresentador.mensagens.size(), 2);
    }

    // A box switched off while an earlier task runs no longer counts.
    void eachBoxIsReadAtItsStep() {
        Cenario c("[GERAL]\r\nSOBEBD=1\r\nSOBEEU=0\r\nSOBEVG=0\r\nSOBELS=0\r\n");
        // With no folder, a backup that still ran would leave a Dump error line and the ULTBKP
        // stamp, so the empty log and the lone ULTENV prove that the step was skipped.
        c.monitor.gBackupDestino.clear();
        TfrmTolvMonitor& janela = c.janela;
        // The first pause is at 0, before the backup step. The blocking call holds the batch until
        // the box is really off; it works only because the pausing thread is not the window's, as
        // otherwise it would wait for itself.
        c.relogioQueAnota.duranteAPausa = [&janela] {
            QMetaObject::invokeMethod(
                &janela, [&janela] { janela.chkBD->setChecked(false); },
                Qt::BlockingQueuedConnection);
        };

        janela.btnProcessarClick();

        QCOMPARE(linhasDaExecucao(), QStringList());
        QCOMPARE(carimbados(c), QStringList{"ULTENV"});
    }

    // While the batch runs on its own thread the window's thread stays free: it answers, paints
    // the progress, drops clicks and keeps the window open.
    void theWindowPaintsButTakesNoInputDuringARun() {
        Cenario c("[GERAL]\r\nSOBEBD=0\r\nSOBEEU=0\r\nSOBEVG=0\r\nSOBELS=0\r\n");
        TfrmTolvMonitor& janela = c.janela;
        std::atomic<int> pinturas{0};
        std::atomic<bool> fechada{false};
        // Returns false so the paint event still reaches the bar. The counter is atomic because
        // the window's thread raises it while the batch's thread polls it.
        struct ContaPinturas : QObject {
            std::atomic<int>* n = nullptr;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint) {
                    ++*n;
                }
                return false;
            }
        } contador;
        contador.n = &pinturas;
        janela.pgbStatus->installEventFilter(&contador);
        // Capturing by reference is sound because the hook runs inside the click below, while
        // these locals are alive. The two clicks and the close are tried on the window's thread,
        // as a user would cause them.
        c.relogioQueAnota.duranteAPausa = [&] {
            QMetaObject::invokeMethod(
                &janela,
                [&] {
                    QTest::mouseClick(janela.btnProcessar, Qt::LeftButton);
                    QTest::mouseClick(janela.chkLS, Qt::LeftButton);
                    janela.close();
                    fechada = !janela.isVisible();
                },
                Qt::BlockingQueuedConnection);
            // The bar's new value is painted while the batch waits.
            QDeadlineTimer limite(5000);
            // Ends at the first counted paint, or after 5 s, so a window that never paints fails
            // the check below instead of hanging the test.
            while (pinturas == 0 && !limite.hasExpired()) {
                QThread::msleep(5);
            }
        };

        QTest::mouseClick(janela.btnProcessar, Qt::LeftButton);

        QVERIFY(pinturas > 0);
        QVERIFY(!fechada);
        QVERIFY(!janela.chkLS->isChecked());
        // A second click that got through would start another run and add another entry at 0, and
        // a second closing message.
        QCOMPARE(c.relogioQueAnota.anotado.count(QStringLiteral("0 ") + kInicio), 1);
        QCOMPARE(c.apresentador.mensagens.size(), 1);
        // Once the run has ended, the window takes clicks again.
        QTest::mouseClick(janela.chkLS, Qt::LeftButton);
        QVERIFY(janela.chkLS->isChecked());
    }

    void aFullRunSendsEveryReportAndStampsIt() {
        const QString faltando = testsupport::missingEnv(testsupport::AmbienteTarefas::variaveis());
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        net::inicializarCurl();
        const int handle = 7401;
        testsupport::TestDatabase banco(QStringLiteral("tolvarena_tarefas"));
        banco.exec(testsupport::fixtureText(QStringLiteral("erp/visao_geral.sql")));
        banco.exec(QStringLiteral("INSERT INTO tabdollar (HANDLE, NOMEEMPRESARIO) VALUES (%1, "
                                  "'Ana');")
                       .arg(handle));
        // The clock starts on 5 January 2018, 09:30, which fixes the names checked below: with
        // handle 7401 the backup is H7401D05012018DB.zip.
        testsupport::AmbienteTarefas a(banco.name(), QDateTime(QDate(2018, 1, 5), QTime(9, 30, 0)));
        testsupport::criarPastasDoFabricante(a.ftp.root);
        const QByteArray ontem = "\xEF\xBB\xBF"
                                 "7401|Dump|Dump do Banco de Dados|Realizado||02:00:11\r\n";
        // The run sends the log of the day before, so this file stands in for yesterday's; its
        // bytes, byte order mark included, must come back unchanged from the archive named
        // D04012018LOG.
        testsupport::gravarArquivo(logsistema::nomeArquivo(handle, QDate(2018, 1, 4)), ontem);
        // This window is never shown, so the fields and boxes are set by hand below instead of
        // coming from a settings file.
        TfrmTolvMonitor janela(a.monitor, a.utils);
        a.monitor.gBackupDestino = platform::backupDir();
        a.monitor.gVisaoGeral = true;
        for (QCheckBox* caixa : {janela.chkBD, janela.chkEU, janela.chkVG, janela.chkLS}) {
            caixa->setChecked(true);
        }

        janela.btnProcessarClick();

        const QString h = QString::number(handle);
        QVERIFY(QFile::exists(
            a.remoto(QStringLiteral("web/monitor/bancodados/H") + h + "D05012018DB.zip")));
        QVERIFY(QFile::exists(
            a.remoto(QStringLiteral("web/monitor/estatisticauso/H") + h + "D05012018XML.zip")));
        QVERIFY(QFile::exists(
            a.remoto(QStringLiteral("web/monitor/tabdollar/H") + h + "D05012018DOL.zip")));
        QVERIFY(
            QFile::exists(a.remoto(QStringLiteral("web/monitor/mobilegerencial/xmlimportacao/H") +
                                   h + "D05012018VIS.zip")));
        QVERIFY(QFile::exists(a.remoto(
            QStringLiteral("web/monitor/mobilegerencial/xmldisponiveis/EMP") + h + ".xml")));
        const auto log = testsupport::lerZip(
            a.remoto(QStringLiteral("web/monitor/logsistema/H") + h + "D04012018LOG.zip"));
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].dados, ontem);

        const auto ler = [](const char* chave) {
            return platform::ini::readValue(platform::monitorSettingsPath(),
                                            QStringLiteral("GERAL"), QString::fromLatin1(chave));
        };
        // The test clock moves on with every pause of the run.
        QVERIFY2(ler("ULTENV").startsWith(QStringLiteral("05/01/2018 09:3")),
                 qPrintable(ler("ULTENV")));
        QVERIFY2(ler("ULTEST").startsWith(QStringLiteral("05/01/2018 09:3")),
                 qPrintable(ler("ULTEST")));
        for (const char* chave : {"ULTBKP", "ULTUPL"}) {
            QVERIFY2(ler(chave).startsWith(QStringLiteral("05/01/2018 09:3")), chave);
        }
        QCOMPARE(janela.lblDataEnvioTotal->text(), ler("ULTENV"));

        const QStringList linhas = testsupport::logLines();
        // A task that raises leaves a Tarefas line, so its absence shows that no error ended the
        // batch early.
        QVERIFY2(!linhas.join(QLatin1Char('\n')).contains(QStringLiteral("|Tarefas|")),
                 qPrintable(linhas.join(QLatin1Char('\n'))));
        QVERIFY2(a.assuntos().isEmpty(), qPrintable(a.assuntos().join(QLatin1Char('\n'))));
        // The connections are the window's again, for whatever uses them next.
        QCOMPARE(a.monitor.conBackup.driver()->thread(), QThread::currentThread());
        QCOMPARE(a.dm.FDConnection.driver()->thread(), QThread::currentThread());
        QCOMPARE(a.tela.mensagens.size(), 1);
        QCOMPARE(a.tela.mensagens[0].texto, QStringLiteral("Processamento das Tarefas Concluído."));
    }
};

// Widgets need a full QApplication, which this macro creates; the guiless variant would not do.
QTEST_MAIN(TstProcessarTarefas)
#include "tst_processar_tarefas.moc"
