#pragma once

#include "reports/ArquivoZip.h"

#include <QList>
#include <QSaveFile>
#include <QString>
#include <QXmlStreamWriter>

// The local side of the report tasks: the folder they build their files in and the XML
// documents waiting there to be packed.
namespace relatorios {

// <root>/backup, created when it does not exist; raises platform::Error naming it otherwise.
QString criarPastaRelatorios();

// Every file of `pasta` whose name matches *.xml in any letter case, in name order, each to be
// stored under its bare name. Folders are skipped.
QList<compactacao::ItemZip> documentosXml(const QString& pasta);

// Deletes those files; one that cannot be deleted stays where it is.
void apagarDocumentosXml(const QString& pasta);

// An XML document of a report: declaration, UTF-8, indented. It is written under a temporary
// name and takes its own only at gravar(), so a document cut short by an error never lies in the
// folder for an archive to take in, and an older file of that name stays as it was.
class DocumentoXml {
public:
    // Raises platform::Error naming the file when it cannot be created.
    explicit DocumentoXml(const QString& caminho);
    QXmlStreamWriter& xml() { return m_xml; }
    // Ends the document and gives it its name; raises platform::Error when that fails.
    void gravar();

private:
    QSaveFile m_arquivo;
    QXmlStreamWriter m_xml;
};

} // namespace relatorios
