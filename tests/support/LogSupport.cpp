#include "support/LogSupport.h"

#include "log/LogSistema.h"

#include <QFile>

namespace testsupport {

QStringList logLines(int handle, const QDate& dia) {
    QFile arquivo(logsistema::nomeArquivo(handle, dia));
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return {};
    }
    QString texto = QString::fromUtf8(arquivo.readAll());
    texto.remove(QChar(0xFEFF));
    return texto.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace testsupport
