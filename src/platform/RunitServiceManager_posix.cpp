#include "platform/ArquivoSeguro.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Processo.h"
#include "platform/RunitServiceManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// The supervisor's own steps (taking a control byte, noticing a new folder, letting a process
// end) are waited for in real time with these bounds: they are not pauses of the program, and a
// test clock must not cut them short.
constexpr int kControlTakenMs = 5000;
// Room for about three of those rounds, so a folder that just missed one scan is still seen in
// time.
constexpr int kPickupMs = 15000; // runsvdir looks for new folders about every 5 s
// retire() needs up to 5 + 10 + 5 + 10 = 30 s with these bounds: the command taken, the stop, the
// kill and the exit of runsv.
constexpr int kStopMs = 10000;
constexpr int kKillMs = 5000;
constexpr int kSupervisorExitMs = 10000;
// Spent at most twice on one look: once for the script to finish, once more after it was killed.
constexpr int kCheckMs = 5000;

// The condition is asked repeatedly, so it has to be cheap and free of side effects; callers read
// false as time run out.
bool waitUntil(int timeoutMs, const std::function<bool()>& condition) {
    return pollUntil(systemClock(), timeoutMs, 10, condition);
}

// Takes the number instead of reading errno, so a caller can save it before a later call changes
// it.
QString systemMessage(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// None is no usable supervise/ok, Dead a pipe without a reader, Alive a pipe runsv reads.
// registered() turns away only None, while query() insists on Alive.
enum class Supervision { None, Dead, Alive };

// runsv holds supervise/ok open for reading while it lives: opening it for writing without
// blocking tells the three cases apart.
Supervision supervision(const QString& folder) {
    const QByteArray ok = QFile::encodeName(folder + QStringLiteral("/supervise/ok"));
    // Without O_NONBLOCK the open would hang until a reader appeared, which for a dead runsv may
    // be never.
    const int fd = ::open(ok.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return Supervision::Alive;
    }
    // ENXIO is the answer for a pipe nobody reads. Every other error, a missing file or denied
    // access alike, counts as None, so a caller without rights sees the service as not registered.
    return errno == ENXIO ? Supervision::Dead : Supervision::None;
}

// The last four bytes of the record; bytes 0 to 15 are not used here. `want` is 'u' or 'd' and may
// differ from `state` while a change is under way.
struct RunitStatus {
    bool paused = false;
    char want = 0;
    bool gotTerm = false;
    int state = 0; // 0 down, 1 run, 2 finish
};

std::optional<RunitStatus> decode(const QByteArray& record) {
    if (record.size() != 20) {
        return std::nullopt;
    }
    RunitStatus s;
    s.paused = record.at(16) != 0;
    s.want = record.at(17);
    s.gotTerm = record.at(18) != 0;
    // char may be signed: byte 0xFF becomes 255 here instead of -1.
    s.state = static_cast<unsigned char>(record.at(19));
    return s;
}

std::optional<RunitStatus> readStatus(const QString& folder) {
    QFile file(folder + QStringLiteral("/supervise/status"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Asks for one byte more than a record has, so a longer file yields 21 bytes and decode()
    // refuses it instead of accepting its first 20.
    return decode(file.read(21));
}

Status writeControl(const QString& folder, char command) {
    const QByteArray control = QFile::encodeName(folder + QStringLiteral("/supervise/control"));
    // Non-blocking, so a missing reader gives an error at once instead of holding the caller.
    const int fd = ::open(control.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return failure(QStringLiteral("Erro ao abrir \"%1\": %2")
                           .arg(QFile::decodeName(control), systemMessage(errno)));
    }
    const bool written = ::write(fd, &command, 1) == 1;
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (!written) {
        return failure(QStringLiteral("Erro ao enviar o comando ao runsv em \"%1\": %2")
                           .arg(folder, systemMessage(error)));
    }
    return done();
}

// runsv reads its control pipe on its own time; a command counts once the status shows it.
Status command(const QString& folder, char command, char want) {
    const Status sent = writeControl(folder, command);
    if (!sent) {
        return sent;
    }
    // Only the wish is compared, not the state, so the process may still be starting or ending
    // when this returns. If the wish already had that value, the first look is enough; an
    // unreadable record counts as not taken yet.
    const bool taken = waitUntil(kControlTakenMs, [&folder, want] {
        const auto s = readStatus(folder);
        return s && s->want == want;
    });
    if (!taken) {
        return failure(QStringLiteral("O runsv de \"%1\" nao aceitou o comando em %2 s")
                           .arg(folder, QString::number(kControlTakenMs / 1000)));
    }
    return done();
}

// An unreadable record is not taken for a stopped service, so retire() goes on waiting and then
// kills.
bool isDown(const QString& folder) {
    const auto s = readStatus(folder);
    return s && s->state == 0;
}

// A ./ready left by an earlier process holds that process's id and does not match the new one.
// checkPasses() compares this text byte for byte, so after a change here the scripts already
// installed are run as foreign ones until rewrite() replaces them.
const QByteArray kCheckScript =
    QByteArrayLiteral("#!/bin/sh\n"
                      "# Ready once the process runsv started has written its id into ./ready.\n"
                      "[ -s ready ] && [ \"$(cat ready)\" = \"$(cat supervise/pid)\" ]\n");

// A missing or unreadable file gives an empty array, which checkPasses() treats as not ready.
QByteArray readSmallFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(64) : QByteArray();
}

// As `sv` does: the check script runs in the service folder and passes with exit code 0. The
// check this program installs is read as its script would read it, without starting a shell and
// two `cat`s at every look at the state (the waits look ten times a second). Another check runs
// as root only when nobody else can change it; otherwise it is not run, does not pass, and
// `recusado` says why.
bool checkPasses(const QString& folder, QString& recusado) {
    const QString check = folder + QStringLiteral("/check");
    // Without a check script, a service is ready as soon as its process runs.
    if (!QFileInfo::exists(check)) {
        return true;
    }
    QFile script(check);
    // The extra byte makes a script that merely begins like ours compare as different.
    if (script.open(QIODevice::ReadOnly) && script.read(kCheckScript.size() + 1) == kCheckScript) {
        const QByteArray ready = readSmallFile(folder + QStringLiteral("/ready")).trimmed();
        // The emptiness test stands for `[ -s ready ]`: with both files missing, two empty arrays
        // would otherwise compare equal and pass.
        return !ready.isEmpty() &&
               ready == readSmallFile(folder + QStringLiteral("/supervise/pid")).trimmed();
    }
    const Result<QString> confiavel = programaConfiavel(check);
    if (!confiavel) {
        recusado = confiavel.error();
        return false;
    }
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(*confiavel, {});
    // Also false when the script could not be started; either way the check has not passed.
    if (!process.waitForFinished(kCheckMs)) {
        process.kill();
        process.waitForFinished(kCheckMs);
        return false;
    }
    // The exit code means something only after a normal exit, so a script ended by a signal is
    // ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The service's folder and scripts are root's alone: runsv runs as root, and nobody else has
// anything to read or run there.
constexpr QFileDevice::Permissions kExecutable =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// For `down`, which counts by being there and is never executed.
constexpr QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The flush brings a write error such as a full disk out here, where it can still be reported. The
// mode is set after the content, so until then the umask decides; install() therefore closes the
// folder to others first.
void writeFile(const QString& path, const QByteArray& content, QFileDevice::Permissions perms) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size() || !file.flush()) {
        throw Error(QStringLiteral("Erro ao gravar \"%1\": %2").arg(path, file.errorString()));
    }
    file.close();
    if (!file.setPermissions(perms)) {
        throw Error(QStringLiteral("Erro ao ajustar as permissoes de \"%1\": %2")
                        .arg(path, file.errorString()));
    }
}

// Moves a service folder to a name starting with a dot in the same directory, which runsvdir
// ignores: from then on the service is no longer registered. Returns the new path.
QString hideFolder(const QString& folder) {
    const QFileInfo info(folder);
    const QByteArray from = QFile::encodeName(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For example /etc/service/foo becomes /etc/service/.foo.removing-1a2b3c4d.
        const QString hidden = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                               QStringLiteral(".removing-") +
                               QString::number(QRandomGenerator::global()->generate(), 16);
        const QByteArray to = QFile::encodeName(hidden);
        // RENAME_NOREPLACE makes a taken name fail with EEXIST instead of being replaced, and the
        // loop draws another number. A running runsv keeps working in the folder, as a rename does
        // not move its working directory.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) ==
            0) {
            return hidden;
        }
        // Other errors would come back with every new name, so they end the loop.
        if (errno != EEXIST) {
            throw Error(QStringLiteral("Erro ao retirar o servico \"%1\": %2")
                            .arg(folder, systemMessage(errno)));
        }
    }
    throw Error(QStringLiteral("Erro ao retirar o servico \"%1\": nenhum nome livre").arg(folder));
}

// Stops the service, unregisters it, lets its runsv end and deletes the folder. A folder that is
// a link (a service kept elsewhere, as in /etc/sv) loses only the link.
void retire(const QString& folder) {
    const bool isLink = QFileInfo(folder).isSymLink();
    if (supervision(folder) == Supervision::Alive) {
        // The result is not looked at: isDown() below decides, and a service that is still up is
        // killed.
        command(folder, 'd', 'd');
        if (!waitUntil(kStopMs, [&folder] { return isDown(folder); })) {
            writeControl(folder, 'k');
            waitUntil(kKillMs, [&folder] { return isDown(folder); });
        }
    }
    // Hidden before runsv is told to exit, because runsvdir would start a new runsv for a folder
    // it can still see.
    const QString hidden = hideFolder(folder);
    if (supervision(hidden) == Supervision::Alive) {
        writeControl(hidden, 'x');
        // runsv still uses supervise/ until it ends, so the deletion waits for it.
        waitUntil(kSupervisorExitMs,
                  [&hidden] { return supervision(hidden) != Supervision::Alive; });
    }
    // removeRecursively() on a link would empty the folder it points to.
    const bool removed = isLink ? QFile::remove(hidden) : QDir(hidden).removeRecursively();
    if (!removed) {
        throw Error(QStringLiteral("Erro ao apagar a pasta \"%1\" do servico").arg(hidden));
    }
}

} // namespace

// Maps runsv's state and wish to the Windows numbers. Down gives 2 when wanted up (about to start
// again) and 1 otherwise; running and wanted up gives 4 or 2, depending on the check.
int runitState(const QByteArray& status, const std::function<bool()>& checkPasses) {
    const auto s = decode(status);
    if (!s) {
        return 0;
    }
    const bool wantUp = s->want == 'u';
    switch (s->state) {
    case 0:
        return wantUp ? 2 : 1;
    case 1:
        // Tested first, so a paused process reports 7 even when it is wanted down.
        if (s->paused) {
            return 7;
        }
        // A process that was sent TERM is on its way out even if wanted up again, so it is stop
        // pending.
        if (s->gotTerm || !wantUp) {
            return 3;
        }
        return checkPasses() ? 4 : 2;
    // The process has ended and the finish script runs: the service either comes back (2) or is
    // about to be down (3).
    case 2:
        return wantUp ? 2 : 3;
    default:
        return 0;
    }
}

QByteArray runitRunScript(const QString& program, const QStringList& arguments,
                          const ServiceEnvironment& environment) {
    // Names go into the script unquoted, so a bad one could change what the shell runs; values are
    // covered by shellQuote().
    requireVariableNames(environment);
    QByteArray script = QByteArrayLiteral(
        "#!/bin/sh\n"
        "# Runs the service in the foreground under runsv (written by TolvMonitor).\n"
        "# The program reports itself ready by writing its process id into $TOLV_READY_FILE.\n"
        "# Whatever it creates is its owner's alone.\n"
        "umask 077\n");
    for (const auto& [name, value] : environment) {
        // runitRunScriptEnvironment() matches exactly this pair of lines, so the two must change
        // together. A variable A with the value x y gives A='x y' and then export A.
        script += (name + QLatin1Char('=') + shellQuote(value) + QStringLiteral("\nexport ") +
                   name + QLatin1Char('\n'))
                      .toUtf8();
    }
    QStringList words{shellQuote(program)};
    for (const QString& argument : arguments) {
        words << shellQuote(argument);
    }
    // Double quotes let the shell expand $PWD, and they keep this line out of what
    // runitRunScriptEnvironment() reads back, so rewrite() does not carry it along. exec keeps the
    // process id runsv started, which the check compares with ./ready.
    return script +
           QByteArrayLiteral("TOLV_READY_FILE=\"$PWD/ready\"\n"
                             "export TOLV_READY_FILE\n"
                             "exec ") +
           words.join(QLatin1Char(' ')).toUtf8() + '\n';
}

// Keeps the order and any duplicates of the script. Text in another form is skipped, so a run
// script written by hand may give an empty list.
ServiceEnvironment runitRunScriptEnvironment(const QByteArray& script) {
    // The assignments runitRunScript writes: NAME='value' at a line's start, the value quoted as
    // shellQuote quotes (it may span lines), then "export NAME".
    static const QRegularExpression assignment(
        QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)='((?:[^']|'\\\\'')*)'\\nexport \\1$"),
        QRegularExpression::MultilineOption);
    ServiceEnvironment environment;
    QRegularExpressionMatchIterator it = assignment.globalMatch(QString::fromUtf8(script));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString value = m.captured(2);
        // Undoes shellQuote(): it'\''s becomes it's.
        value.replace(QStringLiteral("'\\''"), QStringLiteral("'"));
        environment.append({m.captured(1), value});
    }
    return environment;
}

// Inside single quotes only the quote itself is special, so it is closed, escaped and reopened:
// it's becomes 'it'\''s'. Empty text becomes '', which still counts as a word.
QString shellQuote(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

RunitServiceManager::RunitServiceManager(QString serviceDir)
    : m_serviceDir(std::move(serviceDir)) {}

QString RunitServiceManager::serviceDir() const {
    QString dir = m_serviceDir;
    if (dir.isEmpty()) {
        dir = qEnvironmentVariable("TOLVMONITOR_SVDIR");
    }
    if (dir.isEmpty()) {
        dir = QStringLiteral("/etc/service");
    }
    // Drops a trailing slash, so /srv/sv/ and /srv/sv give the same folder paths.
    return QDir::cleanPath(dir);
}

QString RunitServiceManager::folderOf(const QString& name) const {
    return serviceDir() + QLatin1Char('/') + name;
}

// A folder no runsv has taken is no service yet, and the folders are all there is to read.
Result<bool> RunitServiceManager::exists(const QString& name) {
    return registered(name).ok();
}

Status RunitServiceManager::registered(const QString& name) const {
    if (!isValidServiceName(name)) {
        return failure(QStringLiteral("Nome de servico invalido: \"%1\"").arg(name));
    }
    const QString folder = folderOf(name);
    // isDir() follows links, so a service linked in from elsewhere counts.
    if (!QFileInfo(folder).isDir() || supervision(folder) == Supervision::None) {
        return failure(
            QStringLiteral("O servico %1 nao esta instalado em \"%2\"").arg(name, serviceDir()));
    }
    return done();
}

Result<ServiceStatus> RunitServiceManager::query(const QString& name) {
    const Status registro = registered(name);
    if (!registro) {
        return failure(registro.error());
    }
    const QString folder = folderOf(name);
    // A dead runsv leaves its last record behind, which would otherwise be reported as the present
    // state.
    if (supervision(folder) != Supervision::Alive) {
        return failure(
            QStringLiteral("O supervisor runit (runsv) do servico %1 nao esta rodando").arg(name));
    }
    QFile file(folder + QStringLiteral("/supervise/status"));
    if (!file.open(QIODevice::ReadOnly)) {
        return failure(
            QStringLiteral("Erro ao ler \"%1\": %2").arg(file.fileName(), file.errorString()));
    }
    QString checkRecusado;
    const int state = runitState(
        file.read(21), [&folder, &checkRecusado] { return checkPasses(folder, checkRecusado); });
    // Has to come before the state is used: a refused check makes runitState() return 2, and the
    // service would look like one that is still starting.
    if (!checkRecusado.isEmpty()) {
        return failure(QStringLiteral("O script check do servico %1 nao foi executado: %2")
                           .arg(name, checkRecusado));
    }
    if (state == 0) {
        return failure(QStringLiteral("Estado ilegivel em \"%1\"").arg(file.fileName()));
    }
    return m_progress.report(name, state);
}

Status RunitServiceManager::start(const QString& name) {
    const Status registro = registered(name);
    if (!registro) {
        return registro;
    }
    const QString folder = folderOf(name);
    const Status pedido = command(folder, 'u', 'u');
    if (pedido) {
        // Only after runsv took the command, so a failed start leaves the service as it was for
        // the next boot. From the second start on there is usually nothing to remove. stop() does
        // not put the file back.
        QFile::remove(folder + QStringLiteral("/down"));
    }
    return pedido;
}

Status RunitServiceManager::stop(const QString& name) {
    const Status registro = registered(name);
    return registro ? command(folderOf(name), 'd', 'd') : registro;
}

Status RunitServiceManager::install(const QString& name, const QString& program,
                                    const QStringList& arguments,
                                    const ServiceEnvironment& environment) {
    return statusOf([&] { installFolder(name, program, arguments, environment); });
}

void RunitServiceManager::installFolder(const QString& name, const QString& program,
                                        const QStringList& arguments,
                                        const ServiceEnvironment& environment) {
    if (!isValidServiceName(name)) {
        throw Error(QStringLiteral("Nome de servico invalido: \"%1\"").arg(name));
    }
    if (!QFileInfo(program).isAbsolute()) {
        throw Error(QStringLiteral("O programa do servico precisa de um caminho absoluto: \"%1\"")
                        .arg(program));
    }
    const QByteArray run = runitRunScript(program, arguments, environment);
    const QString base = serviceDir();
    if (!QFileInfo(base).isDir()) {
        throw Error(QStringLiteral("A pasta de servicos do runit \"%1\" nao existe").arg(base));
    }
    const QString folder = folderOf(name);
    if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink()) {
        throw Error(QStringLiteral("O servico %1 ja esta instalado").arg(name));
    }

    // Built under a hidden name and renamed whole, so the supervisor never sees half a service.
    QByteArray pattern =
        QFile::encodeName(base + QStringLiteral("/.") + name + QStringLiteral(".new-XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw Error(QStringLiteral("Erro ao criar a pasta do servico em \"%1\": %2")
                        .arg(base, systemMessage(errno)));
    }
    const QString building = QFile::decodeName(pattern);
    try {
        if (!QFile::setPermissions(building, kExecutable)) {
            throw Error(QStringLiteral("Erro ao ajustar as permissoes de \"%1\"").arg(building));
        }
        writeFile(building + QStringLiteral("/run"), run, kExecutable);
        writeFile(building + QStringLiteral("/check"), kCheckScript, kExecutable);
        writeFile(building + QStringLiteral("/down"), {}, kPrivate);
        const QByteArray from = QFile::encodeName(building);
        const QByteArray to = QFile::encodeName(folder);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) !=
            0) {
            throw Error(errno == EEXIST || errno == ENOTEMPTY
                            ? QStringLiteral("O servico %1 ja esta instalado").arg(name)
                            : QStringLiteral("Erro ao registrar o servico %1: %2")
                                  .arg(name, systemMessage(errno)));
        }
    } catch (...) {
        QDir(building).removeRecursively();
        throw;
    }

    // Registered means known to the supervisor, so that a start right after the install works.
    if (!waitUntil(kPickupMs, [&folder] { return supervision(folder) == Supervision::Alive; })) {
        try {
            retire(folder);
        } catch (const Error&) {
            // The error below says what matters; the folder is already out of the supervisor's
            // sight if only its deletion failed.
        }
        throw Error(QStringLiteral("O supervisor runit nao assumiu o servico %1 em %2 s; o "
                                   "runsvdir esta rodando na pasta \"%3\"?")
                        .arg(name, QString::number(kPickupMs / 1000), base));
    }
}

Result<ServiceEnvironment> RunitServiceManager::installedEnvironment(const QString& name) {
    if (!isValidServiceName(name)) {
        return failure(QStringLiteral("Nome de servico invalido: \"%1\"").arg(name));
    }
    QFile run(folderOf(name) + QStringLiteral("/run"));
    if (!run.open(QIODevice::ReadOnly)) {
        return failure(QStringLiteral("O servico %1 nao esta instalado em \"%2\": %3")
                           .arg(name, serviceDir(), run.errorString()));
    }
    return runitRunScriptEnvironment(run.readAll());
}

Status RunitServiceManager::rewrite(const QString& name, const QString& program,
                                    const QStringList& arguments) {
    return statusOf([&] { rewriteFolder(name, program, arguments); });
}

void RunitServiceManager::rewriteFolder(const QString& name, const QString& program,
                                        const QStringList& arguments) {
    if (!QFileInfo(program).isAbsolute()) {
        throw Error(QStringLiteral("O programa do servico precisa de um caminho absoluto: \"%1\"")
                        .arg(program));
    }
    const Result<ServiceEnvironment> environment = installedEnvironment(name);
    if (!environment) {
        throw Error(environment.error());
    }
    const QByteArray run = runitRunScript(program, arguments, *environment);
    const QString folder = folderOf(name);
    // Each script is written aside and renamed over the old one: runsv reads `run` at every start
    // and `check` at every look, and must never find half of one.
    const auto replace = [&folder](const QString& script, const QByteArray& content) {
        QFile aside;
        const Result<QString> made = criarTemporario(aside, folder, QStringLiteral(".tolvtmp-"),
                                                     QLatin1Char('.') + script, 0700);
        if (!made) {
            throw Error(QStringLiteral("Erro ao criar o novo \"%1\" em \"%2\": %3")
                            .arg(script, folder, made.error()));
        }
        const bool written = aside.write(content) == content.size() && aside.flush();
        aside.close();
        const QByteArray from = QFile::encodeName(*made);
        if (!written ||
            ::rename(from.constData(),
                     QFile::encodeName(folder + QLatin1Char('/') + script).constData()) != 0) {
            const QString reason = written ? systemMessage(errno) : aside.errorString();
            QFile::remove(*made);
            throw Error(QStringLiteral("Erro ao substituir \"%1\" em \"%2\": %3")
                            .arg(script, folder, reason));
        }
    };
    replace(QStringLiteral("run"), run);
    replace(QStringLiteral("check"), kCheckScript);
    QFile::setPermissions(folder, kExecutable);
    if (QFileInfo::exists(folder + QStringLiteral("/down"))) {
        QFile::setPermissions(folder + QStringLiteral("/down"), kPrivate);
    }
}

Status RunitServiceManager::uninstall(const QString& name) {
    if (!registered(name)) {
        return failure(QStringLiteral("O servico %1 nao esta instalado").arg(name));
    }
    return statusOf([&] { retire(folderOf(name)); });
}

} // namespace platform
