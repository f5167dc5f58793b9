#pragma once

#include "platform/Result.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The operating system's service manager, in the terms the monitor asks its questions in: the
// Windows state numbers (1 stopped, 2 start pending, 3 stop pending, 4 running, 5 continue
// pending, 6 pause pending, 7 paused), a checkpoint that grows while a state change progresses
// and a hint of how long to wait before asking again.
namespace platform {

// Variables the service's program is started with, in this order. A supervisor starts services
// with an (almost) empty environment, so whatever the program learns from its environment has to
// be written into the service's definition.
using ServiceEnvironment = QList<QPair<QString, QString>>;

// A name a shell and systemd both take as a variable name: a letter or "_", then letters, digits
// and "_".
bool isValidVariableName(const QString& name);

struct ServiceStatus {
    int state = 0;
    quint32 checkPoint = 0;
    quint32 waitHintMs = 0;
};

class ServiceManager {
public:
    virtual ~ServiceManager() = default;

    // Every call says why it failed, in words for the log line: the manager cannot be reached,
    // refuses, or the service is not registered.

    // Whether a service of that name is registered; false for a name no service can have.
    virtual Result<bool> exists(const QString& name) = 0;
    // Its status, or why it cannot be read (not registered, no manager, no rights).
    virtual Result<ServiceStatus> query(const QString& name) = 0;
    // Asks for a start or a stop; the reason when the manager refuses or cannot be reached.
    virtual Status start(const QString& name) = 0;
    virtual Status stop(const QString& name) = 0;

    // Registration, used by the companion program. The program runs in the foreground as the
    // service, with `environment` in its environment; a new registration is stopped until
    // started. Fails also for a variable name that is not one.
    virtual Status install(const QString& name, const QString& program,
                           const QStringList& arguments,
                           const ServiceEnvironment& environment = {}) = 0;
    virtual Status uninstall(const QString& name) = 0;

    // The environment the installed definition of `name` gives its program, as install() wrote
    // it. Fails when the service is not installed here or its definition cannot be read.
    virtual Result<ServiceEnvironment> installedEnvironment(const QString& name) = 0;
    // Writes the definition of the installed service `name` again in the form install() writes
    // now, for `program` with `arguments` and the environment the installed definition carries,
    // so that an upgrade brings an existing service to the new form. The service's state is left
    // as it is: a running one keeps running on its old definition until its next start.
    virtual Status rewrite(const QString& name, const QString& program,
                           const QStringList& arguments) = 0;
};

// The manager of this machine: systemd when it is the init system, else runit on the service
// folder $TOLVMONITOR_SVDIR (default /etc/service). A test may install its own.
ServiceManager& serviceManager();
void setServiceManager(ServiceManager* manager); // nullptr restores the machine's

} // namespace platform
