#pragma once

#include "platform/Result.h"

#include <QString>

namespace relatorios {

// The text of the report query `nome` (estatistica_uso, visao_geral_01 ... visao_geral_10),
// exactly as the ERP's rules were written down: the program carries them as the resource files
// of reports/consultas, which the benchmark and the data generator's test run too, and never
// retypes them. Parameters stay named placeholders, bound when the query runs. Fails when the
// program carries no query of that name.
platform::Result<QString> textoDaConsulta(const QString& nome);

} // namespace relatorios
