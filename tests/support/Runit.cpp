/*
 * Drives and observes runit from tests through the files runsv keeps in a service's supervise
 * folder. A TestService puts a folder where a runsvdir finds it, the wait functions poll until
 * runsv has taken it over or reports a given state, and sendControl writes commands to it. Because
 * supervision starts some time after the folder appears, a test has to wait before it sends
 * anything. The destructors clean up and only warn on failure, since they run during unwinding
 * too.
 */
#include "support/Runit.h"

#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/RunitServiceManager.h"

#include <QAtomicInt>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

QStringList runitVariables() {
    return {QStringLiteral("TOLVMONITOR_SVDIR")};
}

QString serviceDir() {
    return qEnvironmentVariable("TOLVMONITOR_SVDIR");
}

// The process id separates test programs running at once and the counter separates calls within
// one: prefix "tolv" in process 4242 gives "tolv-4242-0", then "tolv-4242-1".
QString uniqueServiceName(const QString& prefix) {
    static QAtomicInt contador;
    return QStringLiteral("%1-%2-%3")
        .arg(prefix, QString::number(::getpid()), QString::number(contador.fetchAndAddRelaxed(1)));
}

RunitRecord readRunitRecord(const QString& folder) {
    RunitRecord r;
    QFile file(folder + QStringLiteral("/supervise/status"));
    if (!file.open(QIODevice::ReadOnly)) {
        return r;
    }
    // The record is exactly 20 bytes; asking for 21 exposes a longer file as well as a short one,
    // and both return with `valid` false.
    const QByteArray b = file.read(21);
    if (b.size() != 20) {
        return r;
    }
    r.valid = true;
    // The pid is stored low byte first, so the loop starts at the high end: bytes 39 30 00 00
    // (hex) give 0x3039 = 12345. The cast to unsigned keeps bytes above 0x7F from being
    // sign-extended.
    for (int i = 15; i >= 12; --i) {
        r.pid = (r.pid << 8) | static_cast<unsigned char>(b.at(i));
    }
    r.paused = b.at(16) != 0;
    r.want = b.at(17);
    r.gotTerm = b.at(18) != 0;
    r.state = static_cast<unsigned char>(b.at(19));
    return r;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so it runs at least once even with a timeout of 0.
    // The wait blocks the thread and runs no event loop.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

bool waitSupervised(const QString& folder, int timeoutMs) {
    const QByteArray ok = QFile::encodeName(folder + QStringLiteral("/supervise/ok"));
    return waitFor(
        [&ok] {
            // `ok` is a FIFO that runsv keeps open for reading. With O_NONBLOCK a write-only open
            // fails at once while there is no reader; without it the open would hang until runsv
            // came, past any timeout.
            const int fd = ::open(ok.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                return false;
            }
            ::close(fd);
            return true;
        },
        timeoutMs);
}

bool waitRecord(const QString& folder, const std::function<bool(const RunitRecord&)>& condition,
                int timeoutMs) {
    return waitFor(
        [&] {
            const RunitRecord r = readRunitRecord(folder);
            // A missing or incomplete record counts as "not yet", and `condition` is not called
            // with it.
            return r.valid && condition(r);
        },
        timeoutMs);
}

// The trap comes before the file is created, so seeing "armado" proves that the signal is already
// ignored. The sleep processes inherit the ignored signal from the shell.
const QByteArray kRunIgnoringTerm =
    "#!/bin/sh\ntrap '' TERM\n: > armado\nwhile :; do sleep 1; done\n";

bool waitArmed(const QString& folder) {
    const QString armado = folder + QStringLiteral("/armado");
    return waitFor([&armado] { return QFileInfo::exists(armado); });
}

// True means that the byte reached the FIFO, not that runsv has acted on it; use waitRecord to see
// the effect. Without a runsv reading the FIFO the open fails and the result is false.
bool sendControl(const QString& folder, char command) {
    const QByteArray control = QFile::encodeName(folder + QStringLiteral("/supervise/control"));
    const int fd = ::open(control.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::write(fd, &command, 1) == 1;
    ::close(fd);
    return ok;
}

namespace {

void writeExecutable(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        throw platform::Error(QStringLiteral("cannot write ") + path);
    }
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

TestService::TestService(const QString& dir, const QString& name, const ServiceFiles& files)
    : m_dir(dir), m_name(name) {
    // runsvdir skips names that begin with a dot, so it cannot start a half-filled folder. The
    // rename stays within `dir` and shows the finished service in one step: "/sv/.x.building"
    // becomes "/sv/x".
    const QString building = dir + QStringLiteral("/.") + name + QStringLiteral(".building");
    QDir().mkpath(building);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        writeExecutable(building + QLatin1Char('/') + it.key(), it.value());
    }
    if (!QDir().rename(building, folder())) {
        throw platform::Error(QStringLiteral("cannot register ") + folder());
    }
}

TestService::~TestService() {
    const platform::Status removido = platform::RunitServiceManager(m_dir).uninstall(m_name);
    if (!removido) {
        qWarning().noquote() << "could not remove the test service" << m_name << removido.error();
        // Last resort when uninstall fails, so that the folder does not stay for runsvdir to pick
        // up again.
        QDir(folder()).removeRecursively();
    }
}

RemoveService::~RemoveService() {
    platform::RunitServiceManager gerenciador(m_dir);
    const platform::Result<bool> instalado = gerenciador.exists(m_name);
    // A failed query is treated like an absent service: nothing is removed.
    if (instalado && *instalado) {
        const platform::Status removido = gerenciador.uninstall(m_name);
        if (!removido) {
            qWarning().noquote() << "could not remove the test service" << m_name
                                 << removido.error();
        }
    }
}

PrivateRunsvdir::PrivateRunsvdir() {
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    // With -P runsvdir puts each runsv in a process group of its own.
    m_process.start(QStringLiteral("runsvdir"), {QStringLiteral("-P"), m_dir.path()});
    m_process.waitForStarted();
}

PrivateRunsvdir::~PrivateRunsvdir() {
    stop();
}

void PrivateRunsvdir::stop() {
    if (m_process.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGHUP);
        if (!m_process.waitForFinished(20000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
}

qint64 PrivateRunsvdir::runsvPid(const QString& name) const {
    const qint64 parent = m_process.processId();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numero = false;
        const qint64 pid = entry.toLongLong(&numero);
        if (!numero) {
            continue;
        }
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // A process may end between the listing and the open; it is then skipped.
        if (!stat.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly)) {
            continue;
        }
        // "pid (comm) state ppid ..."; comm may hold blanks, so read after its closing bracket.
        const QByteArray s = stat.readAll();
        // The +2 skips the bracket and the blank after it: "4243 (runsv) S 4242 ..." splits into
        // "S", "4242", ..., which puts the parent's pid at index 1.
        const QList<QByteArray> campos = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (campos.size() < 2 || campos.at(1).toLongLong() != parent) {
            continue;
        }
        // The arguments in cmdline are separated by NUL bytes, so "runsv", NUL, "x" gives the
        // program at 0 and the service name at 1.
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (args.size() >= 2 && args.at(0) == "runsv" && args.at(1) == name.toLocal8Bit()) {
            return pid;
        }
    }
    return 0;
}

} // namespace testsupport
