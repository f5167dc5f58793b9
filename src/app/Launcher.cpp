#include "app/Launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace app {

bool DesktopLauncher::openFile(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DesktopLauncher::startDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

} // namespace app
