#pragma once

#include "reports/ArquivoZip.h"

#include <QList>
#include <QString>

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

} // namespace relatorios
