#include "reports/ArquivosRelatorio.h"

#include "platform/Error.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>

namespace relatorios {

namespace {

QFileInfoList xmlDaPasta(const QString& pasta) {
    // Name filters of QDir ignore letter case unless told otherwise, and the order ignores it
    // too: both as the Windows file search the reports were written for.
    return QDir(pasta).entryInfoList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden,
                                     QDir::Name | QDir::IgnoreCase);
}

} // namespace

QString criarPastaRelatorios() {
    const QString pasta = platform::backupDir();
    if (!QDir().mkpath(pasta)) {
        throw platform::Error(QStringLiteral("Erro ao criar a pasta %1").arg(pasta));
    }
    return pasta;
}

QList<compactacao::ItemZip> documentosXml(const QString& pasta) {
    QList<compactacao::ItemZip> itens;
    for (const QFileInfo& arquivo : xmlDaPasta(pasta)) {
        itens << compactacao::ItemZip{arquivo.filePath(), arquivo.fileName()};
    }
    return itens;
}

void apagarDocumentosXml(const QString& pasta) {
    for (const QFileInfo& arquivo : xmlDaPasta(pasta)) {
        QFile::remove(arquivo.filePath());
    }
}

} // namespace relatorios
