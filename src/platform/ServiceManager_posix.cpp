#include "platform/RunitServiceManager.h"
#include "platform/ServiceManager.h"
#include "platform/SystemdServiceManager.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>

namespace platform {

namespace {

std::atomic<ServiceManager*> g_installed{nullptr};

bool systemdIsInit() {
    QFile comm(QStringLiteral("/proc/1/comm"));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "systemd") {
        return true;
    }
    return QFileInfo::exists(QStringLiteral("/run/systemd/system"));
}

} // namespace

ServiceManager& serviceManager() {
    if (ServiceManager* installed = g_installed.load()) {
        return *installed;
    }
    static RunitServiceManager runit;
    static SystemdServiceManager systemd;
    // A service folder named on purpose wins, also on a machine that boots with systemd: that is
    // how runit is used beside systemd, and how the tests keep away from the machine's services.
    if (!qEnvironmentVariableIsEmpty("TOLVMONITOR_SVDIR")) {
        return runit;
    }
    return systemdIsInit() ? static_cast<ServiceManager&>(systemd) : runit;
}

void setServiceManager(ServiceManager* manager) {
    g_installed.store(manager);
}

} // namespace platform
