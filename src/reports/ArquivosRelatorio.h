#pragma once

#include "compactacao/ArquivoZip.h"
#include "platform/ArquivoSubstituto.h"
#include "platform/Result.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QXmlStreamWriter>

// The local side of the report tasks: the folder they build their files in and the XML
// documents waiting there to be packed.
namespace relatorios {

// <root>/backup, created (owner-only) when it does not exist; raises platform::Error naming it
// otherwise.
QString criarPastaRelatorios();

// Every regular file of `pasta` whose name matches *.xml in any letter case, in name order, each
// to be stored under its bare name. Folders, links (a planted link would send out the file it
// names) and temporary files of a document being written are skipped.
QList<compactacao::ItemZip> documentosXml(const QString& pasta);

// Deletes those files, and links named so (the link, never what it names); one that cannot be
// deleted stays where it is.
void apagarDocumentosXml(const QString& pasta);

// `texto` without the characters XML 1.0 cannot hold (control characters other than tab, line
// feed and carriage return, U+FFFE, U+FFFF, unpaired surrogates): a name typed into the ERP with
// such a character must not make the whole document unwritable.
QString textoXml(const QString& texto);

// Writes the element `elemento` holding textoXml(texto); raises platform::Error naming the
// element when the writer fails.
void escreverTexto(QXmlStreamWriter& xml, const QString& elemento, const QString& texto);

// An XML document of a report: declaration, UTF-8, indented. It is built in memory (a report
// is small) and written as an ArquivoSubstituto, so a document cut short by an error never lies
// in the folder for an archive to take in, and an older file of that name stays as it was.
class DocumentoXml {
public:
    // Raises platform::Error naming the file when it cannot be created.
    explicit DocumentoXml(const QString& caminho);
    QXmlStreamWriter& xml() { return m_xml; }
    // Ends the document and gives it its name; raises platform::Error when that fails.
    void gravar();

private:
    platform::ArquivoSubstituto m_arquivo;
    QByteArray m_dados;
    QXmlStreamWriter m_xml;
};

} // namespace relatorios
