#pragma once

#include "platform/ServiceBackend.h"
#include "platform/ServiceManager.h"

#include <QByteArray>

namespace platform {

// systemd: a service is the unit NAME.service. A unit installed here is Type=notify: systemd
// shows it "activating" until the program sends READY=1 to $NOTIFY_SOCKET, then "active". It is
// enabled (started at boot) but not started by the install, as an automatic Windows service.
// Starts and stops wait for systemd's job to end; the unit bounds them with its timeouts.
class SystemdServiceManager final : public ServiceManager {
public:
    explicit SystemdServiceManager(QString unitDir = QStringLiteral("/etc/systemd/system"));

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
    // The steps of install() and uninstall(); they raise platform::Error.
    void installUnit(const QString& name, const QString& program, const QStringList& arguments,
                     const ServiceEnvironment& environment);
    void uninstallUnit(const QString& name);

    QString m_unitDir;
    ServiceProgress m_progress;
};

// What `systemctl show -p LoadState,ActiveState,SubState NAME` printed, read by key.
struct SystemdUnitState {
    bool known = false; // a LoadState was printed and it is not "not-found"
    QString loadState, activeState, subState;
};
SystemdUnitState parseSystemctlShow(const QByteArray& output);

// The state number of a unit: 1 inactive or failed, 2 activating, 3 deactivating, 4 active or
// reloading; 0 when it is not installed or its state is none of these.
int systemdState(const SystemdUnitState& unit);

// The unit file that runs `program` with `arguments` and `environment` in the foreground as the
// service `name`. Raises platform::Error for a program path systemd refuses (quotes, backslashes,
// control characters) and for a variable name that is not one.
QByteArray systemdUnitFile(const QString& name, const QString& program,
                           const QStringList& arguments,
                           const ServiceEnvironment& environment = {});

// The environment of a unit file written by systemdUnitFile: its Environment= lines read back.
ServiceEnvironment systemdUnitEnvironment(const QByteArray& unitFile);

// `text` as one word of a unit file's command line, taken literally: no splitting, no
// specifiers and, in an argument (not in the program path, where systemd expands none), no
// variables.
QString systemdQuote(const QString& text, bool isArgument);

} // namespace platform
