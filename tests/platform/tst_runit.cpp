/*
 * Checks the runit service manager, mostly against a live supervisor: service folders appear in
 * the directory kept in m_svdir, runsv picks them up, and the manager's answers are compared with
 * runsv's own record or with files the services write. Other cases use temporary folders, where
 * they run the generated run script through /bin/sh or expect a refusal. Order matters in the
 * supervised cases: runsv acts in its own time, so a test first waits for the record or a marker
 * file to show the wanted phase and only then queries. Expected states are numbers: 1 stopped, 2
 * start pending, 3 stop pending, 4 running, 7 paused.
 */
#include "platform/Error.h"
#include "platform/RunitServiceManager.h"
#include "support/Runit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using testsupport::RunitRecord;
using testsupport::ServiceFiles;

namespace {

// What runsv's own record must show before the test sends its commands, and before it asks.
enum Fase {
    // Has no case of its own in mostra, so its default branch accepts whatever record is read
    // first.
    Qualquer,
    Rodando,
    // Looks the same as Rodando in the record; the separate value tells the test to wait also
    // until the script has its TERM handling in place.
    RodandoIgnorandoTerm,
    ParadoQuerendoParar,
    RodandoQuerendoParar,
    FinishQuerendoSubir,
    FinishQuerendoParar,
    Pausado,
};

// Takes the phase as int because the data tables store it in int columns. In the record, state 0
// is down, 1 is run and 2 is finish, while want holds the wish, 'u' or 'd'. A service told to stop
// that still runs is therefore state 1 with want 'd'.
bool mostra(const RunitRecord& r, int fase) {
    switch (fase) {
    case Rodando:
    case RodandoIgnorandoTerm:
        return r.state == 1 && r.pid != 0;
    case ParadoQuerendoParar:
        return r.state == 0 && r.want == 'd';
    case RodandoQuerendoParar:
        return r.state == 1 && r.want == 'd';
    case FinishQuerendoSubir:
        return r.state == 2 && r.want == 'u';
    case FinishQuerendoParar:
        return r.state == 2 && r.want == 'd';
    // A paused process is still in state 1, so only the flag tells it from a running one.
    case Pausado:
        return r.paused;
    default:
        return true;
    }
}

// The exec makes sleep take over the shell's process id, so the process runsv recorded is the one
// its signals reach, and no child is left behind when it dies.
const QByteArray kDorme = "#!/bin/sh\nexec sleep 1000\n";
// runsv never signals a finish script: this one ends when the test creates "liberar", or after
// 30 s: runsv may start it again once the row has removed its folder, where "liberar" can no
// longer appear, and it must not outlive the test.
const QByteArray kFinishAteLiberar =
    "#!/bin/sh\ni=0\nwhile [ ! -e liberar ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n";

// Finds leftovers of an install, rewrite or removal: entries beside the service folder named with
// a dot, the service name and whatever follows. QDir skips dot names without Hidden, and System
// adds broken links and special files, so the empty list the tests expect really means nothing
// remained.
QStringList entradasOcultas(const QString& dir, const QString& nome) {
    return QDir(dir).entryList({QStringLiteral(".") + nome + QStringLiteral("*")},
                               QDir::AllEntries | QDir::Hidden | QDir::System);
}

} // namespace

// Tests that build a manager without a path look for its services under m_svdir, so the manager's
// default directory and testsupport::serviceDir() must be the same one.
class TstRunit : public QObject {
    Q_OBJECT

    QString m_svdir;

private Q_SLOTS:
    // Qt Test runs no test function when this one fails, so a missing variable is reported once,
    // by name, instead of as a timeout in each supervised case.
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(testsupport::runitVariables());
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        m_svdir = testsupport::serviceDir();
    }

    // Each row reads as a timeline: create the files, wait for the phase "antes", send the bytes
    // of "comandos", wait for the phase "depois", then expect "estado" from the manager. Rows
    // without commands use Qualquer first, as they only wait for where runsv ends up by itself.
    void stateFollowsTheSupervisor_data() {
        QTest::addColumn<ServiceFiles>("arquivos");
        QTest::addColumn<int>("antes");
        QTest::addColumn<QByteArray>("comandos");
        QTest::addColumn<int>("depois");
        QTest::addColumn<int>("estado");

        // With a down file runsv supervises the folder but does not start run, so the record
        // settles at state 0 with want 'd'.
        QTest::newRow("down file: stopped")
            << ServiceFiles{{"run", kDorme}, {"down", {}}} << int(Qualquer) << QByteArray()
            << int(ParadoQuerendoParar) << 1;
        // Waits for the down state first, so that the "u" is what starts the service.
        QTest::newRow("down file, then up: running")
            << ServiceFiles{{"run", kDorme}, {"down", {}}} << int(ParadoQuerendoParar)
            << QByteArray("u") << int(Rodando) << 4;
        QTest::newRow("check passes: running")
            << ServiceFiles{{"run", kDorme}, {"check", "#!/bin/sh\nexit 0\n"}} << int(Qualquer)
            << QByteArray() << int(Rodando) << 4;
        // The record looks the same as in the row above; only the check's exit code turns state 4
        // into 2. This proves that the manager asks the check and does not stop at the record.
        QTest::newRow("check fails: start pending")
            << ServiceFiles{{"run", kDorme}, {"check", "#!/bin/sh\nexit 1\n"}} << int(Qualquer)
            << QByteArray() << int(Rodando) << 2;
        // The script outlives the TERM that "d" sends, which holds the record at state 1 with want
        // 'd' long enough to be queried.
        QTest::newRow("stopping, TERM ignored: stop pending")
            << ServiceFiles{{"run", testsupport::kRunIgnoringTerm}} << int(RodandoIgnorandoTerm)
            << QByteArray("d") << int(RodandoQuerendoParar) << 3;
        // run exits at once, and the finish script then keeps the record in state 2 until
        // released. Nobody asked for a stop, so want is still 'u' and the pending change is a
        // start.
        QTest::newRow("run ended, finish runs, wanted up: start pending")
            << ServiceFiles{{"run", "#!/bin/sh\nexit 1\n"}, {"finish", kFinishAteLiberar}}
            << int(Qualquer) << QByteArray() << int(FinishQuerendoSubir) << 2;
        // The same finish phase as above, but reached through "d": want is 'd', so the same state
        // 2 of the record must now give 3 instead of 2.
        QTest::newRow("stopped, finish runs: stop pending")
            << ServiceFiles{{"run", kDorme}, {"finish", kFinishAteLiberar}} << int(Rodando)
            << QByteArray("d") << int(FinishQuerendoParar) << 3;
        QTest::newRow("paused") << ServiceFiles{{"run", kDorme}} << int(Rodando) << QByteArray("p")
                                << int(Pausado) << 7;
    }
    // Drives one row through the supervisor and compares two queries in a row. The waits on
    // runsv's record come before the manager is asked, so a wrong state is the manager's answer
    // and not a change still under way.
    void stateFollowsTheSupervisor() {
        QFETCH(ServiceFiles, arquivos);
        QFETCH(int, antes);
        QFETCH(QByteArray, comandos);
        QFETCH(int, depois);
        QFETCH(int, estado);
        const QString nome = testsupport::uniqueServiceName(QStringLiteral("tst_runit"));
        testsupport::TestService servico(m_svdir, nome, arquivos);
        const QString pasta = servico.folder();
        // runsv creates its record and control pipe when it takes the folder over; before that
        // there is nothing to read or to send commands to.
        QVERIFY(testsupport::waitSupervised(pasta));
        QVERIFY(testsupport::waitRecord(
            pasta, [antes](const RunitRecord& r) { return mostra(r, antes); }));
        // The record shows a pid as soon as the process exists, which may be before the shell has
        // reached its trap line. A TERM sent in that gap would end the script, and the phase
        // RodandoQuerendoParar would be gone before it could be seen.
        if (antes == RodandoIgnorandoTerm) {
            QVERIFY(testsupport::waitArmed(pasta));
        }
        // Each byte is one runsv command: "u" up, "d" down, "p" pause. An empty array sends
        // nothing.
        for (const char c : comandos) {
            QVERIFY(testsupport::sendControl(pasta, c));
        }
        QVERIFY(testsupport::waitRecord(
            pasta, [depois](const RunitRecord& r) { return mostra(r, depois); }));

        platform::RunitServiceManager gerenciador;
        QVERIFY(gerenciador.exists(nome).value());
        // Two queries on the same manager are needed because progress shows only as a difference
        // between their checkpoints.
        const auto primeiro = gerenciador.query(nome);
        const auto segundo = gerenciador.query(nome);
        QVERIFY(primeiro && segundo);
        QCOMPARE(primeiro->state, estado);
        QCOMPARE(segundo->state, estado);
        // A pending change keeps showing progress; a settled state has nothing to wait for.
        if (platform::isPendingState(estado)) {
            // The second checkpoint must be strictly larger: a caller that watches a pending
            // service takes an unchanged one as a sign that it hangs.
            QVERIFY(segundo->checkPoint > primeiro->checkPoint);
            QCOMPARE(segundo->waitHintMs, platform::ServiceProgress::kPendingWaitHintMs);
        } else {
            QCOMPARE(segundo->checkPoint, 0u);
            QCOMPARE(segundo->waitHintMs, 0u);
        }

        // Whatever the row did, end it quickly: continue, want down, kill, let finish end.
        for (const char c : QByteArray("cdk")) {
            // Iterating a QByteArray leaves out the literal's closing zero byte, which would
            // otherwise go out as a command too. Want down comes before the kill, or runsv would
            // start run again; the kill is needed for the script that ignores TERM. Results are
            // not checked, as the row has already been decided.
            testsupport::sendControl(pasta, c);
        }
        // Opening for writing creates the file, and the temporary QFile closes it at once. The
        // finish loop looks for it about every 0.1 s.
        QFile(pasta + QStringLiteral("/liberar")).open(QIODevice::WriteOnly);
    }

    // A check script of someone else's runs as root only when nobody else may change it;
    // otherwise it is not run, and the state query says why instead of guessing.
    void aCheckOthersMayChangeIsNotRun() {
        const QString nome = testsupport::uniqueServiceName(QStringLiteral("tst_runit"));
        // The check leaves a file "rodou" in its working folder when it runs, which makes a run
        // visible afterwards.
        testsupport::TestService servico(
            m_svdir, nome, ServiceFiles{{"run", kDorme}, {"check", "#!/bin/sh\n: > rodou\n"}});
        const QString pasta = servico.folder();
        // Octal 0757 gives others the write bit (the 2 in the last 7), and that is the condition
        // to be refused. chmod sets the mode exactly, whatever umask the test runs under.
        QCOMPARE(::chmod(QFile::encodeName(pasta + QStringLiteral("/check")).constData(), 0757), 0);
        QVERIFY(testsupport::waitSupervised(pasta));
        // The service has to be up first, because the check is what decides between running and
        // start pending for a live process.
        QVERIFY(testsupport::waitRecord(pasta,
                                        [](const RunitRecord& r) { return mostra(r, Rodando); }));

        platform::RunitServiceManager gerenciador;
        const auto estado = gerenciador.query(nome);
        QVERIFY(!estado);
        // The message has to name the file and the reason, so that an administrator can find and
        // correct the mode.
        QVERIFY2(estado.error().contains(QStringLiteral("check")) &&
                     estado.error().contains(QStringLiteral("outros usuarios")),
                 qPrintable(estado.error()));
        QVERIFY(!QFile::exists(pasta + QStringLiteral("/rodou")));

        // "d" goes before "k": with want still up, runsv would start run again after the kill.
        for (const char c : QByteArray("dk")) {
            testsupport::sendControl(pasta, c);
        }
    }

    // The check this program installs is read without a shell: running only once the process
    // runsv started has written its own id into the ready file.
    void theInstalledCheckWantsTheRunningProcessReady_data() {
        // "pronto" is a piece of shell code placed at the head of the service program; it decides
        // what the ready file holds, if anything.
        QTest::addColumn<QByteArray>("pronto");
        QTest::addColumn<int>("estado");
        // $$ is the shell's process id, and the later exec keeps it, so the file holds the same id
        // as runsv's record.
        QTest::newRow("its own id: running") << QByteArray("echo $$ > \"$TOLV_READY_FILE\"\n") << 4;
        // Process 1 exists on any running system, so it is not enough that the id belongs to some
        // live process: it must be the one runsv started.
        QTest::newRow("another id (an earlier run's): start pending")
            << QByteArray("echo 1 > \"$TOLV_READY_FILE\"\n") << 2;
        QTest::newRow("nothing written: start pending") << QByteArray() << 2;
    }
    void theInstalledCheckWantsTheRunningProcessReady() {
        QFETCH(QByteArray, pronto);
        QFETCH(int, estado);
        QTemporaryDir base;
        const QString programa = base.filePath(QStringLiteral("servico"));
        QFile script(programa);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The marker "ready.visto" is touched after the ready file is written. Once it exists, the
        // query can no longer come too early, which matters for the rows that expect 2: they would
        // also pass while the script had not got that far.
        script.write("#!/bin/sh\n" + pronto +
                     "touch \"$TOLV_READY_FILE.visto\"\nexec sleep 1000\n");
        script.close();
        // The program has to be executable before start, or runsv's run script could not launch
        // it.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString nome = testsupport::uniqueServiceName(QStringLiteral("tst_runit"));
        platform::RunitServiceManager gerenciador;
        QVERIFY(gerenciador.install(nome, programa, {}));
        testsupport::RemoveService removerAoFinal(m_svdir, nome);

        QVERIFY(gerenciador.start(nome));
        const QString pasta = m_svdir + QLatin1Char('/') + nome;
        // TOLV_READY_FILE points to "ready" in the service folder, so the script's marker appears
        // there as "ready.visto".
        QVERIFY(testsupport::waitFor(
            [&] { return QFileInfo::exists(pasta + QStringLiteral("/ready.visto")); }));

        const auto status = gerenciador.query(nome);
        QVERIFY(status);
        QCOMPARE(status->state, estado);
        gerenciador.stop(nome);
    }

    // runsvdir has not picked the folder up (yet): nothing can be asked of a supervisor.
    void folderNeverSupervisedIsNotRegistered() {
        // A plain folder with the right name but no runsv behind it must count as not installed.
        // exists answers with a value, false, while query, start and stop fail with one and the
        // same message.
        QTemporaryDir semSupervisor;
        QVERIFY(QDir(semSupervisor.path()).mkpath(QStringLiteral("servico")));
        platform::RunitServiceManager gerenciador(semSupervisor.path());
        QVERIFY(!gerenciador.exists(QStringLiteral("servico")).value());
        // The word appears twice because the service itself is called "servico". The folder is
        // compared in its cleaned form, as the message prints it.
        const QString motivo = QStringLiteral("O servico servico nao esta instalado em \"%1\"")
                                   .arg(QDir::cleanPath(semSupervisor.path()));
        QCOMPARE(gerenciador.query(QStringLiteral("servico")).error(), motivo);
        QCOMPARE(gerenciador.start(QStringLiteral("servico")).error(), motivo);
        QCOMPARE(gerenciador.stop(QStringLiteral("servico")).error(), motivo);
    }

    // Each name would lead to a real folder if simply joined to the service directory: the test
    // creates ".oculto" and "sub/servico", ".." is the parent, and an empty name gives the
    // directory itself.
    void namesOutsideTheServiceDirAreNotServices_data() {
        QTest::addColumn<QString>("nome");
        QTest::newRow("hidden folder") << ".oculto";
        QTest::newRow("parent folder") << "..";
        QTest::newRow("path") << "sub/servico";
        QTest::newRow("empty") << "";
    }
    void namesOutsideTheServiceDirAreNotServices() {
        QFETCH(QString, nome);
        QTemporaryDir base;
        QVERIFY(QDir(base.path()).mkpath(QStringLiteral("svdir/.oculto")));
        QVERIFY(QDir(base.path()).mkpath(QStringLiteral("svdir/sub/servico")));
        platform::RunitServiceManager gerenciador(base.filePath(QStringLiteral("svdir")));
        // Again a plain false and not an error: a name that cannot be a service is simply not
        // there. The calls below must fail.
        QVERIFY(!gerenciador.exists(nome).value());
        QVERIFY(!gerenciador.query(nome));
        QVERIFY(!gerenciador.install(nome, QStringLiteral("/bin/true"), {}));
        QVERIFY(!gerenciador.uninstall(nome));
    }

    // The supervisor's empty environment gets exactly the values of the installation: a value
    // with blanks, quotes or shell code reaches the program as it was and runs nothing.
    void runScriptGivesTheEnvironmentLiterally_data() {
        QTest::addColumn<QString>("valor");
        // Two blanks in a row: if the shell split the value into words, they would come back as
        // one.
        QTest::newRow("blanks") << "/srv/minha raiz  dupla";
        QTest::newRow("quotes") << "/srv/it's \"a\" dir";
        // INJETADO is a placeholder that the test replaces with an absolute path.
        QTest::newRow("shell code") << "$(touch INJETADO); `touch INJETADO`; touch INJETADO";
        QTest::newRow("line break and backslash") << "a\nb\\c";
        QTest::newRow("empty") << "";
    }
    void runScriptGivesTheEnvironmentLiterally() {
        QFETCH(QString, valor);
        QTemporaryDir pasta;
        const QString injetado = pasta.filePath(QStringLiteral("INJETADO"));
        // With an absolute path, injected code would leave its trace at the place checked below,
        // whatever folder it ran in. Rows without the word stay as they are.
        valor.replace(QStringLiteral("INJETADO"), injetado);
        QFile run(pasta.filePath(QStringLiteral("run")));
        QVERIFY(run.open(QIODevice::WriteOnly));
        // The program started is "env -0", which prints the environment it received with a zero
        // byte after each entry, so a value with a line break stays one entry.
        run.write(platform::runitRunScript(
            QStringLiteral("/usr/bin/env"), {QStringLiteral("-0")},
            {{QStringLiteral("TOLVARENA_ROOT"), valor},
             {QStringLiteral("TZ"), QStringLiteral("America/Sao_Paulo")}}));
        run.close();

        QProcess sh;
        // runsv starts ./run from inside the service folder; the script is run the same way here,
        // and the ready file expected below lies in that folder.
        sh.setWorkingDirectory(pasta.path());
        // Replaces the test's own environment with an empty one. Otherwise a TZ already set for
        // the test run could hide that the script failed to set it.
        sh.setProcessEnvironment(QProcessEnvironment());
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("./run")});
        QVERIFY(sh.waitForFinished(30000));
        QCOMPARE(sh.exitCode(), 0);
        // The zero byte after the last entry yields an empty piece, which is removed. The row with
        // an empty value is not affected, since its entry still reads "TOLVARENA_ROOT=".
        QStringList ambiente = QString::fromUtf8(sh.readAllStandardOutput()).split(QChar(0));
        ambiente.removeAll(QString());
        QVERIFY2(ambiente.contains(QStringLiteral("TOLVARENA_ROOT=") + valor),
                 qPrintable(ambiente.join(QLatin1Char('|'))));
        QVERIFY(ambiente.contains(QStringLiteral("TZ=America/Sao_Paulo")));
        QVERIFY(ambiente.contains(QStringLiteral("TOLV_READY_FILE=") + pasta.path() +
                                  QStringLiteral("/ready")));
        QVERIFY(!QFileInfo::exists(injetado));
        // An upgrade reads the environment back from the script to write it again.
        QVERIFY(run.open(QIODevice::ReadOnly));
        // The comparison is exact, so TOLV_READY_FILE, which the script sets by itself, must not
        // come back as part of the installation's environment.
        QCOMPARE(platform::runitRunScriptEnvironment(run.readAll()),
                 (platform::ServiceEnvironment{
                     {QStringLiteral("TOLVARENA_ROOT"), valor},
                     {QStringLiteral("TZ"), QStringLiteral("America/Sao_Paulo")}}));
    }

    // Whatever the service creates is root's alone, whatever umask runsv was started with.
    void runScriptMakesFilesPrivate() {
        QTemporaryDir pasta;
        QFile run(pasta.filePath(QStringLiteral("run")));
        QVERIFY(run.open(QIODevice::WriteOnly));
        // The program is a shell that prints the umask it inherited from the run script.
        run.write(platform::runitRunScript(QStringLiteral("/bin/sh"),
                                           {QStringLiteral("-c"), QStringLiteral("umask")}, {}));
        run.close();
        QProcess sh;
        sh.setWorkingDirectory(pasta.path());
        // The outer shell sets 022 first and passes it on through exec, so 0077 in the output can
        // only come from the run script.
        sh.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("umask 022; exec /bin/sh ./run")});
        QVERIFY(sh.waitForFinished(30000));
        QCOMPARE(sh.readAllStandardOutput().trimmed(), QByteArray("0077"));
    }

    // The upgrade's rewrite: an installed service's scripts get this version's form with the
    // environment they had, and the service keeps its state.
    void rewriteKeepsEnvironmentAndState() {
        const QString nome = testsupport::uniqueServiceName(QStringLiteral("tst_runit"));
        platform::RunitServiceManager gerenciador;
        const platform::ServiceEnvironment ambiente{
            {QStringLiteral("TOLVARENA_ROOT"), QStringLiteral("/srv/it's a 'raiz'")}};
        // Builds the shell arguments of a service that reports its id and then sleeps. Only the
        // number of seconds differs between install and rewrite, 1000 and 2000, which tells the
        // old script from the new one.
        const auto pronto = [](const char* segundos) {
            return QStringList{QStringLiteral("-c"),
                               QStringLiteral("echo $$ > \"$TOLV_READY_FILE\"; exec sleep ") +
                                   QLatin1String(segundos)};
        };
        QVERIFY(gerenciador.install(nome, QStringLiteral("/bin/sh"), pronto("1000"), ambiente));
        testsupport::RemoveService removerAoFinal(m_svdir, nome);
        const QString pasta = m_svdir + QLatin1Char('/') + nome;
        // As an older version wrote it: no umask line, readable by all.
        QFile run(pasta + QStringLiteral("/run"));
        QVERIFY(run.open(QIODevice::ReadWrite));
        QByteArray antigo = run.readAll();
        antigo.replace("umask 077\n", "");
        // Shrinking the open file also moves its position back to the start, so the shorter text
        // replaces the old content.
        run.resize(0);
        run.write(antigo);
        run.close();
        // Qt keeps one hex digit each for owner, user, group and others: 0x7755 is mode 0755.
        QVERIFY(run.setPermissions(QFileDevice::Permissions(0x7755)));
        QVERIFY(gerenciador.start(nome));
        QVERIFY(testsupport::waitFor([&] {
            const auto s = gerenciador.query(nome);
            return s && s->state == 4;
        }));
        // Stays empty when there is no pid. The later comparison would then see "0" against an
        // empty text and fail, so a service that is down before and after does not pass as
        // unchanged.
        const QByteArray pid = testsupport::readRunitRecord(pasta).pid > 0
                                   ? QByteArray::number(testsupport::readRunitRecord(pasta).pid)
                                   : QByteArray();

        // No environment is passed: rewrite has to read it from the installed script.
        QVERIFY(gerenciador.rewrite(nome, QStringLiteral("/bin/sh"), pronto("2000")));

        QVERIFY(run.open(QIODevice::ReadOnly));
        const QByteArray novo = run.readAll();
        QCOMPARE(novo,
                 platform::runitRunScript(QStringLiteral("/bin/sh"), pronto("2000"), ambiente));
        // The mask 0x0077 keeps the digits of group and others; both must be empty now, although
        // the file was readable by all before.
        QCOMPARE(QFileInfo(run).permissions() & QFileDevice::Permissions(0x0077),
                 QFileDevice::Permissions());
        // The same pid means that the service was not restarted: it still runs with the old
        // arguments, and the new script counts from its next start.
        QCOMPARE(QByteArray::number(testsupport::readRunitRecord(pasta).pid), pid);
        QCOMPARE(gerenciador.query(nome)->state, 4);
        // No temporary entry may remain beside the service folder or, as checked next, inside it.
        QCOMPARE(entradasOcultas(m_svdir, nome), QStringList());
        QCOMPARE(
            QDir(pasta).entryList({QStringLiteral(".tolvtmp-*")}, QDir::AllEntries | QDir::Hidden),
            QStringList());
        QVERIFY(gerenciador.uninstall(nome));
    }

    // A name cannot be protected by quoting, since the shell takes a quoted name for a command and
    // not for an assignment. Names outside the shell's rules must therefore be refused: "X;touch
    // /tmp/x;Y" would run a command.
    void variableNamesThatAreNoNamesAreRefused_data() {
        QTest::addColumn<QString>("nome");
        QTest::newRow("empty") << "";
        QTest::newRow("assignment inside") << "A=B";
        QTest::newRow("command") << "X;touch /tmp/x;Y";
        QTest::newRow("leading digit") << "1ROOT";
    }
    void variableNamesThatAreNoNamesAreRefused() {
        QFETCH(QString, nome);
        QVERIFY_THROWS_EXCEPTION(platform::Error,
                                 platform::runitRunScript(QStringLiteral("/bin/true"), {},
                                                          {{nome, QStringLiteral("v")}}));
    }

    // The run script passes the program and its arguments literally: no word of them reaches a
    // shell as code.
    void installedServiceRunsTheProgramLiterally() {
        QTemporaryDir base;
        const QString injetado = base.filePath(QStringLiteral("injetado"));
        // arg replaces both %1 with the absolute path. Its slashes split the text into nested
        // folders, which is why mkpath is used to create them.
        const QString pasta =
            base.filePath(QStringLiteral("it's \"a\" $(touch %1) `touch %1` dir").arg(injetado));
        QVERIFY(QDir().mkpath(pasta));
        const QString programa = pasta + QStringLiteral("/servico de teste");
        QFile script(programa);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Records its arguments beside itself, reports ready with its pid, then stays up.
        script.write("#!/bin/sh\n"
                     "printf '%s\\0' \"$@\" > \"$(dirname \"$0\")/argumentos\"\n"
                     "echo $$ > \"$TOLV_READY_FILE\"\n"
                     "exec sleep 1000\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Each argument would change if a shell read it again: a quote that closes early, a
        // command substitution, a blank with a line break, and a backslash, quote and star.
        const QStringList argumentos{QStringLiteral("/run"),
                                     QStringLiteral("'; touch %1; '").arg(injetado),
                                     QStringLiteral("$(touch %1)").arg(injetado),
                                     QStringLiteral("a b\nc"), QStringLiteral("\\\"*")};

        const QString nome = testsupport::uniqueServiceName(QStringLiteral("tst_runit"));
        platform::RunitServiceManager gerenciador;
        QVERIFY(gerenciador.install(nome, programa, argumentos));
        testsupport::RemoveService removerAoFinal(m_svdir, nome);
        // Registered and known to the supervisor, but stopped, when install returns.
        QVERIFY(gerenciador.exists(nome).value());
        // Asked at once, without a wait: install may return only when the supervisor already knows
        // the service and holds it down.
        const auto instalado = gerenciador.query(nome);
        QVERIFY(instalado);
        QCOMPARE(instalado->state, 1);
        QCOMPARE(entradasOcultas(m_svdir, nome), QStringList());

        QVERIFY(gerenciador.start(nome));
        // The program writes its arguments before its pid, so state 4 also means that the file
        // read next is complete.
        QVERIFY(testsupport::waitFor([&] {
            const auto s = gerenciador.query(nome);
            return s && s->state == 4;
        }));
        QFile gravados(pasta + QStringLiteral("/argumentos"));
        QVERIFY(gravados.open(QIODevice::ReadOnly));
        // printf ends each argument with a zero byte, so five arguments split into six pieces and
        // the last, empty one is dropped.
        QStringList recebidos = QString::fromUtf8(gravados.readAll()).split(QChar(0));
        recebidos.removeLast();
        QCOMPARE(recebidos, argumentos);
        QVERIFY(!QFileInfo::exists(injetado));
        // Once started it comes up with the supervisor again, as an automatic service.
        QVERIFY(!QFileInfo::exists(m_svdir + QLatin1Char('/') + nome + QStringLiteral("/down")));

        QVERIFY(gerenciador.stop(nome));
        // The stop is followed by a wait, because the process may need a moment to end after the
        // request was accepted.
        QVERIFY(testsupport::waitFor([&] {
            const auto s = gerenciador.query(nome);
            return s && s->state == 1;
        }));

        QVERIFY(gerenciador.uninstall(nome));
        QVERIFY(!gerenciador.exists(nome).value());
        QVERIFY(!QFileInfo::exists(m_svdir + QLatin1Char('/') + nome));
        QCOMPARE(entradasOcultas(m_svdir, nome), QStringList());
        // Only the service folder goes away; the program it started belongs to someone else and
        // stays.
        QVERIFY(QFileInfo::exists(programa));
    }

    // The second install names another program, so an overwritten run script would show in the
    // comparison. It must also clear away whatever it prepared before it failed.
    void secondInstallFailsAndKeepsTheFirst() {
        const QString nome = testsupport::uniqueServiceName(QStringLiteral("tst_runit"));
        platform::RunitServiceManager gerenciador;
        QVERIFY(gerenciador.install(nome, QStringLiteral("/bin/sleep"), {QStringLiteral("1000")}));
        testsupport::RemoveService removerAoFinal(m_svdir, nome);
        const QString run = m_svdir + QLatin1Char('/') + nome + QStringLiteral("/run");
        QFile primeiro(run);
        QVERIFY(primeiro.open(QIODevice::ReadOnly));
        const QByteArray conteudo = primeiro.readAll();

        QVERIFY(!gerenciador.install(nome, QStringLiteral("/bin/true"), {}));
        QFile depois(run);
        QVERIFY(depois.open(QIODevice::ReadOnly));
        QCOMPARE(depois.readAll(), conteudo);
        QCOMPARE(entradasOcultas(m_svdir, nome), QStringList());

        QVERIFY(gerenciador.uninstall(nome));
        // Removing a service that is already gone is reported as a failure, not passed over.
        QVERIFY(!gerenciador.uninstall(nome));
    }

    // Without a supervisor the service could never start: the install fails and leaves nothing.
    void installWithoutSupervisorFailsAndLeavesNothing() {
        QTemporaryDir semSupervisor;
        platform::RunitServiceManager gerenciador(semSupervisor.path());
        QVERIFY(!gerenciador.install(QStringLiteral("servico"), QStringLiteral("/bin/true"), {}));
        QVERIFY(!gerenciador.exists(QStringLiteral("servico")).value());
        // Hidden entries are listed too, so a half-made folder under a dot name would be noticed.
        QCOMPARE(QDir(semSupervisor.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }
};

// Starts a QCoreApplication, so no display is needed. The moc file is included after it because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstRunit)
#include "tst_runit.moc"
