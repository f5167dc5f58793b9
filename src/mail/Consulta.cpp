/*
 * Prepares a statement, binds its values by name and executes it, throwing if the first or last
 * step fails. The returned query stands before its first row, so a reader must call next() first.
 */
#include "mail/Consulta.h"

#include "db/Conexao.h"
#include "platform/Error.h"

#include <QSqlError>

namespace mail {

QSqlQuery executar(const QSqlDatabase& conexao, const QString& sql,
                   const QList<QPair<QString, QVariant>>& valores) {
    QSqlQuery consulta(conexao);
    if (!consulta.prepare(sql)) {
        throw platform::Error(db::textoErro(consulta.lastError()));
    }
    for (const auto& [nome, valor] : valores) {
        consulta.bindValue(nome, valor);
    }
    if (!consulta.exec()) {
        throw platform::Error(db::textoErro(consulta.lastError()));
    }
    return consulta;
}

} // namespace mail
