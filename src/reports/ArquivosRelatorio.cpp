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

DocumentoXml::DocumentoXml(const QString& caminho) : m_arquivo(caminho), m_xml(&m_arquivo) {
    // Where no temporary file can be made beside it, QSaveFile would otherwise write in place.
    m_arquivo.setDirectWriteFallback(false);
    if (!m_arquivo.open(QIODevice::WriteOnly)) {
        throw platform::Error(
            QStringLiteral("Erro ao criar o arquivo %1: %2").arg(caminho, m_arquivo.errorString()));
    }
    m_xml.setAutoFormatting(true);
    m_xml.writeStartDocument();
}

void DocumentoXml::gravar() {
    m_xml.writeEndDocument();
    if (m_xml.hasError() || !m_arquivo.commit()) {
        throw platform::Error(QStringLiteral("Erro ao gravar o arquivo %1: %2")
                                  .arg(m_arquivo.fileName(), m_arquivo.errorString()));
    }
}

} // namespace relatorios
