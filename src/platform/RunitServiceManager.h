#pragma once

#include "platform/ServiceBackend.h"
#include "platform/ServiceManager.h"

#include <QByteArray>
#include <functional>

namespace platform {

// runit: each service is a folder in a service directory watched by `runsvdir`, which starts one
// `runsv` per folder. A folder holds `run` (the program in the foreground), optionally `check`
// (exits 0 when the service is ready) and `down` (not started when the supervisor picks it up);
// runsv keeps its state in `supervise/`.
//
// A service is registered once a runsv has supervised its folder: a folder no runsv has seen yet
// (runsvdir looks for new ones about every 5 s) is not registered; one whose runsv has gone is
// registered without a state, like a Windows service the manager can no longer open. install()
// returns only once the supervisor has taken the new service.
//
// A service installed here is registered stopped (`down`); its first start removes `down`, so
// from then on it comes up with the supervisor after a reboot, as an automatic Windows service
// does. Its `run` script names a file in $TOLV_READY_FILE: the program writes its own process id
// there once it is ready, and the `check` script compares it with the pid runsv started.
class RunitServiceManager final : public ServiceManager {
public:
    // An empty folder stands for $TOLVMONITOR_SVDIR, else /etc/service, read on every call.
    explicit RunitServiceManager(QString serviceDir = {});

    QString serviceDir() const;

    Result<bool> exists(const QString& name) override;
    Result<ServiceStatus> query(const QString& name) override;
    Status start(const QString& name) override;
    Status stop(const QString& name) override;
    Status install(const QString& name, const QString& program, const QStringList& arguments,
                   const ServiceEnvironment& environment = {}) override;
    Status uninstall(const QString& name) override;
    Result<ServiceEnvironment> installedEnvironment(const QString& name) override;
    Status rewrite(const QString& name, const QString& program,
                   const QStringList& arguments) override;

private:
    QString folderOf(const QString& name) const;
    // Done when a runsv has taken the service's folder; else why not.
    Status registered(const QString& name) const;
    // The steps of install() and rewrite(); they raise platform::Error.
    void installFolder(const QString& name, const QString& program, const QStringList& arguments,
                       const ServiceEnvironment& environment);
    void rewriteFolder(const QString& name, const QString& program, const QStringList& arguments);

    QString m_serviceDir;
    ServiceProgress m_progress;
};

// The state number of runsv's 20-byte `supervise/status` record (0 when it is not such a record).
// `checkPasses` is asked only about a process that runs and is wanted up.
int runitState(const QByteArray& status, const std::function<bool()>& checkPasses);

// The `run` script: exports `environment` and execs `program` with `arguments`, every value taken
// literally. Raises platform::Error for a variable name that is not one.
QByteArray runitRunScript(const QString& program, const QStringList& arguments,
                          const ServiceEnvironment& environment);

// The environment of a run script written by runitRunScript: its NAME='value' lines read back.
ServiceEnvironment runitRunScriptEnvironment(const QByteArray& script);

// `text` as one word of a POSIX shell command line, taken literally whatever it holds.
QString shellQuote(const QString& text);

} // namespace platform
