/*
 * Takes each statement through check, prepare, bind and exec in that order; a failure to prepare
 * or run raises platform::Error, so callers never receive a query that did not run.
 */
#include "db/Consulta.h"

#include "db/Conexao.h"
#include "platform/Error.h"

#include <QSqlError>

namespace db {

QSqlQuery executar(const QSqlDatabase& conexao, const QString& sql, const Valores& valores) {
    exigirAberta(conexao);
    QSqlQuery consulta(conexao);
    if (!consulta.prepare(sql)) {
        throw platform::Error(textoErro(consulta.lastError()));
    }
    for (const auto& [nome, valor] : valores) {
        consulta.bindValue(nome, valor);
    }
    if (!consulta.exec()) {
        throw platform::Error(textoErro(consulta.lastError()));
    }
    return consulta;
}

} // namespace db
