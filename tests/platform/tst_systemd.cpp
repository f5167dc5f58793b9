/*
 * Checks the systemd service manager on machines where systemd itself does not run. State reading
 * is fed with text as systemctl prints it; generated unit files are compared line by line and
 * handed to systemd-analyze, which needs no running systemd. The upgrade case works on a unit in a
 * temporary folder, and the refusal case runs the real systemctl next to the manager and compares
 * their words. Apart from that folder and the linter's unit files, the tests share no state, so
 * they can run in any order.
 */
#include "platform/Error.h"
#include "platform/SystemdServiceManager.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

// What systemd's offline linter says of a unit file written into `pasta`; empty when it accepts
// it.
QByteArray objecoesDoSystemd(const QString& pasta, const QByteArray& conteudo) {
    const QString analisador = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analisador.isEmpty()) {
        // A missing linter comes back as an objection, so the test fails with this text instead of
        // passing unchecked.
        return "systemd-analyze (package systemd) is needed";
    }
    // systemd-analyze tells the kind of unit from the file name, so the ".service" ending is
    // needed.
    const QString unidade = pasta + QStringLiteral("/MonTolvarenaSVC.service");
    QFile arquivo(unidade);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size()) {
        return "cannot write " + unidade.toUtf8();
    }
    // Closing writes out Qt's buffer; the linter, a separate process, would otherwise read an
    // incomplete file.
    arquivo.close();
    QProcess verificar;
    // Complaints arrive on standard error; merging the channels lets the single readAll below
    // return them with the rest.
    verificar.setProcessChannelMode(QProcess::MergedChannels);
    verificar.start(analisador, {QStringLiteral("verify"), unidade});
    // Also false when the linter could not be started, not only after 60 seconds.
    if (!verificar.waitForFinished(60000)) {
        return "systemd-analyze did not end";
    }
    // The exit code alone decides. The added blank keeps the answer non-empty when the linter
    // fails without printing anything, since callers take an empty answer as accepted.
    return verificar.exitCode() == 0 ? QByteArray() : verificar.readAll() + " ";
}

} // namespace

// systemd does not run on the test machines: its output is read from recorded `systemctl show
// -p LoadState,ActiveState,SubState NAME` outputs (systemd 252), and the unit file is checked
// with systemd's own offline linter.
class TstSystemd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // "instalado" and "estado" are separate answers: an installed unit can still have no known
    // state. The numbers are 0 none, 1 stopped, 2 start pending, 3 stop pending and 4 running.
    void showOutputGivesState_data() {
        QTest::addColumn<QByteArray>("saida");
        QTest::addColumn<bool>("instalado");
        QTest::addColumn<int>("estado");
        QTest::newRow("not-found") << QByteArray("LoadState=not-found\nActiveState=inactive\n"
                                                 "SubState=dead\n")
                                   << false << 0;
        // With no output there is no LoadState at all, and that must read as not installed.
        QTest::newRow("no systemd: systemctl fails, prints nothing") << QByteArray() << false << 0;
        QTest::newRow("inactive") << QByteArray("LoadState=loaded\nActiveState=inactive\n"
                                                "SubState=dead\n")
                                  << true << 1;
        // A failed unit is still installed and can be started again, so it counts as stopped.
        QTest::newRow("failed") << QByteArray("LoadState=loaded\nActiveState=failed\n"
                                              "SubState=failed\n")
                                << true << 1;
        QTest::newRow("activating") << QByteArray("LoadState=loaded\nActiveState=activating\n"
                                                  "SubState=start\n")
                                    << true << 2;
        // Between two attempts no process runs, yet systemd will start it again by itself, so this
        // is a pending start and not a stop.
        QTest::newRow("activating between restarts")
            << QByteArray("LoadState=loaded\nActiveState=activating\nSubState=auto-restart\n")
            << true << 2;
        QTest::newRow("active") << QByteArray("LoadState=loaded\nActiveState=active\n"
                                              "SubState=running\n")
                                << true << 4;
        QTest::newRow("deactivating") << QByteArray("LoadState=loaded\nActiveState=deactivating\n"
                                                    "SubState=stop-sigterm\n")
                                      << true << 3;
        // The service keeps working while it reloads, so it counts as running.
        QTest::newRow("reloading") << QByteArray("LoadState=loaded\nActiveState=reloading\n"
                                                 "SubState=reload\n")
                                   << true << 4;
        // Values must be found by their key and not by their line position.
        QTest::newRow("keys in another order")
            << QByteArray("SubState=running\nActiveState=active\nLoadState=loaded\n") << true << 4;
        // LoadState is "masked" here, so "installed" cannot simply mean "loaded".
        QTest::newRow("masked unit is installed and stopped")
            << QByteArray("LoadState=masked\nActiveState=inactive\nSubState=dead\n") << true << 1;
        // An ActiveState outside the known ones gives 0 instead of a guess, while the unit still
        // counts as installed.
        QTest::newRow("unknown active state has no state")
            << QByteArray("LoadState=loaded\nActiveState=maintenance\nSubState=cleaning\n") << true
            << 0;
    }
    // Goes through the same two steps for each row: the text becomes a unit state, and that
    // becomes a number.
    void showOutputGivesState() {
        QFETCH(QByteArray, saida);
        QFETCH(bool, instalado);
        QFETCH(int, estado);
        const platform::SystemdUnitState unidade = platform::parseSystemctlShow(saida);
        QCOMPARE(unidade.known, instalado);
        QCOMPARE(platform::systemdState(unidade), estado);
    }

    // A program path or argument with blanks, quotes, "$" or "%" reaches systemd literally: the
    // linter finds the program at its real path and accepts the line.
    void unitFileNamesTheProgramLiterally_data() {
        QTest::addColumn<QString>("pasta");
        QTest::addColumn<QStringList>("argumentos");
        QTest::newRow("plain") << "bin" << QStringList{"/run"};
        QTest::newRow("blanks") << "Meus Programas" << QStringList{"/run", "dois  espacos"};
        QTest::newRow("quotes and backslash in arguments")
            << "bin" << QStringList{"a\"b'c\\d", "\"", "\\"};
        // "%" starts a specifier and "$" a variable in ExecStart. Unescaped, "%n" would become the
        // unit's name and the linter would look for the program in another folder.
        QTest::newRow("dollar and percent") << "$HOME %n ${X}" << QStringList{"$PATH", "%i%%"};
        // A bare ";" separates commands in ExecStart, and a raw line break would end the line in
        // the middle of an argument.
        QTest::newRow("semicolon and newline") << "a;b" << QStringList{"x\ny", ";", "&&"};
    }
    void unitFileNamesTheProgramLiterally() {
        QFETCH(QString, pasta);
        QFETCH(QStringList, argumentos);
        QTemporaryDir raiz;
        QVERIFY(QDir(raiz.path()).mkpath(pasta));
        const QString programa = raiz.filePath(pasta + QStringLiteral("/TolvarenaSVC"));
        // The linter checks that the program exists and is executable, so a link to /bin/true
        // stands at the awkward path. It is not run.
        QVERIFY(QFile::link(QStringLiteral("/bin/true"), programa));
        const QByteArray objecoes = objecoesDoSystemd(
            raiz.path(),
            platform::systemdUnitFile(QStringLiteral("MonTolvarenaSVC"), programa, argumentos));
        QVERIFY2(objecoes.isEmpty(), objecoes.constData());
    }

    // Environment= takes C escapes and expands specifiers inside quotes: each value is written
    // so that systemd reads it back as it was, and the linter accepts the unit.
    void unitFileCarriesTheEnvironment_data() {
        // "linha" is the whole line expected in the unit, written with C++ escapes on top of
        // systemd's own.
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("linha");
        QTest::newRow("plain") << "/opt/tolvarena"
                               << "Environment=\"TOLVARENA_ROOT=/opt/tolvarena\"";
        QTest::newRow("blanks") << "/srv/minha raiz"
                                << "Environment=\"TOLVARENA_ROOT=/srv/minha raiz\"";
        // The value a"b'c\d is written as a\"b'c\\d: the double quote and the backslash get a
        // backslash, the single quote stays because the value stands in double quotes.
        QTest::newRow("quotes, backslash") << "/srv/a\"b'c\\d"
                                           << "Environment=\"TOLVARENA_ROOT=/srv/a\\\"b'c\\\\d\"";
        // "%" is doubled because Environment= expands specifiers; "$" stays single, as it has no
        // special meaning there.
        QTest::newRow("specifier and variable") << "/srv/%h/$HOME"
                                                << "Environment=\"TOLVARENA_ROOT=/srv/%%h/$HOME\"";
        // The line break is written as a backslash and an "n", which keeps the assignment on one
        // line of the unit.
        QTest::newRow("line break") << "a\nb"
                                    << "Environment=\"TOLVARENA_ROOT=a\\nb\"";
    }
    void unitFileCarriesTheEnvironment() {
        QFETCH(QString, valor);
        QFETCH(QString, linha);
        QTemporaryDir raiz;
        const QString programa = raiz.filePath(QStringLiteral("TolvarenaSVC"));
        QVERIFY(QFile::link(QStringLiteral("/bin/true"), programa));
        const QByteArray conteudo = platform::systemdUnitFile(
            QStringLiteral("MonTolvarenaSVC"), programa, {QStringLiteral("/run")},
            {{QStringLiteral("TOLVARENA_ROOT"), valor},
             {QStringLiteral("TZ"), QStringLiteral("UTC")}});
        const QStringList linhas = QString::fromUtf8(conteudo).split(QLatin1Char('\n'));
        // contains compares whole lines, so extra text before or after the assignment would fail
        // as well.
        QVERIFY2(linhas.contains(linha), conteudo.constData());
        QVERIFY(linhas.contains(QStringLiteral("Environment=\"TZ=UTC\"")));
        // An upgrade reads the environment back from the unit to write it again.
        QCOMPARE(platform::systemdUnitEnvironment(conteudo),
                 (platform::ServiceEnvironment{{QStringLiteral("TOLVARENA_ROOT"), valor},
                                               {QStringLiteral("TZ"), QStringLiteral("UTC")}}));

        // Comparing text shows only that the line is as planned; the linter shows that systemd can
        // parse the unit as a whole.
        const QByteArray objecoes = objecoesDoSystemd(raiz.path(), conteudo);
        QVERIFY2(objecoes.isEmpty(), objecoes.constData());
    }

    // A crash restarts the service after a short pause; a stop waits for a running batch and
    // ends only the service's own process (the dump tool is the batch's to end); whatever the
    // service creates is root's alone. systemd's linter accepts every line.
    void unitRestartsWaitsForTheBatchAndKeepsFilesPrivate() {
        QTemporaryDir raiz;
        const QString programa = raiz.filePath(QStringLiteral("TolvarenaSVC"));
        QVERIFY(QFile::link(QStringLiteral("/bin/true"), programa));
        const QByteArray conteudo = platform::systemdUnitFile(QStringLiteral("MonTolvarenaSVC"),
                                                              programa, {QStringLiteral("/run")});
        const QStringList linhas = QString::fromUtf8(conteudo).split(QLatin1Char('\n'));
        // With KillMode=mixed the first TERM goes to the main process alone, and
        // TimeoutStopSec=infinity sets no limit after which systemd would kill a batch that still
        // runs. RestartSec is in seconds.
        for (const char* esperada : {"Restart=on-failure", "RestartSec=5", "UMask=0077",
                                     "TimeoutStopSec=infinity", "KillMode=mixed"}) {
            QVERIFY2(linhas.contains(QLatin1String(esperada)), esperada);
        }
        const QByteArray objecoes = objecoesDoSystemd(raiz.path(), conteudo);
        QVERIFY2(objecoes.isEmpty(), objecoes.constData());
    }

    // The upgrade's rewrite of a unit an older version wrote: the new form, the old environment,
    // the mode systemd expects. (systemd does not run here: the reload after it fails.)
    void anOldUnitIsRewrittenWithItsEnvironment() {
        QTemporaryDir pasta;
        const QString unidade = pasta.filePath(QStringLiteral("MonTolvarenaSVC.service"));
        // In the file the value reads /srv/a \"b\" 100%%, which stands for /srv/a "b" 100%. The
        // stop timeout of 30 differs from the "infinity" written today, so a unit left as it was
        // would fail the comparison below.
        const QByteArray antiga = "# Written by TolvMonitor.\n"
                                  "[Unit]\n"
                                  "Description=MonTolvarenaSVC\n"
                                  "\n"
                                  "[Service]\n"
                                  "Type=notify\n"
                                  "NotifyAccess=main\n"
                                  "Environment=\"TOLVARENA_ROOT=/srv/a \\\"b\\\" 100%%\"\n"
                                  "Environment=\"TZ=America/Sao_Paulo\"\n"
                                  "ExecStart=\"/usr/libexec/tolvmonitor/TolvarenaSVC\" \"/run\"\n"
                                  "TimeoutStartSec=30\n"
                                  "TimeoutStopSec=30\n"
                                  "\n"
                                  "[Install]\n"
                                  "WantedBy=multi-user.target\n";
        {
            // The block ends the QFile's life and so closes the file before the manager reads it.
            QFile f(unidade);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(antiga), antiga.size());
        }
        platform::SystemdServiceManager gerenciador(pasta.path());
        const platform::ServiceEnvironment ambiente{
            {QStringLiteral("TOLVARENA_ROOT"), QStringLiteral("/srv/a \"b\" 100%")},
            {QStringLiteral("TZ"), QStringLiteral("America/Sao_Paulo")}};
        // Reading has to undo both escapes, \" and %%. If either were kept, the rewrite would
        // escape it again and the value would grow with each upgrade.
        QCOMPARE(gerenciador.installedEnvironment(QStringLiteral("MonTolvarenaSVC")).value(),
                 ambiente);
        // Gets the program and its arguments but no environment, which rewrite must take from the
        // old unit.
        const platform::Status reescrita = gerenciador.rewrite(
            QStringLiteral("MonTolvarenaSVC"),
            QStringLiteral("/usr/libexec/tolvmonitor/TolvarenaSVC"), {QStringLiteral("/run")});
        // Success is accepted too, for a machine where the reload works. A failure must come from
        // the reload step; any other error fails the test.
        if (!reescrita) {
            QVERIFY2(reescrita.error().contains(QStringLiteral("recarregar o systemd")),
                     qPrintable(reescrita.error()));
        }
        QFile nova(unidade);
        QVERIFY(nova.open(QIODevice::ReadOnly));
        // Checked whatever the reload answered: the new unit has to be in place even when systemd
        // could not be told about it.
        QCOMPARE(nova.readAll(),
                 platform::systemdUnitFile(QStringLiteral("MonTolvarenaSVC"),
                                           QStringLiteral("/usr/libexec/tolvmonitor/TolvarenaSVC"),
                                           {QStringLiteral("/run")}, ambiente));
        // One hex digit per class, so the mask 0x0777 leaves out the owner digit. The rest must be
        // 0644: all may read the unit, and only its user may write it.
        QCOMPARE(QFileInfo(unidade).permissions() & QFileDevice::Permissions(0x0777),
                 QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ReadUser |
                     QFileDevice::WriteUser);
    }

    // With the blank, systemd would not read "A B" as one variable name. The function throws
    // instead of returning a unit that lacks the value.
    void variableNameThatIsNoNameIsAnError() {
        QVERIFY_THROWS_EXCEPTION(platform::Error,
                                 platform::systemdUnitFile(
                                     QStringLiteral("MonTolvarenaSVC"), QStringLiteral("/bin/true"),
                                     {}, {{QStringLiteral("A B"), QStringLiteral("v")}}));
    }

    // systemd refuses such a program path whatever the quoting: better no unit than a broken one.
    void programPathSystemdRefusesIsAnError_data() {
        // The same characters are accepted in arguments, where escaping works; in the program path
        // they must lead to an error.
        QTest::addColumn<QString>("programa");
        QTest::newRow("double quote") << "/opt/a\"b/TolvarenaSVC";
        QTest::newRow("single quote") << "/opt/a'b/TolvarenaSVC";
        QTest::newRow("backslash") << "/opt/a\\b/TolvarenaSVC";
        QTest::newRow("newline") << "/opt/a\nb/TolvarenaSVC";
    }
    void programPathSystemdRefusesIsAnError() {
        QFETCH(QString, programa);
        QVERIFY_THROWS_EXCEPTION(platform::Error,
                                 platform::systemdUnitFile(QStringLiteral("MonTolvarenaSVC"),
                                                           programa, {QStringLiteral("/run")}));
    }

    // The log line of a refused start or stop says what systemctl said (for example "Access
    // denied", or that systemd does not run the machine), not merely that it refused.
    void refusalsCarrySystemctlsOwnWords_data() {
        QTest::addColumn<QString>("verbo");
        QTest::newRow("start") << "start";
        QTest::newRow("stop") << "stop";
    }
    void refusalsCarrySystemctlsOwnWords() {
        QFETCH(QString, verbo);
        // A random name makes sure that no such unit exists, so start and stop are both refused.
        // Id128 gives 32 hex digits without braces or dashes, which fit into a unit name.
        const QString nome =
            QStringLiteral("tolv-ausente-") + QUuid::createUuid().toString(QUuid::Id128);
        QProcess systemctl;
        // An empty standard input keeps systemctl from waiting for an answer typed by someone.
        systemctl.setStandardInputFile(QProcess::nullDevice());
        systemctl.start(QStringLiteral("systemctl"),
                        {QStringLiteral("--no-pager"), verbo, nome + QStringLiteral(".service")});
        QVERIFY(systemctl.waitForFinished(60000));
        // The comparison makes sense only if the command was really refused and said why, so both
        // are checked before the manager is asked.
        QVERIFY(systemctl.exitCode() != 0);
        const QString palavras = QString::fromLocal8Bit(systemctl.readAllStandardError()).trimmed();
        QVERIFY(!palavras.isEmpty());

        platform::SystemdServiceManager gerenciador;
        const platform::Status pedido =
            verbo == QLatin1String("start") ? gerenciador.start(nome) : gerenciador.stop(nome);

        QVERIFY(!pedido);
        // An exact match: the manager passes on systemctl's trimmed error text without adding
        // words of its own.
        QCOMPARE(pedido.error(), palavras);
    }
};

// No graphical application is created, so the tests also run without a display.
QTEST_GUILESS_MAIN(TstSystemd)
#include "tst_systemd.moc"
