/*
 * Reads activity-log files back as lists of lines. The overload for one day keeps its lines whole;
 * the other goes through the backup folder and cuts the last field of each line, so that results
 * do not depend on the clock.
 */
#include "support/LogSupport.h"

#include "log/LogSistema.h"
#include "platform/Paths.h"

#include <QDir>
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

QStringList logLines() {
    QStringList lines;
    const QDir backup(platform::backupDir());
    // Sorted by file name, so lines from several files follow that order.
    for (const QString& name :
         backup.entryList({QStringLiteral("Log*.txt")}, QDir::Files, QDir::Name)) {
        QFile file(backup.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        QByteArray content = file.readAll();
        if (content.startsWith("\xEF\xBB\xBF")) {
            content.remove(0, 3);
        }
        for (const QString& line : QString::fromUtf8(content).split(QStringLiteral("\r\n"))) {
            if (!line.isEmpty()) {
                // "1|a|b|ok||10:00" becomes "1|a|b|ok|". A line without a bar stays whole, since
                // left(-1) returns everything.
                lines << line.left(line.lastIndexOf(QLatin1Char('|')));
            }
        }
    }
    return lines;
}

} // namespace testsupport
