/*
 * Holds the rules for service backends: which states are pending, which names may go into a path
 * or a script, and how repeated queries of a pending state become a growing checkpoint.
 */
#include "platform/ServiceBackend.h"

#include "platform/Error.h"

#include <QRegularExpression>

namespace platform {

bool isPendingState(int state) {
    return state == 2 || state == 3 || state == 5 || state == 6;
}

bool isValidServiceName(const QString& name) {
    // One character plus up to 199 more, with no slash in either set.
    static const QRegularExpression valido(
        QStringLiteral("^[A-Za-z0-9_@-][A-Za-z0-9_.@-]{0,199}$"));
    return valido.match(name).hasMatch();
}

bool isValidVariableName(const QString& name) {
    static const QRegularExpression valido(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return valido.match(name).hasMatch();
}

void requireVariableNames(const ServiceEnvironment& environment) {
    for (const auto& [name, value] : environment) {
        if (!isValidVariableName(name)) {
            throw Error(QStringLiteral("Nome de variavel de ambiente invalido: \"%1\"").arg(name));
        }
    }
}

ServiceStatus ServiceProgress::report(const QString& name, int state) {
    ServiceStatus status;
    status.state = state;
    const std::lock_guard lock(m_mutex);
    if (!isPendingState(state)) {
        m_progress.remove(name);
        return status;
    }
    Progress& progress = m_progress[name];
    if (progress.state != state) {
        // A new pending state restarts the count: queries that see 2, 2, 3 report the checkpoints
        // 1, 2, 1.
        progress = Progress{state, 0};
    }
    ++progress.checkPoint;
    status.checkPoint = progress.checkPoint;
    status.waitHintMs = kPendingWaitHintMs;
    return status;
}

} // namespace platform
