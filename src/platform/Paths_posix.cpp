#include "platform/Paths.h"

#include <QDir>
#include <unistd.h>

namespace platform {

QString tempDir() {
    const QString tmp = qEnvironmentVariable("TMPDIR");
    return QDir::toNativeSeparators(tmp.isEmpty() ? QStringLiteral("/tmp") : tmp);
}

QString hostName() {
    char nome[256] = {};
    if (gethostname(nome, sizeof(nome) - 1) != 0) {
        return {};
    }
    return QString::fromLocal8Bit(nome);
}

} // namespace platform
