#pragma once

#include "support/LogSupport.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

// Runit for the tests: the service folder supervised by the runsvdir of scripts/test
// ($TOLVMONITOR_SVDIR), service folders made by a test, and a runsvdir of a test's own.
namespace testsupport {

QStringList runitVariables(); // TOLVMONITOR_SVDIR
QString serviceDir();

// A service name no other test uses: prefix, process id and a counter.
QString uniqueServiceName(const QString& prefix);

// runsv's supervise/status record as it is on disk.
struct RunitRecord {
    bool valid = false;
    quint32 pid = 0;
    bool paused = false;
    char want = 0;
    bool gotTerm = false;
    int state = 0; // 0 down, 1 run, 2 finish
};
RunitRecord readRunitRecord(const QString& folder);

// Waits in real time, at most `timeoutMs`, until `condition` holds; whether it did.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000);
// Until runsv supervises the folder (runsvdir looks for new folders about every 5 s).
bool waitSupervised(const QString& folder, int timeoutMs = 20000);
bool waitRecord(const QString& folder, const std::function<bool(const RunitRecord&)>& condition,
                int timeoutMs = 20000);
// A run script whose process ignores SIGTERM, so that a stop never ends. It creates the file
// "armado" in its folder once the signal is ignored: wait for it before stopping.
extern const QByteArray kRunIgnoringTerm;
bool waitArmed(const QString& folder);

// Writes one control byte to runsv, as `sv` does.
bool sendControl(const QString& folder, char command);

// A service folder made for one test in `dir` (built aside, renamed into place) holding the
// given files ("run", "check", "finish", "down"...), all executable; at the end it is stopped,
// unregistered and deleted.
using ServiceFiles = QMap<QString, QByteArray>;
class TestService {
public:
    TestService(const QString& dir, const QString& name, const ServiceFiles& files);
    ~TestService();
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    const QString& name() const { return m_name; }
    QString folder() const { return m_dir + QLatin1Char('/') + m_name; }

private:
    QString m_dir, m_name;
};

// Removes a service at the end of a scope if it is still installed (a test that failed half-way).
class RemoveService {
public:
    RemoveService(QString dir, QString name) : m_dir(std::move(dir)), m_name(std::move(name)) {}
    ~RemoveService();
    RemoveService(const RemoveService&) = delete;
    RemoveService& operator=(const RemoveService&) = delete;

private:
    QString m_dir, m_name;
};

// A runsvdir of the test's own, on a temporary folder; stopped with SIGHUP (which also stops
// its services) and waited for at the end.
class PrivateRunsvdir {
public:
    PrivateRunsvdir();
    ~PrivateRunsvdir();
    PrivateRunsvdir(const PrivateRunsvdir&) = delete;
    PrivateRunsvdir& operator=(const PrivateRunsvdir&) = delete;

    QString dir() const { return m_dir.path(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    void stop();
    // The runsv this runsvdir started for the service `name`; 0 when there is none.
    qint64 runsvPid(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

} // namespace testsupport
