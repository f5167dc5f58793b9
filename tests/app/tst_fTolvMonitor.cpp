/*
 * Tests the main window: its buttons, upload boxes, date labels and status bar, and the install,
 * uninstall, start and stop flows behind them. Each test builds a Cenario, sets the fake service
 * state and the settings file, shows the window, then clicks a button or calls a flow and checks
 * texts, log lines, stamps and the state left behind. A test clock makes the flows' pauses
 * instant, while RelogioDoCenario holds the window back until the worker thread has made its
 * request. State and settings must be in place before show, because showing the window reads them.
 */
#include "app/fTolvMonitor.h"
#include "log/LogSistema.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "service/uThreadServico.h"
#include "settings/fMonitorConfiguracao.h"
#include "settings/uMonitor.h"
#include "support/FakeServicos.h"
#include "support/LogSupport.h"
#include "support/RecordingLauncher.h"
#include "support/TestSupport.h"
#include "support/Usuario.h"
#include "util/uUtils.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <sys/stat.h>

namespace {

// The scenario's clock: the test clock's time and instant pauses, plus two things.
// - The worker asks for the start or stop on its own thread, in real time, while the window's
//   wait polls the test clock, whose 30 s would pass before the worker got a turn. So the first
//   poll of each wait waits (in real time, at most 5 s) until the worker has asked.
// - When `janela` is set it notes what the window shows at each 500 ms pause of exibirStatus,
//   and each 1 s pause of the install and uninstall waits.
class RelogioDoCenario final : public platform::Clock {
public:
    // Keeps references, so both objects must outlive the clock; Cenario declares them before it.
    RelogioDoCenario(platform::TestClock& base, const FakeServiceManager& servicos)
        : m_base(base), m_servicos(servicos) {}
    QDateTime now() const override { return m_base.now(); }
    qint64 steadyMs() const override { return m_base.steadyMs(); }
    // On the window's thread a pause of kIntervaloEsperaMs is one poll of a wait, and any other
    // pause marks a new step. A 500 ms status pause, for example, stores the present request count
    // and re-arms the flag; the next poll then holds until the count changes, and later polls of
    // the same wait pass straight through. Pauses on the worker's thread go directly to the test
    // clock, as holding those would block the very request being waited for.
    void sleep(int ms) override {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            if (ms == servico::kIntervaloEsperaMs && m_aguardarPedido) {
                // Cleared before the loop, so just one poll per wait is held, even when the limit
                // runs out.
                m_aguardarPedido = false;
                // A real-time limit, since the test clock does not move while this loop runs. If
                // it expires the flow simply goes on and its own wait decides the outcome.
                QDeadlineTimer limite(5000);
                while (m_servicos.pedidos() == m_pedidosAntes && !limite.hasExpired()) {
                    QThread::msleep(1);
                }
            } else if (ms != servico::kIntervaloEsperaMs) {
                m_aguardarPedido = true;
                // The count is taken before the request is made; a request that arrives before the
                // first poll therefore already differs from it, and that poll does not wait.
                m_pedidosAntes = m_servicos.pedidos();
            }
            anotar(ms);
        }
        m_base.sleep(ms);
    }

    // While this is null nothing is noted. A test sets it after show, which keeps the start-up out
    // of anotado.
    const TfrmTolvMonitor* janela = nullptr;
    QStringList anotado;

private:
    void anotar(int ms);

    platform::TestClock& m_base;
    const FakeServiceManager& m_servicos;
    // Starts armed, so a first poll with no other pause before it is also held, measured against a
    // count of 0.
    bool m_aguardarPedido = true;
    int m_pedidosAntes = 0;
};

// Turns a pause into one line of the expected display: bar value, a space and the status text, as
// in "40 Verificando Serviço...". A pause of any other length leaves no line.
void RelogioDoCenario::anotar(int ms) {
    if (janela == nullptr) {
        return;
    }
    if (ms == 500) {
        anotado << QString::number(janela->pgbStatus->value()) + QLatin1Char(' ') +
                       janela->textoStatus();
    } else if (ms == 1000) {
        anotado << QStringLiteral("espera 1 s");
    }
}

// Everything a window needs, in a root folder of its own, with the clock fixed on 5 January 2018
// and a service manager whose state the test chooses.
struct Cenario {
    // The order of these members matters: each is built after the ones it refers to and destroyed
    // before them, with the root folder going last.
    testsupport::TestRoot raiz;
    platform::TestClock relogio;
    FakeServiceManager servicos;
    RelogioDoCenario relogioDoCenario{relogio, servicos};
    // Placed before utils, monitor and janela so that they are built with the scenario's clock
    // already in use.
    platform::ScopedClock usarRelogio{relogioDoCenario};
    testsupport::RecordingPresenter apresentador;
    TdmUtils utils;
    TdmMonitor monitor{utils};
    RecordingLauncher lancador;
    TfrmTolvMonitor janela{monitor, utils};

    // Writes the settings but does not show the window, which leaves the test room to choose the
    // service state or damage the settings file first. The default text has none of the upload
    // keys, so the boxes come up checked.
    explicit Cenario(const QByteArray& configuracao = "[GERAL]\r\nULTATU=02/01/2018\r\n") {
        raiz.write(QStringLiteral("TolvarenaMon.ini"), configuracao);
        raiz.configureUnreachableDatabase();
        utils.setPresenter(&apresentador);
        janela.setLauncher(&lancador);
    }
    // Detaches the presenter before the members go, so nothing is reported to it during their
    // destruction.
    ~Cenario() { utils.setPresenter(nullptr); }

    // The raw bytes, for tests that must notice a line being rewritten even when its value stays
    // the same.
    QByteArray configuracao() const { return raiz.read(QStringLiteral("TolvarenaMon.ini")); }
    // Reads one value of the GERAL section from the file itself, not from what the window or the
    // monitor holds in memory.
    QString geral(const QString& chave) const {
        return platform::ini::readValue(platform::monitorSettingsPath(), QStringLiteral("GERAL"),
                                        chave);
    }
};

// The status texts in the order the window showed them. exibirStatus lets events through after
// each text, so a timer that fires at every pass of the event loop sees every one.
class TextosDeStatus {
public:
    // An interval of 0 makes the timer fire whenever the event loop has nothing else to do. The
    // timer is a member, so the lambda's use of this ends together with the object.
    explicit TextosDeStatus(const TfrmTolvMonitor& janela) : m_janela(janela) {
        m_relogio.setInterval(0);
        QObject::connect(&m_relogio, &QTimer::timeout, [this] { anotar(); });
        m_relogio.start();
    }
    QStringList textos() {
        // Takes one more note, since the last text may have been set after the final pass of the
        // event loop.
        anotar();
        return m_textos;
    }

private:
    void anotar() {
        const QString texto = m_janela.textoStatus();
        // Repeated ticks over an unchanged text add nothing, but a text that returns after another
        // one is noted again.
        if (m_textos.isEmpty() || m_textos.last() != texto) {
            m_textos << texto;
        }
    }

    const TfrmTolvMonitor& m_janela;
    QTimer m_relogio;
    QStringList m_textos;
};

// `esperados` appear in `textos` in this order, maybe with others between them.
bool emOrdem(const QStringList& textos, const QStringList& esperados) {
    // The index i counts the expected texts found so far. With A, B, C shown and A, C expected, it
    // goes to 1 at A, stays at B and reaches 2 at C: true. With C, A expected, C is found last and
    // A no longer, so i ends at 1: false. An empty expectation is met by any list.
    qsizetype i = 0;
    for (const QString& texto : textos) {
        if (i < esperados.size() && texto == esperados[i]) {
            ++i;
        }
    }
    return i == esperados.size();
}

// The activity-log lines of the service flows (the start-up's own lines left out), in order.
QStringList linhasDosFluxos() {
    QStringList linhas = testsupport::logLines();
    linhas.removeIf([](const QString& l) { return l.contains(QStringLiteral("|Configuracoes|")); });
    return linhas;
}

// A file where the backup folder should be: no activity-log line can be written.
void logInacessivel() {
    // The folder must go first, as a file cannot take the name of an existing folder. Taking away
    // write permission would not do, because root may write regardless.
    QDir(platform::backupDir()).removeRecursively();
    QFile bloqueio(platform::backupDir());
    // A failure here returns from this helper alone; the calling test runs on but is already
    // marked as failed.
    QVERIFY(bloqueio.open(QIODevice::WriteOnly));
}

} // namespace

// Each test function builds its own Cenario, so rows share no settings, log, clock or service
// state.
class TstFTolvMonitor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The states are the service manager's numbers: 0 not installed, 1 stopped, 2 start pending, 4
    // running. Installing is offered at 0 alone, and uninstalling and processing at the others.
    // Start pending counts as not running, so there Ativar is enabled and Parar is not.
    void serviceButtonsFollowTheServiceState_data() {
        QTest::addColumn<int>("estado");
        QTest::addColumn<bool>("instalar");
        QTest::addColumn<bool>("desinstalar");
        QTest::addColumn<bool>("processar");
        QTest::addColumn<bool>("ativar");
        QTest::addColumn<bool>("parar");
        QTest::newRow("not installed") << 0 << true << false << false << false << false;
        QTest::newRow("installed and running") << 4 << false << true << true << false << true;
        QTest::newRow("installed and stopped") << 1 << false << true << true << true << false;
        QTest::newRow("installed, start pending") << 2 << false << true << true << true << false;
    }
    void serviceButtonsFollowTheServiceState() {
        QFETCH(int, estado);
        QFETCH(bool, instalar);
        QFETCH(bool, desinstalar);
        QFETCH(bool, processar);
        QFETCH(bool, ativar);
        QFETCH(bool, parar);
        Cenario c;
        // Set before show, which reads the state and sets the buttons from it.
        c.servicos.definir(kServicoMonitor, estado);

        c.janela.show();

        QCOMPARE(c.janela.btnInstalar->isEnabled(), instalar);
        QCOMPARE(c.janela.btnDesinstalar->isEnabled(), desinstalar);
        QCOMPARE(c.janela.btnProcessar->isEnabled(), processar);
        QCOMPARE(c.janela.btnAtivar->isEnabled(), ativar);
        QCOMPARE(c.janela.btnParar->isEnabled(), parar);
        // These four do not depend on the service, so they must be enabled in each of the states,
        // also when nothing is installed.
        for (QAbstractButton* semprePronto :
             {static_cast<QAbstractButton*>(c.janela.btnEnviaFTP),
              static_cast<QAbstractButton*>(c.janela.btnConfiguracoes),
              static_cast<QAbstractButton*>(c.janela.btnChamarService),
              static_cast<QAbstractButton*>(c.janela.btnAbriLog)}) {
            QVERIFY2(semprePronto->isEnabled(), qPrintable(semprePronto->objectName()));
        }
    }

    void showingTheWindowSetsTheCaptionAndTheBackupFolder_data() {
        QTest::addColumn<bool>("raizExiste");
        QTest::newRow("backup folder missing is created") << true;
        QTest::newRow("root folder missing: nothing is created") << false;
    }
    void showingTheWindowSetsTheCaptionAndTheBackupFolder() {
        QFETCH(bool, raizExiste);
        Cenario c;
        // Removed so that a folder found after the show was made by the show and not by the
        // scenario's set-up.
        QDir(c.raiz.path(QStringLiteral("backup"))).removeRecursively();
        if (!raizExiste) {
            // Points the root at a folder that does not exist, which also takes the settings file
            // written by the scenario out of reach.
            qputenv("TOLVARENA_ROOT", c.raiz.path(QStringLiteral("ausente")).toLocal8Bit());
        }

        c.janela.show();

        QCOMPARE(c.janela.windowTitle(),
                 QStringLiteral("Monitor do Tolvarena - versão: ") + QStringLiteral(TOLV_VERSAO));
        QCOMPARE(QFileInfo(platform::backupDir()).isDir(), raizExiste);
        // Creating the backup folder must not create a missing root along with it.
        QCOMPARE(QFileInfo::exists(platform::rootDir()), raizExiste);
        // Without the root the upload boxes cannot be written back: that error is shown and the
        // window stays up.
        QCOMPARE(c.apresentador.mensagens.size(), raizExiste ? 0 : 1);
        QVERIFY(c.janela.isVisible());
    }

    void uploadBoxesMirrorTheSettingsFile_data() {
        QTest::addColumn<QByteArray>("antes");
        QTest::addColumn<QString>("caixa");
        QTest::addColumn<bool>("marcada");
        QTest::addColumn<QByteArray>("depois");
        // The keys not under test hold " = 0 " so that any write to them would show: a write
        // puts the line back as KEY=value.
        const QByteArray outros = "ULTATU=02/01/2018\r\nSOBEEU = 0 \r\nSOBEVG = 0 \r\n";
        QTest::newRow("SOBEBD absent is checked and written as 1")
            << QByteArray("[GERAL]\r\n" + outros + "SOBELS = 0 \r\n") << "chkBD" << true
            << QByteArray("[GERAL]\r\n" + outros + "SOBELS = 0 \r\nSOBEBD=1\r\n");
        QTest::newRow("SOBEVG 0 is unchecked and nothing is written")
            << QByteArray("[GERAL]\r\nSOBEBD = 0 \r\n" + outros + "SOBELS = 0 \r\n") << "chkVG"
            << false << QByteArray("[GERAL]\r\nSOBEBD = 0 \r\n" + outros + "SOBELS = 0 \r\n");
        QTest::newRow("SOBELS with any other text is checked and written as 1")
            << QByteArray("[GERAL]\r\nSOBEBD = 0 \r\n" + outros + "SOBELS=nao\r\n") << "chkLS"
            << true << QByteArray("[GERAL]\r\nSOBEBD = 0 \r\n" + outros + "SOBELS=1\r\n");
    }
    // Compares the whole file, not just the key, so an unwanted write shows. In the last row
    // SOBELS=nao is not 0: the box comes up checked and the line becomes SOBELS=1 in its old
    // place, while "SOBEBD = 0 " keeps its spaces. In the first row the absent SOBEBD is added at
    // the end of the section.
    void uploadBoxesMirrorTheSettingsFile() {
        QFETCH(QByteArray, antes);
        QFETCH(QString, caixa);
        QFETCH(bool, marcada);
        QFETCH(QByteArray, depois);
        Cenario c(antes);

        c.janela.show();

        auto* box = c.janela.findChild<QCheckBox*>(caixa);
        QVERIFY(box != nullptr);
        QCOMPARE(box->isChecked(), marcada);
        QCOMPARE(c.configuracao(), depois);
    }

    void clickingABoxWritesItsKey_data() {
        QTest::addColumn<QString>("caixa");
        QTest::addColumn<QString>("chave");
        QTest::newRow("Banco de Dados") << "chkBD"
                                        << "SOBEBD";
        QTest::newRow("Estatistica de Uso") << "chkEU"
                                            << "SOBEEU";
        QTest::newRow("Visao Geral") << "chkVG"
                                     << "SOBEVG";
        QTest::newRow("Log do Sistema") << "chkLS"
                                        << "SOBELS";
    }
    // The default settings lack the four keys, so the box starts checked: the first click unchecks
    // it and writes 0, the second checks it again and writes 1.
    void clickingABoxWritesItsKey() {
        QFETCH(QString, caixa);
        QFETCH(QString, chave);
        Cenario c;
        c.janela.show();
        auto* box = c.janela.findChild<QCheckBox*>(caixa);
        QVERIFY(box != nullptr && box->isChecked());

        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(c.geral(chave), QStringLiteral("0"));
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(c.geral(chave), QStringLiteral("1"));
    }

    void aFailedBoxWriteIsShownAndTheBoxKeepsItsState() {
        Cenario c;
        c.janela.show();
        // The box has to start checked, so that the unchecked state after the click shows that the
        // user's change stays although it could not be saved.
        QVERIFY(c.janela.chkEU->isChecked());
        // A folder where the settings file should be: the write cannot replace it.
        QFile::remove(platform::monitorSettingsPath());
        QVERIFY(QDir().mkdir(platform::monitorSettingsPath()));

        QTest::mouseClick(c.janela.chkEU, Qt::LeftButton);

        QVERIFY(!c.janela.chkEU->isChecked());
        QCOMPARE(c.apresentador.mensagens.size(), 1);
        // The message must name the file, or the user could not tell what failed to be written.
        QVERIFY2(c.apresentador.mensagens.first().texto.contains(platform::monitorSettingsPath()),
                 qPrintable(c.apresentador.mensagens.first().texto));
    }

    // The values are chosen so that parsing would show: "5/1/18 9:05" would gain zeros or a longer
    // year if it were read as a date and written again. A null guardado means that the key is left
    // out of the file.
    void stampsAreShownAsStored_data() {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<QString>("guardado");
        QTest::newRow("ULTBKP date and time") << "ULTBKP"
                                              << "lblDataBackupRealizado"
                                              << "14/12/2026 09:05:33";
        QTest::newRow("ULTPAR not reformatted") << "ULTPAR"
                                                << "lblDataParada"
                                                << "5/1/18 9:05";
        QTest::newRow("ULTINS markup stays text") << "ULTINS"
                                                  << "lblDataInstalacao"
                                                  << "<b>01/02/2020</b>";
        QTest::newRow("ULTENV absent is empty") << "ULTENV"
                                                << "lblDataEnvioTotal" << QString();
        QTest::newRow("ULTATU date only") << "ULTATU"
                                          << "lblDataUltAtu"
                                          << "02/01/2018";
    }
    void stampsAreShownAsStored() {
        QFETCH(QString, chave);
        QFETCH(QString, rotulo);
        QFETCH(QString, guardado);
        QByteArray ini = "[GERAL]\r\n";
        // The row that tests ULTATU writes the key itself below; adding the default as well would
        // put it in the file twice.
        if (chave != QLatin1String("ULTATU")) {
            ini += "ULTATU=02/01/2018\r\n";
        }
        // isNull and not isEmpty: a null text leaves the key out, whereas an empty one would write
        // "KEY=" with nothing after it.
        if (!guardado.isNull()) {
            ini += (chave + QLatin1Char('=') + guardado + QStringLiteral("\r\n")).toUtf8();
        }
        Cenario c(ini);

        c.janela.show();

        auto* label = c.janela.findChild<QLabel*>(rotulo);
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), guardado.isNull() ? QString() : guardado);
        // text() returns the stored string in either format, so the format is checked on its own.
        // With QLabel's automatic detection the ULTINS value would be drawn as bold text without
        // its tags.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void statusDisplayShowsTextAndPauses_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mostrado");
        QTest::newRow("empty text keeps the old one") << QString() << "Verificando Serviço...";
        QTest::newRow("new text replaces it") << "Parando Serviço..."
                                              << "Parando Serviço...";
    }
    // The first call gives the display a known text and value, and its pause is then cleared from
    // the record. The second call must move the bar to 60 and pause once for 500 ms even when its
    // text is empty; only the text is kept from before.
    void statusDisplayShowsTextAndPauses() {
        QFETCH(QString, texto);
        QFETCH(QString, mostrado);
        Cenario c;
        c.janela.show();
        c.janela.exibirStatus(40, QStringLiteral("Verificando Serviço..."));
        c.relogio.clearSleeps();

        c.janela.exibirStatus(60, texto);

        QCOMPARE(c.janela.textoStatus(), mostrado);
        QCOMPARE(c.janela.pgbStatus->value(), 60);
        QCOMPARE(c.relogio.sleeps(), QList<int>{500});
    }

    void openLogOpensTodaysFileOrSaysItIsMissing() {
        Cenario c;
        c.janela.show();
        // Start-up has written today's lines; the next day has none yet.
        c.relogio.set(QDateTime(QDate(2018, 1, 6), QTime(8, 0, 0)));
        // A known text and bar value, to show below what the click changes and what it leaves
        // alone.
        c.janela.exibirStatus(40, QStringLiteral("Verificando Serviço..."));
        c.relogio.clearSleeps();

        QTest::mouseClick(c.janela.btnAbriLog, Qt::LeftButton);

        QCOMPARE(c.janela.textoStatus(), QStringLiteral("Log não encontrado."));
        // Reporting a missing log changes the text alone: the bar stays at 40 and there is no
        // pause, unlike a call of exibirStatus.
        QCOMPARE(c.janela.pgbStatus->value(), 40);
        QVERIFY(c.relogio.sleeps().isEmpty());
        QVERIFY(c.lancador.arquivosAbertos.isEmpty());

        // Writing one line creates the file of 6 January, the scenario's day now, so the second
        // click has something to open.
        c.monitor.logSistemaMonitor(c.monitor.gHandle, QStringLiteral("Tarefas"),
                                    QStringLiteral("Teste"), QStringLiteral("Realizado"), {});
        // Removes the "Log não encontrado." of the first click. A successful opening writes no
        // text of its own, so this one must still be there at the end.
        c.janela.exibirStatus(40, QStringLiteral("Verificando Serviço..."));
        QTest::mouseClick(c.janela.btnAbriLog, Qt::LeftButton);

        QCOMPARE(c.lancador.arquivosAbertos,
                 QStringList{logsistema::nomeArquivo(c.monitor.gHandle, QDate(2018, 1, 6))});
        QCOMPARE(c.janela.textoStatus(), QStringLiteral("Verificando Serviço..."));
    }

    // A terminal or opener the launcher would not start (not found, or in a place others may
    // change): the status bar says why instead of nothing happening.
    void aProgramNotStartedSaysWhy_data() {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QString>("texto");
        QTest::newRow("Abrir Services.msc")
            << "btnChamarService" << QStringLiteral("Terminal não aberto: motivo do teste");
        QTest::newRow("Abrir Log")
            << "btnAbriLog" << QStringLiteral("Log não aberto: motivo do teste");
    }
    void aProgramNotStartedSaysWhy() {
        QFETCH(QString, botao);
        QFETCH(QString, texto);
        Cenario c;
        c.janela.show();
        // Today's log exists: the start-up wrote its lines.
        c.monitor.logSistemaMonitor(c.monitor.gHandle, QStringLiteral("Tarefas"),
                                    QStringLiteral("Teste"), QStringLiteral("Realizado"), {});
        // Makes the launcher refuse with this reason, which the window must append to its own
        // words, as in "Terminal não aberto: motivo do teste".
        c.lancador.recusa = QStringLiteral("motivo do teste");

        QTest::mouseClick(c.janela.findChild<QAbstractButton*>(botao), Qt::LeftButton);

        QCOMPARE(c.janela.textoStatus(), texto);
    }

    // The window runs as root: the companion is started only from a place nobody else may
    // change, otherwise the flow ends at once and its log line says why.
    void theCompanionRunsOnlyFromATrustedPlace_data() {
        QTest::addColumn<unsigned>("modoPasta");
        QTest::addColumn<bool>("executa");
        // The two rows differ just in the folder's mode: 0755 lets its owner alone change it, 0777
        // lets anyone replace the program inside.
        QTest::newRow("folder only root may write: started") << 0755u << true;
        QTest::newRow("folder others may write: not started") << 0777u << false;
    }
    void theCompanionRunsOnlyFromATrustedPlace() {
        QFETCH(unsigned, modoPasta);
        QFETCH(bool, executa);
        // /tmp itself lets others write: build below a private folder.
        QTemporaryDir privada(QDir::homePath() + QStringLiteral("/.tolv-test-XXXXXX"));
        QVERIFY(privada.isValid());
        const QString pasta = privada.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkdir(pasta));
        // chmod sets the mode exactly, whereas the mode of a folder just created depends on the
        // process's umask.
        QCOMPARE(::chmod(QFile::encodeName(pasta).constData(), modoPasta), 0);
        const QString companheiro = pasta + QStringLiteral("/TolvarenaSVC");
        QFile script(companheiro);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n: > \"$(dirname \"$0\")/rodou\"\n");
        // Closing writes the buffered text out and lets go of the file; Linux does not execute a
        // file that is still open for writing.
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner));
        const QString rodou = pasta + QStringLiteral("/rodou");
        Cenario c;
        // Takes the recording launcher away again, because this test needs the window to start a
        // real program or really refuse to.
        c.janela.setLauncher(nullptr);
        c.janela.setCaminhoTolvarenaSVC(companheiro);
        c.janela.show();

        QTest::mouseClick(c.janela.btnInstalar, Qt::LeftButton);

        if (executa) {
            // The script runs as a process of its own, so its file may appear after the click
            // returns. The flow's own result is not judged in this row, as the script never
            // registers the service.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(rodou), 10000);
            return;
        }
        QCOMPARE(c.janela.textoStatus(),
                 QStringLiteral("Não foi possível executar o TolvarenaSVC."));
        const QStringList linhas = testsupport::logLines();
        const QString erro =
            QStringLiteral("0|Instalacao|Instalacao do Servico|Erro|Erro ao tentar Instalar o "
                           "Servico: ") +
            companheiro;
        // Looks for one line that both starts with the error and the program's path and gives the
        // reason, "outros usuarios"; two separate lines would not do.
        const auto linha = std::find_if(linhas.cbegin(), linhas.cend(), [&erro](const QString& l) {
            return l.startsWith(erro) && l.contains(QStringLiteral("outros usuarios"));
        });
        QVERIFY2(linha != linhas.cend(), qPrintable(linhas.join(QLatin1Char('\n'))));
        // Besides the log line, the absence of the file shows that the program was not started
        // before the refusal.
        QVERIFY(!QFile::exists(rodou));
    }

    // Each row starts a flow from the state its button needs and gives the state in which the
    // service remains stuck. The install begins with no service and ends at 1, registered but
    // stopped, so a failed start does not undo the registration.
    void aWaitThatRunsOutEndsTheFlowWithAClearText_data() {
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("linha");
        QTest::addColumn<int>("estadoFinal");
        QTest::newRow("Instalar: registered but never starts")
            << 0 << "btnInstalar"
            << "Tempo esgotado: o Serviço não iniciou."
            << "Instalacao|Instalacao do Servico|Erro|Erro ao tentar Instalar o Servico: o "
               "servico nao iniciou em 30 segundos|"
            << 1;
        QTest::newRow("Ativar: never starts") << 1 << "btnAtivar"
                                              << "Tempo esgotado: o Serviço não iniciou."
                                              << "Ligar|Ligar o Servico|Erro|" << 1;
        QTest::newRow("Parar: never stops") << 4 << "btnParar"
                                            << "Tempo esgotado: o Serviço não parou."
                                            << "Desligar|Desligar o Servico|Erro|" << 4;
        QTest::newRow("Desinstalar: never stops")
            << 4 << "btnDesinstalar"
            << "Não foi possível parar o Serviço."
            << "Desinstalacao|Desinstalacao do Servico|Erro|Erro ao tentar Desinstalar o "
               "Servico: o servico nao parou|"
            << 4;
        QTest::newRow("Desinstalar: stopped but never removed")
            << 1 << "btnDesinstalar"
            << "Tempo esgotado: o Serviço não foi desinstalado."
            << "Desinstalacao|Desinstalacao do Servico|Erro|Erro ao tentar Desinstalar o "
               "Servico: o servico nao foi removido em 30 segundos|"
            << 1;
    }
    void aWaitThatRunsOutEndsTheFlowWithAClearText() {
        QFETCH(int, estado);
        QFETCH(QString, botao);
        QFETCH(QString, texto);
        QFETCH(QString, linha);
        QFETCH(int, estadoFinal);
        Cenario c;
        c.servicos.definir(kServicoMonitor, estado);
        // Start and stop requests are still taken but no longer change the state, so each wait
        // runs to its end. The 30 seconds pass on the test clock, not in real time.
        c.servicos.ignorarPedidos(true);
        // The companion registers the service but never removes it.
        c.lancador.aoIniciar = [&c](const QStringList& argumentos) {
            if (argumentos.value(0) == QLatin1String("/install")) {
                c.servicos.install(kServicoMonitor, {}, {});
            }
        };
        c.janela.show();
        auto* clicado = c.janela.findChild<QPushButton*>(botao);
        QVERIFY(clicado != nullptr && clicado->isEnabled());

        QTest::mouseClick(clicado, Qt::LeftButton);

        QCOMPARE(c.janela.textoStatus(), texto);
        // The bar goes back to 0 after a failure too, while the text stays to say what went wrong.
        QCOMPARE(c.janela.pgbStatus->value(), 0);
        QFile log(logsistema::nomeArquivo(c.monitor.gHandle, c.relogio.today()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString linhas = QString::fromUtf8(log.readAll());
        // The leading line break ties the text to the start of a log line, with 0 as the handle.
        // It can be required because the start-up has already written lines above it.
        QVERIFY2(linhas.contains(QStringLiteral("\n0|") + linha), qPrintable(linhas));
        QCOMPARE(c.servicos.estado(kServicoMonitor), estadoFinal);
        // The buttons must follow the state the service is really in, not the one the flow was
        // trying to reach.
        QCOMPARE(c.janela.btnAtivar->isEnabled(), estadoFinal == 1);
        QCOMPARE(c.janela.btnParar->isEnabled(), estadoFinal == 4);
        // The busy cursor has to have been shown and taken back, although the flow ended in an
        // error.
        QVERIFY(c.apresentador.cursores.contains(ui::Cursor::Ocupado));
        QCOMPARE(c.apresentador.cursores.last(), ui::Cursor::Padrao);
    }

    // Each flow's whole display, step by step, and what it leaves behind, from every state the
    // service can be in when it is clicked (the disabled buttons run as the settings dialog
    // runs them, by calling the flow).
    void eachFlowShowsItsStepsInOrder_data() {
        QTest::addColumn<QString>("fluxo");
        QTest::addColumn<int>("estado");
        QTest::addColumn<bool>("ficaPendente");
        QTest::addColumn<QStringList>("passos");
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QStringList>("carimbos");
        QTest::addColumn<int>("estadoFinal");
        // Builds the usual end of a flow: the closing text at 100 and the same text again once the
        // bar is back at 0. For "Serviço Instalado!" that gives "100 Serviço Instalado!" and "0
        // Serviço Instalado!".
        const auto fim = [](const QString& t) {
            return QStringList{QStringLiteral("100 ") + t, QStringLiteral("0 ") + t};
        };
        // A successful start leaves both of these lines, in the install flow as well as in Ativar.
        const QString ligar = QStringLiteral("0|Ligar|Ligar o Servico|Realizado|");
        const QString iniciar = QStringLiteral("0|Iniciar|Iniciar o Servico|Realizado|");

        // The fake companion registers the service as soon as it is launched, so the wait for the
        // registration takes a single 1 s pause. The service is then started, which is why the row
        // ends in state 4 with a start stamp as well as an install stamp.
        QTest::newRow("Instalar on a clean machine")
            << "Instalar" << 0 << false
            << QStringList{"10 Preparando Instalação...", "30 Preparando Instalação...",
                           "40 Verificando Serviço...",   "espera 1 s",
                           "70 Instalando Serviço..",     "80 Ligando Serviço...",
                           "90 Finalizando Instalação..."} +
                   fim("Serviço Instalado!")
            << QStringList{ligar, iniciar, "0|Instalacao|Instalacao do Servico|Realizado|"}
            << QStringList{"ULTATI", "ULTINS"} << 4;
        // Nothing is started, logged or stamped when the service is already there; the text is
        // shown twice with the bar at 0.
        QTest::newRow("Instalar when installed")
            << "Instalar" << 4 << false
            << QStringList{"0 Serviço do Tolvarena já Instalado!",
                           "0 Serviço do Tolvarena já Instalado!"}
            << QStringList{} << QStringList{} << 4;
        QTest::newRow("Desinstalar a running service")
            << "Desinstalar" << 4 << false
            << QStringList{"20 Preparando Desinstalação...",
                           "40 Verificando Serviço...",
                           "espera 1 s",
                           "60 Parando Serviço...",
                           "80 Desinstalando Serviço...",
                           "espera 1 s",
                           "90 Finalizando Desinstalação..."} +
                   fim("Serviço do Tolvarena desinstalado com Sucesso!")
            << QStringList{"0|Parar|Parar o Servico|Realizado|",
                           "0|Desinstalacao|Desinstalacao do Servico|Realizado|"}
            << QStringList{"ULTDES"} << 0;
        // The bar is not reset a second time.
        QTest::newRow("Desinstalar when not installed")
            << "Desinstalar" << 0 << false << QStringList{"0 Serviço não Instalado!"}
            << QStringList{} << QStringList{} << 0;
        QTest::newRow("Ativar a stopped service")
            << "Ativar" << 1 << false
            << QStringList{"20 Preparando Ativação...", "40 Verificando Serviço Instalado...",
                           "70 Inicializando Serviço..."} +
                   fim("Serviço Iniciado com Sucesso!")
            << QStringList{ligar, iniciar} << QStringList{"ULTATI"} << 4;
        // The service never leaves start pending, so the request counts as done and is stamped,
        // while the wait for the running state is logged as an error. The closing text says
        // "Serviço Parado!" for state 2 as well.
        QTest::newRow("Ativar, still start pending at the check")
            << "Ativar" << 1 << true
            << QStringList{"20 Preparando Ativação...", "40 Verificando Serviço Instalado...",
                           "70 Inicializando Serviço..."} +
                   fim("Serviço Parado!")
            << QStringList{ligar,
                           "0|Iniciar|Iniciar o Servico|Erro|Tempo esgotado aguardando o servico "
                           "ficar em execucao (30 s)"}
            << QStringList{"ULTATI"} << 2;
        // Ativar does not stop early when there is no service: it goes through its steps, logs
        // both errors and leaves no stamp.
        QTest::newRow("Ativar when not installed")
            << "Ativar" << 0 << false
            << QStringList{"20 Preparando Ativação...", "40 Verificando Serviço Instalado...",
                           "70 Inicializando Serviço..."} +
                   fim("Serviço não Instalado!")
            << QStringList{"0|Ligar|Ligar o Servico|Erro|Servico MonTolvarenaSVC nao instalado "
                           "ou sem estado",
                           "0|Iniciar|Iniciar o Servico|Erro|Servico MonTolvarenaSVC nao "
                           "instalado"}
            << QStringList{} << 0;
        QTest::newRow("Parar a running service")
            << "Parar" << 4 << false
            << QStringList{"30 Preparando para Parar...", "60 Parando Serviço..."} +
                   fim("Serviço Parado com Sucesso.")
            << QStringList{"0|Desligar|Desligar o Servico|Realizado|",
                           "0|Parar|Parar o Servico|Realizado|"}
            << QStringList{"ULTPAR"} << 1;
        QTest::newRow("Parar a stopped service: no stop, but the stamp")
            << "Parar" << 1 << false
            << QStringList{"30 Preparando para Parar...", "60 Parando Serviço..."} +
                   fim("Serviço Parado com Sucesso.")
            << QStringList{} << QStringList{"ULTPAR"} << 1;
        QTest::newRow("Parar when not installed")
            << "Parar" << 0 << false
            << QStringList{"30 Preparando para Parar...", "60 Parando Serviço..."} +
                   fim("Serviço não Instalado.")
            << QStringList{} << QStringList{} << 0;
    }
    // Compares the whole recorded display, then the log lines, the stamps, the final state and the
    // buttons. The flows are called as methods because some rows use a state in which the button
    // is disabled, where a click would do nothing.
    void eachFlowShowsItsStepsInOrder() {
        QFETCH(QString, fluxo);
        QFETCH(int, estado);
        QFETCH(bool, ficaPendente);
        QFETCH(QStringList, passos);
        QFETCH(QStringList, linhas);
        QFETCH(QStringList, carimbos);
        QFETCH(int, estadoFinal);
        Cenario c;
        c.servicos.definir(kServicoMonitor, estado);
        if (ficaPendente) {
            // Scripts what the service reports after the request: state 2, start pending, instead
            // of running.
            c.servicos.roteiroDoPedido({platform::ServiceStatus{2, 0, 100}});
        }
        c.lancador.aoIniciar = [&c](const QStringList& argumentos) {
            if (argumentos.value(0) == QLatin1String("/install")) {
                // Registers the service at once, in place of the companion program; the other
                // argument the flows pass, /uninstall, removes it.
                c.servicos.install(kServicoMonitor, {}, {});
            } else {
                c.servicos.uninstall(kServicoMonitor);
            }
        };
        c.janela.show();
        // Set after show, so the list starts with the flow's own first step.
        c.relogioDoCenario.janela = &c.janela;
        const QMap<QString, std::function<void()>> fluxos{
            {QStringLiteral("Instalar"), [&c] { c.janela.btnInstalarClick(); }},
            {QStringLiteral("Desinstalar"), [&c] { c.janela.btnDesinstalarClick(); }},
            {QStringLiteral("Ativar"), [&c] { c.janela.btnAtivarClick(); }},
            {QStringLiteral("Parar"), [&c] { c.janela.btnPararClick(); }}};

        // The row's name picks the flow. A name not in the map would give an empty function, and
        // calling that throws.
        fluxos.value(fluxo)();
        // The worker writes its log line on its own thread, perhaps after the flow has returned;
        // reading the log sooner could miss it.
        servico::aguardarTrabalhadores(c.monitor);

        QCOMPARE(c.relogioDoCenario.anotado, passos);
        QStringList escritas = linhasDosFluxos();
        // The window and the worker both write lines and their order is not fixed, so both lists
        // are sorted before they are compared.
        escritas.sort();
        linhas.sort();
        QCOMPARE(escritas, linhas);
        QStringList gravados;
        // Listed alphabetically, the order the rows use too: an install gives ULTATI and then
        // ULTINS. A stamp counts as written when its value is not empty.
        for (const char* chave : {"ULTATI", "ULTDES", "ULTINS", "ULTPAR"}) {
            if (!c.geral(QString::fromLatin1(chave)).isEmpty()) {
                gravados << QString::fromLatin1(chave);
            }
        }
        QCOMPARE(gravados, carimbos);
        QCOMPARE(c.servicos.estado(kServicoMonitor), estadoFinal);
        QCOMPARE(c.janela.btnInstalar->isEnabled(), estadoFinal == 0);
        QCOMPARE(c.janela.btnParar->isEnabled(), estadoFinal == 4);
        // Failures of a flow appear in the status text and the log, not as a message box.
        QVERIFY(c.apresentador.mensagens.isEmpty());
    }

    // A settings file that cannot be written on the first show: the show still sets every box
    // and the buttons, and the error is shown once, after.
    void aSettingsFileThatCannotBeWrittenStillFinishesTheShow() {
        Cenario c;
        // Stopped is the state in which Ativar is enabled and Instalar is not, so the checks below
        // can tell that the buttons were really set.
        c.servicos.definir(kServicoMonitor, 1);
        QFile::remove(platform::monitorSettingsPath());
        QVERIFY(QDir().mkdir(platform::monitorSettingsPath()));

        c.janela.show();

        for (const QCheckBox* caixa :
             {c.janela.chkBD, c.janela.chkEU, c.janela.chkVG, c.janela.chkLS}) {
            QVERIFY2(caixa->isChecked(), qPrintable(caixa->objectName()));
        }
        QVERIFY(!c.janela.btnInstalar->isEnabled());
        QVERIFY(c.janela.btnAtivar->isEnabled());
        QVERIFY(!c.janela.btnParar->isEnabled());
        // All four keys are missing from the settings and would have to be written, yet the user
        // gets a single message.
        QCOMPARE(c.apresentador.mensagens.size(), 1);
        QVERIFY2(c.apresentador.mensagens[0].texto.contains(platform::monitorSettingsPath()),
                 qPrintable(c.apresentador.mensagens[0].texto));
    }

    // The only record of a step is missing: the technician must learn it, but only once the
    // flow has finished its work, the buttons and the status bar included.
    void aLogThatCannotBeWrittenIsShownAfterTheFlowEnds_data() {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("estadoFinal");
        // The expected text depends on where the log write fails. Ativar and Parar still reach
        // their closing text, whereas the last two rows keep the text of the step they had
        // reached, although the service did change state.
        QTest::newRow("Ativar") << "btnAtivar" << 1 << "Serviço Iniciado com Sucesso!" << 4;
        QTest::newRow("Parar") << "btnParar" << 4 << "Serviço Parado com Sucesso." << 1;
        // The success line itself cannot be written: the flows take their error path.
        QTest::newRow("Instalar") << "btnInstalar" << 0 << "Ligando Serviço..." << 4;
        QTest::newRow("Desinstalar")
            << "btnDesinstalar" << 4 << "Finalizando Desinstalação..." << 0;
    }
    void aLogThatCannotBeWrittenIsShownAfterTheFlowEnds() {
        QFETCH(QString, botao);
        QFETCH(int, estado);
        QFETCH(QString, texto);
        QFETCH(int, estadoFinal);
        Cenario c;
        c.servicos.definir(kServicoMonitor, estado);
        c.lancador.aoIniciar = [&c](const QStringList& argumentos) {
            if (argumentos.value(0) == QLatin1String("/install")) {
                c.servicos.install(kServicoMonitor, {}, {});
            } else {
                c.servicos.uninstall(kServicoMonitor);
            }
        };
        c.janela.show();
        // Done after show, which creates the backup folder and writes the start-up's lines;
        // earlier, the message would come from the start-up and not from the flow.
        logInacessivel();
        auto* clicado = c.janela.findChild<QPushButton*>(botao);
        QVERIFY(clicado != nullptr && clicado->isEnabled());

        QTest::mouseClick(clicado, Qt::LeftButton);

        QCOMPARE(c.janela.textoStatus(), texto);
        // The flow's clean-up must run in spite of the error: bar at 0, buttons set from the new
        // state, normal cursor.
        QCOMPARE(c.janela.pgbStatus->value(), 0);
        QCOMPARE(c.servicos.estado(kServicoMonitor), estadoFinal);
        QCOMPARE(c.janela.btnInstalar->isEnabled(), estadoFinal == 0);
        QCOMPARE(c.janela.btnParar->isEnabled(), estadoFinal == 4);
        QCOMPARE(c.apresentador.cursores.last(), ui::Cursor::Padrao);
        // A flow tries to write more than one line, but the failure is shown once.
        QCOMPARE(c.apresentador.mensagens.size(), 1);
        QVERIFY2(c.apresentador.mensagens[0].texto.contains(platform::backupDir()),
                 qPrintable(c.apresentador.mensagens[0].texto));
    }

    void aClickDuringAFlowIsIgnored_data() {
        QTest::addColumn<QString>("segundo");
        QTest::newRow("Desinstalar") << "btnDesinstalar";
        QTest::newRow("Configurações") << "btnConfiguracoes";
    }
    void aClickDuringAFlowIsIgnored() {
        QFETCH(QString, segundo);
        Cenario c;
        // In the stopped state both Ativar and Desinstalar are enabled, so a second click that
        // does nothing was ignored by the window and not by a disabled button.
        c.servicos.definir(kServicoMonitor, 1);
        c.janela.show();
        auto* botao = c.janela.findChild<QAbstractButton*>(segundo);
        QVERIFY(botao != nullptr && botao->isEnabled());
        // A settings dialog opened by mistake would be saved and reinstall the service.
        Usuario usuario;
        usuario.quando<TfrmMonitorConfiguracao>(
            [](TfrmMonitorConfiguracao* d) { d->btnGravar->click(); });
        // Runs at the first event processing inside the Ativar flow.
        QTimer::singleShot(0, botao, [botao] { QTest::mouseClick(botao, Qt::LeftButton); });

        // Returns when the Ativar flow has ended; the queued second click is delivered while it is
        // still running.
        QTest::mouseClick(c.janela.btnAtivar, Qt::LeftButton);

        // An uninstall let through would have launched the companion, and a settings dialog would
        // have counted as an act of usuario. Both must be absent, and the first flow must still
        // end as if undisturbed.
        QVERIFY(c.lancador.programas.isEmpty());
        QCOMPARE(usuario.atos(), 0);
        QCOMPARE(c.servicos.estado(kServicoMonitor), 4);
        QCOMPARE(c.janela.textoStatus(), QStringLiteral("Serviço Iniciado com Sucesso!"));
        QVERIFY(c.apresentador.cursores.contains(ui::Cursor::Ocupado));
        QCOMPARE(c.apresentador.cursores.last(), ui::Cursor::Padrao);
    }

    // executados holds the first argument of each program started, in exact order. textos names
    // just the texts that matter, and others may appear between them.
    void savedSettingsReinstallTheService_data() {
        QTest::addColumn<int>("estado");
        QTest::addColumn<QStringList>("executados");
        QTest::addColumn<QStringList>("textos");
        QTest::newRow("service absent: nothing to uninstall, then the install")
            << 0 << QStringList{"/install"}
            << QStringList{"Serviço não Instalado!", "Preparando Instalação...",
                           "Serviço Instalado!"};
        QTest::newRow("service running: uninstall, then install")
            << 4 << QStringList{"/uninstall", "/install"}
            << QStringList{"Preparando Desinstalação...",
                           "Serviço do Tolvarena desinstalado com Sucesso!",
                           "Preparando Instalação...", "Serviço Instalado!"};
    }
    void savedSettingsReinstallTheService() {
        QFETCH(int, estado);
        QFETCH(QStringList, executados);
        QFETCH(QStringList, textos);
        Cenario c;
        c.servicos.definir(kServicoMonitor, estado);
        // The companion registers and removes the service as it is told.
        c.lancador.aoIniciar = [&c](const QStringList& argumentos) {
            if (argumentos.value(0) == QLatin1String("/install")) {
                c.servicos.install(kServicoMonitor, {}, {});
            } else {
                c.servicos.uninstall(kServicoMonitor);
            }
        };
        c.janela.show();
        // Created after show, so it follows the texts from the dialog and the two flows rather
        // than those of the start-up.
        TextosDeStatus status(c.janela);
        bool referenciaDuranteODialogo = false;
        Usuario usuario;
        // Runs while the click below is still waiting for the dialog to close, so the local
        // variables it captures by reference are alive.
        usuario.quando<TfrmMonitorConfiguracao>([&](TfrmMonitorConfiguracao* d) {
            // The global pointer must refer to the open dialog here and be null again once the
            // click has returned.
            referenciaDuranteODialogo = frmMonitorConfiguracao == d;
            d->edtPorta->setText(QStringLiteral("2525"));
            QTest::mouseClick(d->btnGravar, Qt::LeftButton);
        });

        QTest::mouseClick(c.janela.btnConfiguracoes, Qt::LeftButton);

        QCOMPARE(usuario.atos(), 1);
        QVERIFY(referenciaDuranteODialogo);
        QVERIFY(frmMonitorConfiguracao == nullptr);
        // Reads the port back from the file, which shows that the dialog saved before the service
        // was reinstalled.
        QCOMPARE(platform::ini::readValue(platform::monitorSettingsPath(), QStringLiteral("EMAIL"),
                                          QStringLiteral("PORTA")),
                 QStringLiteral("2525"));
        QStringList primeiros;
        for (const RecordingLauncher::Programa& p : c.lancador.programas) {
            // Both the removal and the installation must go through the companion at the path the
            // window itself reports.
            QCOMPARE(p.programa, c.janela.caminhoTolvarenaSVC());
            primeiros << p.argumentos.value(0);
        }
        QCOMPARE(primeiros, executados);
        QVERIFY2(emOrdem(status.textos(), textos), qPrintable(status.textos().join(" | ")));
        // The service ends up running in both rows, also when there was none before the settings
        // were saved.
        QCOMPARE(c.servicos.estado(kServicoMonitor), 4);
        QCOMPARE(c.janela.pgbStatus->value(), 0);
        QVERIFY(!c.janela.btnInstalar->isEnabled());
    }

    void leavingTheSettingsLeavesTheServiceAlone() {
        Cenario c;
        c.servicos.definir(kServicoMonitor, 4);
        c.janela.show();
        // A text that no flow shows; finding it unchanged at the end proves that no flow touched
        // the status bar.
        c.janela.exibirStatus(0, QStringLiteral("Pronto"));
        // Kept as raw bytes, so the comparison at the end would catch a file saved again with the
        // same values.
        const QByteArray configuracao = c.configuracao();
        Usuario usuario;
        usuario.quando<TfrmMonitorConfiguracao>([](TfrmMonitorConfiguracao* d) {
            // An edit is made before leaving, so the unchanged file shows that Sair discards it
            // rather than that there was nothing to save.
            d->edtPorta->setText(QStringLiteral("2525"));
            QTest::mouseClick(d->btnSair, Qt::LeftButton);
        });

        QTest::mouseClick(c.janela.btnConfiguracoes, Qt::LeftButton);

        QCOMPARE(usuario.atos(), 1);
        QVERIFY(frmMonitorConfiguracao == nullptr);
        QVERIFY(c.lancador.programas.isEmpty());
        QCOMPARE(c.servicos.estado(kServicoMonitor), 4);
        QCOMPARE(c.configuracao(), configuracao);
        QCOMPARE(c.janela.textoStatus(), QStringLiteral("Pronto"));
    }
};

// The window, its labels and its dialogs are widgets and need a full application object with an
// event loop.
QTEST_MAIN(TstFTolvMonitor)
#include "tst_fTolvMonitor.moc"
