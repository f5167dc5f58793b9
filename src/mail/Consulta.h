#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace mail {

// Prepares and runs one statement on a connection with its named values bound; raises
// platform::Error with the database's reason when it fails.
QSqlQuery executar(const QSqlDatabase& conexao, const QString& sql,
                   const QList<QPair<QString, QVariant>>& valores = {});

} // namespace mail
