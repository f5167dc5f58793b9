/*
 * Gets the temporary folder, host name and program path from the environment, the system and Qt.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <unistd.h>

namespace platform {

QString tempDir() {
    const QString tmp = qEnvironmentVariable("TMPDIR");
    return QDir::toNativeSeparators(tmp.isEmpty() ? QStringLiteral("/tmp") : tmp);
}

QString hostName() {
    char nome[256] = {};
    // The last byte is held back from the call, so the zeroed buffer stays terminated even when
    // the name is cut.
    if (gethostname(nome, sizeof(nome) - 1) != 0) {
        return {};
    }
    return QString::fromLocal8Bit(nome);
}

QString programFilePath() {
    if (QCoreApplication::instance() != nullptr) {
        return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    }
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

} // namespace platform
