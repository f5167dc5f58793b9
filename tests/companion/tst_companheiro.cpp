/*
 * Runs the built TolvarenaSVC program as a separate process and checks it from outside, through
 * its exit code, output, files, signals and the /proc entries of the service. Commands that end by
 * themselves go through executar; the /run tests hold a QProcess of their own, wait for a sign
 * that the program is up, and then send it a signal. The install and update tests share one
 * service name in the folder m_svdir, so each needs the service to be absent when it starts and
 * removes it again. initTestCase sets m_svdir before the tests use it.
 */
#include "platform/RunitServiceManager.h"
#include "platform/ServiceManager.h"
#include "settings/uMonitor.h"
#include "support/Runit.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// TOLV_BIN_DIR has to be a string literal supplied by the build, because it is joined to the file
// name at compile time.
const QString kPrograma = QStringLiteral(TOLV_BIN_DIR "/TolvarenaSVC");

// codigo stays at -1 when the program did not start, crashed or ran out of time. Checks such as
// codigo > 0 therefore reject those cases too, and do not mistake them for a refusal by the
// program.
struct Saida {
    int codigo = -1;
    QByteArray saida, erro;
};

// Waits up to 60 seconds for the program to end. Whatever it wrote is collected even when it did
// not end normally, with standard output and standard error kept apart so that a test can demand
// silence on either.
Saida executar(const QStringList& argumentos,
               const QProcessEnvironment& ambiente = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(ambiente);
    p.start(kPrograma, argumentos);
    Saida s;
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit) {
        s.codigo = p.exitCode();
    }
    s.saida = p.readAllStandardOutput();
    s.erro = p.readAllStandardError();
    return s;
}

// A file that cannot be opened reads as empty, so callers can poll for one that does not exist
// yet. Trimming drops the final newline, which lets process ids be compared as plain text.
QByteArray lerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// The environment a running process was started with.
QStringList ambienteDe(const QByteArray& pid) {
    QFile f(QStringLiteral("/proc/") + QString::fromLatin1(pid) + QStringLiteral("/environ"));
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    // The kernel ends each variable with a NUL, so the split leaves an empty last part, which is
    // removed.
    QStringList variaveis = QString::fromLocal8Bit(f.readAll()).split(QChar(0));
    variaveis.removeAll(QString());
    return variaveis;
}

} // namespace

// The companion program as the monitor uses it: /install and /uninstall against the real
// runsvdir, and /run as the service.
class TstCompanheiro : public QObject {
    Q_OBJECT

    QString m_svdir;

private Q_SLOTS:
    // When initTestCase fails, QtTest skips the tests, so a missing variable or program is
    // reported once, by name.
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(testsupport::runitVariables());
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        m_svdir = testsupport::serviceDir();
        QVERIFY2(QFileInfo(kPrograma).isExecutable(), qPrintable(kPrograma));
    }

    void installStartStopUninstall() {
        // A failed QVERIFY returns from the test at once. The guard is declared before the other
        // objects so that it is destroyed on those paths as well, and a failure halfway does not
        // leave the service for the next test.
        testsupport::RemoveService removerAoFinal(m_svdir, kServicoMonitor);
        TdmUtils utils;
        TdmMonitor monitor(utils);
        QVERIFY2(!monitor.servicoExiste(kServicoMonitor), "a test left MonTolvarenaSVC installed");

        // Installed from an installation in a folder of its own, which the supervisor, starting
        // the service with its own environment, knows nothing of.
        QTemporaryDir raizTemporaria;
        // The blanks and single quotes in the name test the quoting: the path has to come through
        // the service's shell script unchanged to match the environment checked below.
        const QString raiz = raizTemporaria.filePath(QStringLiteral("raiz da 'instalacao'"));
        QVERIFY(QDir().mkpath(raiz));
        QProcessEnvironment doInstalador = QProcessEnvironment::systemEnvironment();
        doInstalador.insert(QStringLiteral("TOLVARENA_ROOT"), raiz);
        doInstalador.insert(QStringLiteral("TZ"), QStringLiteral("America/Sao_Paulo"));
        const Saida instalar =
            executar({QStringLiteral("/install"), QStringLiteral("/silent")}, doInstalador);
        QCOMPARE(instalar.codigo, 0);
        QCOMPARE(instalar.saida, QByteArray());
        QCOMPARE(instalar.erro, QByteArray());
        QVERIFY(monitor.servicoExiste(kServicoMonitor));
        QVERIFY(monitor.servicoParado(kServicoMonitor));

        // This call is made without doInstalador. The later check for raiz in the service's
        // environment thus also shows that the refused install left the first definition as it
        // was.
        const Saida deNovo = executar({QStringLiteral("/install"), QStringLiteral("/silent")});
        QVERIFY(deNovo.codigo > 0);
        QVERIFY(!deNovo.erro.isEmpty());
        QVERIFY(monitor.servicoParado(kServicoMonitor));

        platform::ServiceManager& gerenciador = platform::serviceManager();
        QVERIFY(gerenciador.start(kServicoMonitor));
        QVERIFY(testsupport::waitFor([&] { return monitor.servicoRodando(kServicoMonitor); }));
        const QString pasta = m_svdir + QLatin1Char('/') + kServicoMonitor;
        const QByteArray pid = lerArquivo(pasta + QStringLiteral("/supervise/pid"));
        QVERIFY(!pid.isEmpty());
        // The ready file is read once, without waiting, so servicoRodando may turn true only after
        // the program has written it. Matching runsv's pid file shows that the running process
        // wrote it, and not an earlier one.
        QCOMPARE(lerArquivo(pasta + QStringLiteral("/ready")), pid);
        const QStringList ambiente = ambienteDe(pid);
        QVERIFY2(ambiente.contains(QStringLiteral("TOLVARENA_ROOT=") + raiz),
                 qPrintable(ambiente.join(QLatin1Char('|'))));
        QVERIFY(ambiente.contains(QStringLiteral("TZ=America/Sao_Paulo")));

        QVERIFY(gerenciador.stop(kServicoMonitor));
        QVERIFY(testsupport::waitFor([&] { return monitor.servicoParado(kServicoMonitor); }));
        QVERIFY(!QFileInfo::exists(pasta + QStringLiteral("/ready")));

        // Uninstalling a running service stops it first.
        QVERIFY(gerenciador.start(kServicoMonitor));
        QVERIFY(testsupport::waitFor([&] { return monitor.servicoRodando(kServicoMonitor); }));
        // The process id is noted before the uninstall because the service folder is gone
        // afterwards. It is needed to check in /proc that the process really ended.
        const QByteArray rodando = lerArquivo(pasta + QStringLiteral("/supervise/pid"));
        const Saida desinstalar =
            executar({QStringLiteral("/uninstall"), QStringLiteral("/silent")});
        QCOMPARE(desinstalar.codigo, 0);
        QCOMPARE(desinstalar.saida, QByteArray());
        QVERIFY(!monitor.servicoExiste(kServicoMonitor));
        QCOMPARE(monitor.estadoServico(kServicoMonitor), 0);
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(rodando)));
        // runsvdir passes over names that begin with a dot, so a folder left under such a name
        // would not show as a service. QDir::Hidden is needed for the listing to include it.
        QCOMPARE(
            QDir(m_svdir).entryList({QStringLiteral(".") + kServicoMonitor + QStringLiteral("*")},
                                    QDir::AllEntries | QDir::Hidden),
            QStringList());

        const Saida semServico =
            executar({QStringLiteral("/uninstall"), QStringLiteral("/silent")});
        QVERIFY(semServico.codigo > 0);
        QVERIFY(semServico.erro.contains("nao esta instalado"));
    }

    // The package's upgrade runs /update: an installed service's definition written by an older
    // version gets this version's form (umask 077, scripts for root alone), keeps the environment
    // it was installed with whatever the caller's, and keeps its state.
    void updateBringsAnOldDefinitionToTheNewForm() {
        testsupport::RemoveService removerAoFinal(m_svdir, kServicoMonitor);
        TdmUtils utils;
        TdmMonitor monitor(utils);
        QTemporaryDir raizTemporaria;
        const QString raiz = raizTemporaria.filePath(QStringLiteral("raiz 'antiga'"));
        QVERIFY(QDir().mkpath(raiz));

        // Nothing installed: nothing to do, and no error for the package's script.
        const Saida semServico = executar({QStringLiteral("/update"), QStringLiteral("/silent")});
        QCOMPARE(semServico.codigo, 0);
        QVERIFY(!monitor.servicoExiste(kServicoMonitor));

        QProcessEnvironment doInstalador = QProcessEnvironment::systemEnvironment();
        doInstalador.insert(QStringLiteral("TOLVARENA_ROOT"), raiz);
        QCOMPARE(
            executar({QStringLiteral("/install"), QStringLiteral("/silent")}, doInstalador).codigo,
            0);
        // The run script as the version before this one wrote it: no umask, open to all.
        const QString pasta = m_svdir + QLatin1Char('/') + kServicoMonitor;
        const QString run = pasta + QStringLiteral("/run");
        // The root is quoted with shellQuote because its name contains single quotes. The
        // program's path is put between plain ones, which holds as long as the build folder's path
        // has none.
        const QByteArray antigo =
            "#!/bin/sh\n"
            "# Runs the service in the foreground under runsv (written by TolvMonitor).\n"
            "# The program reports itself ready by writing its process id into "
            "$TOLV_READY_FILE.\n"
            "TOLVARENA_ROOT=" +
            platform::shellQuote(raiz).toUtf8() +
            "\nexport TOLVARENA_ROOT\n"
            "TOLV_READY_FILE=\"$PWD/ready\"\n"
            "export TOLV_READY_FILE\n"
            "exec '" +
            QFile::encodeName(kPrograma) + "' '/run'\n";
        {
            // The inner block closes the file, so the old script is fully on disk before its
            // permissions are changed and /update reads it.
            QFile f(run);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(antigo), antigo.size());
        }
        // Each hex digit is one set of rwx bits, in the order owner, current user, group, others.
        // 0x7755 is thus mode 0755, readable and executable by everyone, which the update has to
        // narrow.
        QVERIFY(QFile::setPermissions(run, QFileDevice::Permissions(0x7755)));
        QVERIFY(monitor.servicoParado(kServicoMonitor));

        // The caller's root is made different from the installed one on purpose. If /update took
        // it over, the environment check after the start would find raizTemporaria's path in place
        // of raiz.
        QProcessEnvironment outro = QProcessEnvironment::systemEnvironment();
        outro.insert(QStringLiteral("TOLVARENA_ROOT"), raizTemporaria.path());
        const Saida atualizar =
            executar({QStringLiteral("/update"), QStringLiteral("/silent")}, outro);
        QCOMPARE(atualizar.codigo, 0);
        QCOMPARE(atualizar.erro, QByteArray());

        QFile novo(run);
        QVERIFY(novo.open(QIODevice::ReadOnly));
        const QByteArray escrito = novo.readAll();
        QVERIFY2(escrito.contains("\numask 077\n"), escrito.constData());
        // The comparison is exact, so any bit for group or others fails it. The User flags
        // describe whoever runs the test and appear beside the Owner ones, as that user has full
        // access to the file.
        QCOMPARE(QFileInfo(run).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                   QFileDevice::WriteUser | QFileDevice::ExeUser);
        QVERIFY(monitor.servicoParado(kServicoMonitor));

        // Started, it runs on the installation it was installed for, creating files for root alone.
        QVERIFY(platform::serviceManager().start(kServicoMonitor));
        QVERIFY(testsupport::waitFor([&] { return monitor.servicoRodando(kServicoMonitor); }));
        const QByteArray pid = lerArquivo(pasta + QStringLiteral("/supervise/pid"));
        QVERIFY(ambienteDe(pid).contains(QStringLiteral("TOLVARENA_ROOT=") + raiz));
        QFile status(QStringLiteral("/proc/") + QString::fromLatin1(pid) +
                     QStringLiteral("/status"));
        // The umask set by the run script survives exec, so it can be read from the program
        // itself. This has to happen while the service runs, since its /proc entry disappears with
        // the process.
        QVERIFY(status.open(QIODevice::ReadOnly));
        QVERIFY(status.readAll().contains("\nUmask:\t0077\n"));

        QCOMPARE(executar({QStringLiteral("/uninstall"), QStringLiteral("/silent")}).codigo, 0);
    }

    void runEndsCleanlyWhenTold_data() {
        QTest::addColumn<int>("sinal");
        QTest::newRow("SIGTERM (runit, systemd)") << int(SIGTERM);
        QTest::newRow("SIGINT (terminal)") << int(SIGINT);
    }
    void runEndsCleanlyWhenTold() {
        QFETCH(int, sinal);
        QTemporaryDir pasta;
        const QString pronto = pasta.filePath(QStringLiteral("ready"));
        QProcess servico;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("TOLV_READY_FILE"), pronto);
        ambiente.insert(QStringLiteral("TOLVARENA_ROOT"), pasta.path());
        servico.setProcessEnvironment(ambiente);
        servico.start(kPrograma, {QStringLiteral("/run")});
        QVERIFY(servico.waitForStarted());
        const QByteArray pid = QByteArray::number(servico.processId());
        // The signal may be sent only after the program reports ready. One that arrived before it
        // handles signals would end it by the default action, and QProcess would report CrashExit
        // instead of NormalExit.
        QVERIFY(testsupport::waitFor([&] { return lerArquivo(pronto) == pid; }));

        QCOMPARE(::kill(static_cast<pid_t>(servico.processId()), sinal), 0);
        QVERIFY(servico.waitForFinished(20000));
        QCOMPARE(servico.exitStatus(), QProcess::NormalExit);
        QCOMPARE(servico.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(pronto));
    }

    // At its start, as the window does, the service says in the activity log that the root
    // folder's group may write it (and so replace the settings files it reads as root).
    void runWarnsOfARootFolderItsGroupMayWrite() {
        QTemporaryDir pasta;
        // QTemporaryDir creates a folder for its owner alone, so the group's bits are added here,
        // giving mode 0770.
        QVERIFY(QFile::setPermissions(pasta.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                          QFileDevice::WriteGroup | QFileDevice::ExeGroup));
        QProcess servico;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("TOLVARENA_ROOT"), pasta.path());
        servico.setProcessEnvironment(ambiente);
        servico.start(kPrograma, {QStringLiteral("/run")});
        QVERIFY(servico.waitForStarted());
        // Returns the warning from "|Seguranca|" to the end of its line, without what stands
        // before it, or an empty string while no log has it. If it is the last line, lerArquivo
        // has trimmed the newline: indexOf gives -1, the length becomes negative, and mid returns
        // the rest of the text.
        const auto aviso = [&pasta] {
            const QDir backup(pasta.filePath(QStringLiteral("backup")));
            for (const QString& log : backup.entryList({QStringLiteral("Log*.txt")})) {
                const QString texto = QString::fromUtf8(lerArquivo(backup.filePath(log)));
                const qsizetype inicio = texto.indexOf(QStringLiteral("|Seguranca|Pasta raiz|"));
                if (inicio >= 0) {
                    return texto.mid(inicio, texto.indexOf(QLatin1Char('\n'), inicio) - inicio);
                }
            }
            return QString();
        };
        // The result is kept and checked later, so that the service is ended first even when the
        // warning did not come. Its error output is then complete for the failure message.
        const bool avisou = testsupport::waitFor([&] { return !aviso().isEmpty(); });
        ::kill(static_cast<pid_t>(servico.processId()), SIGTERM);
        QVERIFY(servico.waitForFinished(20000));
        QVERIFY2(avisou, servico.readAllStandardError().constData());
        QVERIFY2(aviso().startsWith(QStringLiteral("|Seguranca|Pasta raiz|Aviso|o grupo ")) &&
                     aviso().contains(QStringLiteral("arquivos de configuracao")),
                 qPrintable(aviso()));
    }

    // Plays systemd's part: the test owns a datagram socket, names it in NOTIFY_SOCKET and reads
    // the messages the service sends there. The socket is bound before the program starts, as
    // there would otherwise be nowhere to send the first message.
    void runReportsReadyToSystemd() {
        QTemporaryDir pasta;
        const QByteArray caminho = QFile::encodeName(pasta.filePath(QStringLiteral("notify")));
        const int soquete = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        QVERIFY(soquete >= 0);
        sockaddr_un endereco{};
        endereco.sun_family = AF_UNIX;
        // The strict comparison leaves room for the closing NUL, which is already there because
        // endereco starts zeroed.
        QVERIFY(static_cast<size_t>(caminho.size()) < sizeof(endereco.sun_path));
        std::memcpy(endereco.sun_path, caminho.constData(), caminho.size());
        QCOMPARE(::bind(soquete, reinterpret_cast<const sockaddr*>(&endereco), sizeof(endereco)),
                 0);
        // Each recv takes one datagram, so two messages cannot run together. MSG_DONTWAIT leaves
        // the waiting to waitFor and its time limit; if nothing comes, the result is empty and the
        // comparison at the end fails.
        const auto receber = [soquete] {
            QByteArray mensagem;
            testsupport::waitFor([&] {
                char buffer[256];
                const ssize_t n = ::recv(soquete, buffer, sizeof(buffer), MSG_DONTWAIT);
                if (n > 0) {
                    mensagem = QByteArray(buffer, n);
                }
                return n > 0;
            });
            return mensagem;
        };

        QProcess servico;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromLocal8Bit(caminho));
        ambiente.remove(QStringLiteral("TOLV_READY_FILE"));
        ambiente.insert(QStringLiteral("TOLVARENA_ROOT"), pasta.path());
        servico.setProcessEnvironment(ambiente);
        servico.start(kPrograma, {QStringLiteral("/run")});
        QVERIFY(servico.waitForStarted());
        const QByteArray pronto = receber();
        QCOMPARE(::kill(static_cast<pid_t>(servico.processId()), SIGTERM), 0);
        QVERIFY(servico.waitForFinished(20000));
        // The datagram sent before the process ended is still queued in the test's own socket, so
        // it can be read after waitForFinished.
        const QByteArray parando = receber();
        ::close(soquete);

        QCOMPARE(pronto, QByteArray("READY=1"));
        QCOMPARE(parando, QByteArray("STOPPING=1"));
        QCOMPARE(servico.exitCode(), 0);
    }

    // An empty motivo means that the error output must begin directly with the usage text.
    // /install, /uninstall and /silent are each accepted in other tests, so the last two rows are
    // refused for how the switches are combined.
    void unknownCommandLineIsRefused_data() {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("none") << QStringList() << QString();
        QTest::newRow("unknown switch")
            << QStringList{"/bogus"}
            << QStringLiteral("TolvarenaSVC: argumento não aceito: \"/bogus\"\n");
        QTest::newRow("install and uninstall")
            << QStringList{"/install", "/uninstall"} << QString();
        QTest::newRow("silent alone") << QStringList{"/silent"} << QString();
    }
    void unknownCommandLineIsRefused() {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, motivo);
        const Saida s = executar(argumentos);
        QCOMPARE(s.codigo, 2);
        // The text is decoded as UTF-8 because the reason for /bogus contains an accented letter.
        // startsWith also makes sure that nothing is printed before the reason or the usage.
        QVERIFY2(QString::fromUtf8(s.erro).startsWith(motivo + "Uso: TolvarenaSVC"),
                 s.erro.constData());
    }
};

QTEST_GUILESS_MAIN(TstCompanheiro)
#include "tst_companheiro.moc"
