#pragma once

#include "platform/Error.h"
#include "platform/ServiceManager.h"

#include <QHash>
#include <QString>
#include <mutex>

namespace platform {

// Neither runit nor systemd tells how far a start or a stop has got. While a service stays in a
// pending state its checkpoint grows by one at every query and the hint asks to look again in
// kPendingWaitHintMs; a settled state reports 0 and 0, so a change that falls back to its old
// state shows as a checkpoint going down, as the Windows manager reports it.
class ServiceProgress {
public:
    static constexpr quint32 kPendingWaitHintMs = 200;

    ServiceStatus report(const QString& name, int state);

private:
    struct Progress {
        int state = 0;
        quint32 checkPoint = 0;
    };
    std::mutex m_mutex;
    QHash<QString, Progress> m_progress;
};

bool isPendingState(int state);

// Whether `name` can name a service: letters, digits and "_.@-", not starting with a dot, so
// it never leaves the service directory nor hides from the supervisor.
bool isValidServiceName(const QString& name);
// Raises platform::Error naming the first variable name that is not one.
void requireVariableNames(const ServiceEnvironment& environment);

// The managers build a registration in steps that raise platform::Error; the manager's calls
// hand the reason on as their result instead.
template <typename Steps> auto reasonOf(Steps&& steps) -> Result<decltype(steps())> {
    try {
        return steps();
    } catch (const Error& e) {
        return failure(e.mensagem());
    }
}
template <typename Steps> Status statusOf(Steps&& steps) {
    return reasonOf([&steps] {
        steps();
        return Done{};
    });
}

} // namespace platform
