#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace db {

// The named values of a statement, such as {{":vp1", codigo}}.
using Valores = QList<QPair<QString, QVariant>>;

// Prepares and runs one statement on an open connection with its named values bound, and
// returns the query positioned before its first row. Raises platform::Error with the database's
// reason when it fails, also on a closed connection, whose queries would fail without a text.
QSqlQuery executar(const QSqlDatabase& conexao, const QString& sql, const Valores& valores = {});

} // namespace db
