/*
 * Builds the installation's fixed paths by joining a name to the root folder, which is read from
 * the environment again on each call.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {

QString rootDir() {
    const QString raiz = qEnvironmentVariable("TOLVARENA_ROOT");
    return QDir::toNativeSeparators(raiz.isEmpty() ? QStringLiteral("/opt/tolvarena") : raiz);
}

QString joinPath(const QString& a, const QString& b) {
    if (a.isEmpty()) {
        return b;
    }
    const QChar sep = QDir::separator();
    // A part that already ends in a separator gets no second one: "/" and "backup" give "/backup".
    if (a.endsWith(sep) || a.endsWith(QLatin1Char('/'))) {
        return a + b;
    }
    return a + sep + b;
}

QString erpConfigPath() {
    return joinPath(rootDir(), QStringLiteral("Config.ini"));
}
QString monitorSettingsPath() {
    return joinPath(rootDir(), QStringLiteral("TolvarenaMon.ini"));
}
QString installSettingsPath() {
    return joinPath(rootDir(), QStringLiteral("TolvMonitor.ini"));
}
QString backupDir() {
    return joinPath(rootDir(), QStringLiteral("backup"));
}

QString programDir() {
    // applicationDirPath needs the application object; before that exists the current folder is
    // used, so the answer can change once it is created.
    if (QCoreApplication::instance() != nullptr) {
        return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    }
    return QDir::toNativeSeparators(QDir::currentPath());
}

} // namespace platform
