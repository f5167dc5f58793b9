/*
 * Manages services by writing unit files into one folder and running systemctl. Questions about
 * state go through show and parseSystemctlShow, whose result systemdState turns into a number;
 * changes go through systemctl with a longer limit. Inner steps raise Error and statusOf wraps
 * them at the public methods. The unit file is also the only record of a service's environment:
 * systemdUnitFile writes it and systemdUnitEnvironment reads it back for rewrite, so the two must
 * change together. Calls block until systemctl ends or its time limit passes.
 */
#include "platform/Error.h"
#include "platform/Processo.h"
#include "platform/SystemdServiceManager.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <optional>

namespace platform {

namespace {

// Limit for calls that only ask or tidy up and start no job.
constexpr int kShowMs = 15000;
// Longer than the unit's own start and stop timeouts, so that systemd ends the job first.
constexpr int kJobMs = 60000;
// Goes into TimeoutStartSec, in seconds. It has to stay below kJobMs: at 30 s against 60 s, a
// start that hangs is ended and reported by systemd before the wait here gives up.
constexpr int kUnitTimeoutS = 30;
constexpr int kRestartDelayS = 5;

// ok means that systemctl ran to a normal end with exit code 0. Otherwise error tells why; output
// is filled only once the process has ended by itself.
struct Outcome {
    bool ok = false;
    QByteArray output;
    QString error;
};

// Runs one systemctl command and waits for it. The limit applies to each wait separately, so a
// call can last longer than timeoutMs in total. The arguments go as a list without a shell, so
// nothing in them is split or expanded.
Outcome systemctl(const QStringList& arguments, int timeoutMs) {
    Outcome result;
    // Run as root: only a systemctl nobody else can replace, whatever PATH says.
    const Result<QString> programa = programaNoPathSeguro(QStringLiteral("systemctl"));
    if (!programa) {
        result.error = programa.error();
        return result;
    }
    QProcess process;
    // With no input to read, systemctl can't sit waiting for an answer at a prompt.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(*programa, QStringList{QStringLiteral("--no-pager")} + arguments);
    if (!process.waitForStarted(timeoutMs)) {
        result.error = process.errorString();
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        // The killed process must be waited for before the QProcess goes out of scope, as
        // destroying one that still runs blocks and warns. Killing systemctl ends only the client,
        // not a job systemd has already taken on.
        process.kill();
        process.waitForFinished(timeoutMs);
        result.error =
            QStringLiteral("systemctl %1 nao terminou em %2 s")
                .arg(arguments.join(QLatin1Char(' ')), QString::number(timeoutMs / 1000));
        return result;
    }
    result.output = process.readAllStandardOutput();
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!result.ok) {
        result.error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        // Some failures print nothing, so the command and its exit code stand in for the message.
        if (result.error.isEmpty()) {
            result.error =
                QStringLiteral("systemctl %1 terminou com o codigo %2")
                    .arg(arguments.join(QLatin1Char(' ')), QString::number(process.exitCode()));
        }
    }
    return result;
}

// The same name serves as systemctl argument and as file name in m_unitDir, so both refer to one
// unit.
QString unitOf(const QString& name) {
    return name + QStringLiteral(".service");
}

// systemctl show succeeds for a unit that doesn't exist and prints LoadState=not-found. A failure
// here therefore means that systemd gave no answer, not that the service is missing.
Result<SystemdUnitState> show(const QString& name) {
    const Outcome result =
        systemctl({QStringLiteral("show"), QStringLiteral("-p"),
                   QStringLiteral("LoadState,ActiveState,SubState"), unitOf(name)},
                  kShowMs);
    if (!result.ok) {
        return failure(result.error);
    }
    return parseSystemctlShow(result.output);
}

// Turns a failed step into an Error that names the step, which ends the sequence it belongs to.
void require(const Outcome& result, const QString& what) {
    if (!result.ok) {
        throw Error(what + QStringLiteral(": ") + result.error);
    }
}

} // namespace

// Reads by key, so the order of the lines doesn't matter and unknown keys are ignored. The split
// is at the first equals sign; lines without one, or without a key, are skipped.
SystemdUnitState parseSystemctlShow(const QByteArray& output) {
    SystemdUnitState unit;
    for (const QByteArray& line : output.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) {
            continue;
        }
        const QByteArray key = line.left(eq).trimmed();
        const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        if (key == "LoadState") {
            unit.loadState = value;
        } else if (key == "ActiveState") {
            unit.activeState = value;
        } else if (key == "SubState") {
            unit.subState = value;
        }
    }
    // An absent LoadState counts as unknown too, so empty output is never taken for an installed
    // unit. Other load states, such as "masked", count as known.
    unit.known = !unit.loadState.isEmpty() && unit.loadState != QLatin1String("not-found");
    return unit;
}

int systemdState(const SystemdUnitState& unit) {
    // This test must come first: systemd reports a missing unit as LoadState=not-found with
    // ActiveState=inactive, which would otherwise give 1, a stopped service.
    if (!unit.known) {
        return 0;
    }
    const QString& active = unit.activeState;
    // A failed unit isn't running and can be started again, so it shares the number of an inactive
    // one.
    if (active == QLatin1String("inactive") || active == QLatin1String("failed")) {
        return 1;
    }
    if (active == QLatin1String("activating")) {
        return 2;
    }
    if (active == QLatin1String("deactivating")) {
        return 3;
    }
    if (active == QLatin1String("active") || active == QLatin1String("reloading")) {
        return 4;
    }
    return 0;
}

QString systemdQuote(const QString& text, bool isArgument) {
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += QLatin1Char('"');
    // Each character is escaped once, in a single pass, so the backslashes and signs added here
    // are not escaped again. As an argument, 50% $x becomes "50%% $$x". Line ends turn into \n,
    // which keeps a value from breaking into a second line of the unit file.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            quoted += QStringLiteral("\\\\");
            break;
        case '"':
            quoted += QStringLiteral("\\\"");
            break;
        case '\n':
            quoted += QStringLiteral("\\n");
            break;
        case '\t':
            quoted += QStringLiteral("\\t");
            break;
        case '\r':
            quoted += QStringLiteral("\\r");
            break;
        case '$':
            // Doubling is right only where systemd expands variables; elsewhere both dollar signs
            // would stay in the value.
            quoted += isArgument ? QStringLiteral("$$") : QStringLiteral("$");
            break;
        case '%':
            quoted += QStringLiteral("%%");
            break;
        default:
            quoted += c;
        }
    }
    quoted += QLatin1Char('"');
    return quoted;
}

// Builds the text only and touches no file, so callers can run it first and have bad input refused
// before anything changes.
QByteArray systemdUnitFile(const QString& name, const QString& program,
                           const QStringList& arguments, const ServiceEnvironment& environment) {
    requireVariableNames(environment);
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('\\') ||
            c.category() == QChar::Other_Control) {
            throw Error(QStringLiteral("O systemd nao aceita o caminho do programa \"%1\": ele "
                                       "contem aspas, barra invertida ou caracteres de controle")
                            .arg(program));
        }
    }
    // The program comes first in ExecStart, and each argument is its own quoted word: an argument
    // with blanks stays one argument and an empty one survives as "".
    QStringList words{systemdQuote(program, false)};
    for (const QString& argument : arguments) {
        words << systemdQuote(argument, true);
    }
    // Environment= expands specifiers but no variables, and takes C escapes inside quotes.
    QString variables;
    // Name and value are quoted together, one assignment to a line: A with value "x y" gives
    // Environment="A=x y". Unquoted, systemd would split it at the blank. systemdUnitEnvironment
    // relies on this form. Each line brings its own line end, so an empty environment adds no
    // blank line.
    for (const auto& [variable, value] : environment) {
        variables += QStringLiteral("Environment=") +
                     systemdQuote(variable + QLatin1Char('=') + value, false) + QLatin1Char('\n');
    }
    // The values go into the template in a single arg() call, which replaces the markers in one
    // pass. With chained calls, a percent sign and digit inside an argument or variable would be
    // taken for a marker.
    const QString timeout = QString::number(kUnitTimeoutS);
    // A stop waits for a running task batch to end: the service takes its TERM once the batch
    // is over, the batch bounds itself (a dump that stops making progress is ended), and a kill
    // would leave a cut backup behind. Only the main process gets the TERM (KillMode=mixed): the
    // dump tool is the batch's to end. A crash restarts the service, as runit does; whatever it
    // creates is its owner's alone.
    return QStringLiteral("# Written by TolvMonitor.\n"
                          "[Unit]\n"
                          "Description=%1\n"
                          "\n"
                          "[Service]\n"
                          "Type=notify\n"
                          "NotifyAccess=main\n"
                          "%4"
                          "ExecStart=%2\n"
                          "TimeoutStartSec=%3\n"
                          "TimeoutStopSec=infinity\n"
                          "KillMode=mixed\n"
                          "Restart=on-failure\n"
                          "RestartSec=%5\n"
                          "UMask=0077\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=multi-user.target\n")
        .arg(name, words.join(QLatin1Char(' ')), timeout, variables,
             QString::number(kRestartDelayS))
        .toUtf8();
}

namespace {

// The inverse of systemdQuote(text, false) for one quoted word; nullopt when it is not one.
std::optional<QString> systemdUnquote(const QString& word) {
    // The length check rejects a word that is a single quote character, which would pass both
    // other tests.
    if (word.size() < 2 || !word.startsWith(QLatin1Char('"')) || !word.endsWith(QLatin1Char('"'))) {
        return std::nullopt;
    }
    QString text;
    const qsizetype end = word.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = word.at(i);
        // Pairs are consumed left to right, so an escaped backslash followed by n gives a
        // backslash and an n, not a line end. The bound keeps the closing quote from being taken
        // as the escaped character.
        if (c == QLatin1Char('\\') && i + 1 < end) {
            const QChar next = word.at(++i);
            switch (next.unicode()) {
            case 'n':
                text += QLatin1Char('\n');
                break;
            case 't':
                text += QLatin1Char('\t');
                break;
            case 'r':
                text += QLatin1Char('\r');
                break;
            // Covers the escaped backslash and the escaped quote, which stand for themselves.
            default:
                text += next;
            }
        } else if (c == QLatin1Char('%') && i + 1 < end && word.at(i + 1) == QLatin1Char('%')) {
            // The second percent sign is skipped, so %% gives one; a single one is kept as it is.
            text += c;
            ++i;
        } else {
            text += c;
        }
    }
    return text;
}

void writeUnit(const QString& path, const QByteArray& content) {
    // QSaveFile writes to a temporary file and renames it on commit, so systemd never sees half a
    // unit. If opening or writing fails, commit isn't reached and an existing unit file stays as
    // it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.commit()) {
        throw Error(QStringLiteral("Erro ao gravar \"%1\": %2").arg(path, file.errorString()));
    }
    // What systemd expects of a unit file; it holds no secret.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

} // namespace

// Understands the form systemdUnitFile writes, not everything systemd accepts. An unquoted
// Environment=A=1 added by hand is skipped, so rewrite doesn't carry it over.
ServiceEnvironment systemdUnitEnvironment(const QByteArray& unitFile) {
    ServiceEnvironment environment;
    const QLatin1String key("Environment=");
    for (const QString& line : QString::fromUtf8(unitFile).split(QLatin1Char('\n'))) {
        if (!line.startsWith(key)) {
            continue;
        }
        const std::optional<QString> assignment = systemdUnquote(line.mid(key.size()).trimmed());
        // Splits at the first equals sign: "A=b=c" gives A with value b=c. The -1 for a word that
        // couldn't be unquoted fails the same test as a missing name.
        const qsizetype eq = assignment ? assignment->indexOf(QLatin1Char('=')) : -1;
        if (eq > 0) {
            environment.append({assignment->left(eq), assignment->mid(eq + 1)});
        }
    }
    return environment;
}

// Must be a folder systemd loads units from, since the files are written here but enabled and
// started by unit name.
SystemdServiceManager::SystemdServiceManager(QString unitDir) : m_unitDir(std::move(unitDir)) {}

// An invalid name is simply not a service, hence false. No answer from systemd is a failure
// instead, so that installing doesn't mistake it for a free name. The answer covers units from
// other folders too.
Result<bool> SystemdServiceManager::exists(const QString& name) {
    if (!isValidServiceName(name)) {
        return false;
    }
    const Result<SystemdUnitState> unit = show(name);
    if (!unit) {
        return failure(unit.error());
    }
    return unit->known;
}

Result<ServiceStatus> SystemdServiceManager::query(const QString& name) {
    if (!isValidServiceName(name)) {
        return failure(QStringLiteral("Nome de servico invalido: \"%1\"").arg(name));
    }
    const Result<SystemdUnitState> shown = show(name);
    if (!shown) {
        return failure(shown.error());
    }
    const SystemdUnitState& unit = *shown;
    if (!unit.known) {
        return failure(
            QStringLiteral("O servico %1 nao esta instalado (%2)").arg(name, unitOf(name)));
    }
    const int state = systemdState(unit);
    // An installed unit in a state without a number is an error that shows systemd's own word for
    // it.
    if (state == 0) {
        return failure(QStringLiteral("O servico %1 esta no estado \"%2\" do systemd")
                           .arg(name, unit.activeState));
    }
    // m_progress belongs to the manager and lasts across calls, so repeated queries should use the
    // same object.
    return m_progress.report(name, state);
}

namespace {

// verb is a list so that options can come before the verb, as stop needs. The name is checked
// before it becomes part of the command. Success means that systemctl returned 0; with --no-block
// that is only the queuing of the job.
Status job(const QStringList& verb, const QString& name) {
    if (!isValidServiceName(name)) {
        return failure(QStringLiteral("Nome de servico invalido: \"%1\"").arg(name));
    }
    const Outcome result = systemctl(verb + QStringList{unitOf(name)}, kJobMs);
    return result.ok ? done() : failure(result.error);
}

} // namespace

// Since the unit is Type=notify, this returns success only after the program has reported READY=1.
Status SystemdServiceManager::start(const QString& name) {
    return job({QStringLiteral("start")}, name);
}

Status SystemdServiceManager::stop(const QString& name) {
    // Queued, not waited for: a stop that finds a batch running lasts as long as the batch, and
    // the caller watches the state meanwhile.
    return job({QStringLiteral("--no-block"), QStringLiteral("stop")}, name);
}

namespace {

// Whether the unit is installed; raises platform::Error when systemd cannot tell.
bool isInstalled(ServiceManager& manager, const QString& name) {
    const Result<bool> installed = manager.exists(name);
    if (!installed) {
        throw Error(installed.error());
    }
    return *installed;
}

} // namespace

Status SystemdServiceManager::install(const QString& name, const QString& program,
                                      const QStringList& arguments,
                                      const ServiceEnvironment& environment) {
    return statusOf([&] { installUnit(name, program, arguments, environment); });
}

// Checks and text come first, then the file, then systemd. Refused input thus leaves nothing
// behind, and a later failure is undone.
void SystemdServiceManager::installUnit(const QString& name, const QString& program,
                                        const QStringList& arguments,
                                        const ServiceEnvironment& environment) {
    // exists() answers false for an invalid name, so without this check such a name would pass as
    // not installed and end up in a file path.
    if (!isValidServiceName(name)) {
        throw Error(QStringLiteral("Nome de servico invalido: \"%1\"").arg(name));
    }
    if (!QFileInfo(program).isAbsolute()) {
        throw Error(QStringLiteral("O programa do servico precisa de um caminho absoluto: \"%1\"")
                        .arg(program));
    }
    const QByteArray content = systemdUnitFile(name, program, arguments, environment);
    // Asks systemd rather than looking for the file, so a unit of the same name from another
    // folder is not shadowed by a new one.
    if (isInstalled(*this, name)) {
        throw Error(QStringLiteral("O servico %1 ja esta instalado").arg(name));
    }
    const QString path = m_unitDir + QLatin1Char('/') + unitOf(name);
    // Stays outside the try block: when writing fails there is no new file to take back.
    writeUnit(path, content);
    try {
        // systemd keeps unit files in memory and learns of the new one through the reload.
        require(systemctl({QStringLiteral("daemon-reload")}, kJobMs),
                QStringLiteral("Erro ao recarregar o systemd"));
        require(systemctl({QStringLiteral("enable"), unitOf(name)}, kJobMs),
                QStringLiteral("Erro ao habilitar o servico %1").arg(name));
    } catch (const Error&) {
        // The file goes before the second reload, so that systemd forgets the unit. That reload's
        // result is ignored, so the caller gets the error that caused the rollback.
        QFile::remove(path);
        systemctl({QStringLiteral("daemon-reload")}, kJobMs);
        throw;
    }
}

Result<ServiceEnvironment> SystemdServiceManager::installedEnvironment(const QString& name) {
    if (!isValidServiceName(name)) {
        return failure(QStringLiteral("Nome de servico invalido: \"%1\"").arg(name));
    }
    // Reads the file rather than asking systemd, so a service installed in another folder is an
    // error here even when exists() says true.
    QFile file(m_unitDir + QLatin1Char('/') + unitOf(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return failure(QStringLiteral("O servico %1 nao foi instalado em \"%2\": %3")
                           .arg(name, m_unitDir, file.errorString()));
    }
    return systemdUnitEnvironment(file.readAll());
}

Status SystemdServiceManager::rewrite(const QString& name, const QString& program,
                                      const QStringList& arguments) {
    // The old file is the only source of the environment, so it must be read before the new one
    // replaces it. This also limits rewriting to services already in m_unitDir.
    const Result<ServiceEnvironment> environment = installedEnvironment(name);
    if (!environment) {
        return failure(environment.error());
    }
    return statusOf([&] {
        // If the new program path is refused, this raises before the write and the old unit stays
        // in force.
        const QByteArray content = systemdUnitFile(name, program, arguments, *environment);
        writeUnit(m_unitDir + QLatin1Char('/') + unitOf(name), content);
        // Nothing is restarted: a running service keeps its old command until its next start. The
        // unit keeps its name, so it isn't enabled again. If the reload fails, the new file stays
        // in place.
        require(systemctl({QStringLiteral("daemon-reload")}, kJobMs),
                QStringLiteral("Erro ao recarregar o systemd"));
    });
}

Status SystemdServiceManager::uninstall(const QString& name) {
    return statusOf([&] { uninstallUnit(name); });
}

// Each step needs the one before it, and the first failure ends the sequence with the later steps
// undone. An invalid name stops at the first check, because exists() says false for it.
void SystemdServiceManager::uninstallUnit(const QString& name) {
    if (!isInstalled(*this, name)) {
        throw Error(QStringLiteral("O servico %1 nao esta instalado").arg(name));
    }
    const QString path = m_unitDir + QLatin1Char('/') + unitOf(name);
    // A unit from another folder, say one a package brought, is refused before it is stopped or
    // disabled.
    if (!QFileInfo::exists(path)) {
        throw Error(QStringLiteral("O servico %1 nao foi instalado em \"%2\"; nada foi removido")
                        .arg(name, m_unitDir));
    }
    // Waits for the stop, unlike stop(), because the unit must not be removed under a running
    // service. If that fails or outlasts kJobMs, the service stays enabled and its file in place.
    require(systemctl({QStringLiteral("stop"), unitOf(name)}, kJobMs),
            QStringLiteral("Erro ao parar o servico %1").arg(name));
    // Removes the boot link made by enable; done while the file exists, so no link is left
    // pointing at nothing.
    require(systemctl({QStringLiteral("disable"), unitOf(name)}, kJobMs),
            QStringLiteral("Erro ao desabilitar o servico %1").arg(name));
    if (!QFile::remove(path)) {
        throw Error(QStringLiteral("Erro ao apagar \"%1\"").arg(path));
    }
    // Until this reload systemd would still know the deleted unit. The result of the call after it
    // is ignored, as the service is already gone by then.
    require(systemctl({QStringLiteral("daemon-reload")}, kJobMs),
            QStringLiteral("Erro ao recarregar o systemd"));
    // A unit that once failed stays listed until its failure is forgotten.
    systemctl({QStringLiteral("reset-failed"), unitOf(name)}, kShowMs);
}

} // namespace platform
