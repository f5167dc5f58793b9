/*
 * Checks that programs run as root do not let their caller choose the code they load. Two tests
 * start the built programs as child processes through executar and judge how they ended and what
 * they wrote to standard error; two others call platform::restringirAmbiente in the test process
 * and read the environment back. The command-line test also relies on a marker file in the
 * temporary folder, which init removes before each row. The suite must itself run as root, and
 * initTestCase fails at once otherwise.
 */
#include "platform/Entrada.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {

const QString kBin = QStringLiteral(TOLV_BIN_DIR "/");

// The defaults describe a run that did not end: CrashExit and -1 match no expected outcome, so a
// timed-out child fails the callers' comparisons without a separate flag.
struct Execucao {
    QProcess::ExitStatus fim = QProcess::CrashExit;
    int codigo = -1;
    QString erro;
};

// Blocks until the program ends, at most 30 seconds, and takes the three results from the finished
// process. On a time-out it returns early with just erro filled in.
Execucao executar(const QString& programa, const QStringList& argumentos,
                  const QProcessEnvironment& ambiente) {
    QProcess processo;
    processo.setProcessEnvironment(ambiente);
    // With the null device as input, a program that reads from it gets end of file at once instead
    // of hanging until the time-out.
    processo.setStandardInputFile(QProcess::nullDevice());
    processo.start(programa, argumentos);
    Execucao execucao;
    // False also when the program could not be started at all; kill then does nothing, and
    // errorString tells the two cases apart.
    if (!processo.waitForFinished(30000)) {
        processo.kill();
        // Waits for the killed child to be gone, since destroying a QProcess that is still running
        // is an error Qt warns about.
        processo.waitForFinished();
        execucao.erro = QStringLiteral("did not end: ") + processo.errorString();
        return execucao;
    }
    execucao.fim = processo.exitStatus();
    execucao.codigo = processo.exitCode();
    execucao.erro = QString::fromLocal8Bit(processo.readAllStandardError());
    return execucao;
}

// Sets a variable of this process for one row and gives the old state back.
class VariavelDaLinha {
public:
    // The old state is read in the initialisers, before the body overwrites the variable. Presence
    // is kept apart from the value, because a variable set to an empty text and one not set both
    // give an empty array.
    VariavelDaLinha(const QByteArray& nome, const QByteArray& valor)
        : m_nome(nome), m_existia(qEnvironmentVariableIsSet(nome.constData())),
          m_antes(qgetenv(nome.constData())) {
        qputenv(m_nome.constData(), valor);
    }
    // Runs also when a failed QCOMPARE returns early from the test function, so one failing row
    // does not leave its value behind for the next.
    ~VariavelDaLinha() {
        if (m_existia) {
            qputenv(m_nome.constData(), m_antes);
        } else {
            qunsetenv(m_nome.constData());
        }
    }
    // A copy would restore the variable a second time, perhaps over a value set in between.
    VariavelDaLinha(const VariavelDaLinha&) = delete;
    VariavelDaLinha& operator=(const VariavelDaLinha&) = delete;

private:
    QByteArray m_nome;
    bool m_existia;
    QByteArray m_antes;
};

} // namespace

// The programs run as root: a caller's command line or environment must not make them load a
// library of the caller's. The test plugin (plugin_teste/) writes a marker when it is loaded.
class TstEntrada : public QObject {
    Q_OBJECT

    QTemporaryDir m_pasta;

    QString marcador() const { return m_pasta.filePath(QStringLiteral("marcador")); }
    // Builds the environment for child processes as a copy, so the test process keeps its own. The
    // offscreen platform lets the window programs start without a display.
    QProcessEnvironment ambiente() const {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("TOLV_MARCADOR_PLUGIN"), marcador());
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return ambiente;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_pasta.isValid());
        QVERIFY2(::geteuid() == 0, "the programs' guards act under root, as they are run");
    }

    // Without this, the marker the control row leaves behind would make the next program look as
    // if it had loaded the plugin.
    void init() { QFile::remove(marcador()); }

    void pluginFolderOnTheCommandLine_data() {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<bool>("recusa");
        // The control row proves that the plugin and these arguments work. If the plugin were
        // broken, the refusing rows would pass without having tested anything.
        QTest::newRow("control: a plain Qt program loads the plugin")
            << QStringLiteral(TOLV_PLATAFORMA_CONTROLE) << false;
        QTest::newRow("window program") << kBin + QStringLiteral("TolvMonitor") << true;
        QTest::newRow("companion service") << kBin + QStringLiteral("TolvarenaSVC") << true;
        QTest::newRow("developers' password tool") << kBin + QStringLiteral("TolvSenhaDev") << true;
        QTest::newRow("restore tool") << kBin + QStringLiteral("TolvRestaurar") << true;
    }
    void pluginFolderOnTheCommandLine() {
        QFETCH(QString, programa);
        QFETCH(bool, recusa);
        const Execucao execucao =
            executar(programa,
                     {QStringLiteral("-platformpluginpath"), QStringLiteral(TOLV_PLUGIN_TESTE_DIR),
                      QStringLiteral("-platform"), QStringLiteral("tolvteste;offscreen")},
                     ambiente());
        // For the control the marker alone decides; its exit code is not judged, and its error
        // output serves as the failure message.
        if (!recusa) {
            QFile marcado(marcador());
            QVERIFY2(marcado.open(QIODevice::ReadOnly), qPrintable(execucao.erro));
            QCOMPARE(marcado.readAll().trimmed(), QByteArray("0")); // it ran as root
            return;
        }
        QVERIFY2(!QFile::exists(marcador()), "the caller's plugin was loaded");
        QCOMPARE(execucao.fim, QProcess::NormalExit);
        // A refusal ends normally with code 2 and names the first of the four arguments passed, so
        // a crash does not count as a refusal.
        QCOMPARE(execucao.codigo, 2);
        QVERIFY2(
            execucao.erro.contains(QStringLiteral("argumento não aceito: \"-platformpluginpath\"")),
            qPrintable(execucao.erro));
    }

    // Each program restricts its environment itself, also when started without the launcher.
    void programsRestrictTheirEnvironment_data() {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QString>("variavel");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensagem");
        const QString pasta = QStringLiteral(TOLV_PLUGIN_TESTE_DIR);
        QTest::newRow("window program: plugin folder ignored")
            << QStringLiteral("TolvMonitor") << QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH")
            << pasta << 0 << QStringLiteral("ignora QT_QPA_PLATFORM_PLUGIN_PATH");
        QTest::newRow("companion: plugin folder ignored")
            << QStringLiteral("TolvarenaSVC") << QStringLiteral("QT_PLUGIN_PATH") << pasta << 0
            << QStringLiteral("ignora QT_PLUGIN_PATH");
        QTest::newRow("restore tool: plugin folder ignored")
            << QStringLiteral("TolvRestaurar") << QStringLiteral("QT_PLUGIN_PATH") << pasta << 0
            << QStringLiteral("ignora QT_PLUGIN_PATH");
        // Plugin folders are dropped with a notice and the program goes on (code 0), while a
        // platform value carrying options stops it (code 2).
        QTest::newRow("window program: platform with options refused")
            << QStringLiteral("TolvMonitor") << QStringLiteral("QT_QPA_PLATFORM")
            << QStringLiteral("offscreen:configfile=/tmp/x") << 2
            << QStringLiteral("não é o nome de uma plataforma");
    }
    void programsRestrictTheirEnvironment() {
        QFETCH(QString, programa);
        QFETCH(QString, variavel);
        QFETCH(QString, valor);
        QFETCH(int, codigo);
        QFETCH(QString, mensagem);
        QProcessEnvironment comVariavel = ambiente();
        comVariavel.insert(variavel, valor);
        // --version makes the program end by itself after its start-up checks, so both outcomes
        // can be read from the exit code.
        const Execucao execucao =
            executar(kBin + programa, {QStringLiteral("--version")}, comVariavel);
        QCOMPARE(execucao.fim, QProcess::NormalExit);
        QVERIFY2(execucao.codigo == codigo, qPrintable(execucao.erro));
        QVERIFY2(execucao.erro.contains(mensagem), qPrintable(execucao.erro));
    }

    void variablesNamingCodeAreClearedUnderRoot_data() {
        QTest::addColumn<QByteArray>("variavel");
        QTest::addColumn<bool>("removida");
        for (const char* nome :
             {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QML2_IMPORT_PATH", "QT_VULKAN_LIB",
              "GTK_MODULES", "GIO_EXTRA_MODULES", "LIBGL_DRIVERS_PATH"}) {
            QTest::newRow(nome) << QByteArray(nome) << true;
        }
        QTest::newRow("the installation's root stays") << QByteArray("TOLVARENA_ROOT") << false;
        QTest::newRow("the service folder stays") << QByteArray("TOLVMONITOR_SVDIR") << false;
    }
    void variablesNamingCodeAreClearedUnderRoot() {
        QFETCH(QByteArray, variavel);
        QFETCH(bool, removida);
        // Each row gives its variable the same existing folder, so the rows differ by name alone.
        const VariavelDaLinha linha(variavel, QFile::encodeName(m_pasta.path()));

        const auto removidas = platform::restringirAmbiente();

        const bool ficou = qEnvironmentVariableIsSet(variavel.constData());
        QVERIFY2(removidas, qPrintable(removidas.ok() ? QString() : removidas.error()));
        QCOMPARE(ficou, !removida);
        // The returned list must agree with the environment: a removed variable is named in it and
        // a kept one is not.
        QCOMPARE(removidas->contains(QString::fromLatin1(variavel)), removida);
    }

    // Qt looks a platform's name up in its installed folder; what follows ":" goes to the plugin.
    void platformChosenByNameOnly_data() {
        QTest::addColumn<QByteArray>("valor");
        QTest::addColumn<bool>("aceita");
        QTest::newRow("offscreen, as the tests use it") << QByteArray("offscreen") << true;
        QTest::newRow("a list to try in turn") << QByteArray("wayland;xcb") << true;
        QTest::newRow("options for the plugin") << QByteArray("offscreen:configfile=/x") << false;
        QTest::newRow("a path") << QByteArray("/tmp/plataforma") << false;
    }
    void platformChosenByNameOnly() {
        QFETCH(QByteArray, valor);
        QFETCH(bool, aceita);
        const VariavelDaLinha linha("QT_QPA_PLATFORM", valor);
        const auto resultado = platform::restringirAmbiente();
        const QByteArray depois = qgetenv("QT_QPA_PLATFORM");
        QCOMPARE(resultado.ok(), aceita);
        // A refused value is reported but left in place; the error quotes it, and stopping is up
        // to the caller.
        QCOMPARE(depois, valor);
        if (!aceita) {
            QVERIFY(resultado.error().contains(QString::fromUtf8(valor)));
        }
    }
};

// No GUI application is created, so the test process loads no platform plugin while its rows
// change QT_QPA_PLATFORM.
QTEST_GUILESS_MAIN(TstEntrada)
#include "tst_entrada.moc"
