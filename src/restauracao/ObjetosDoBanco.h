#pragma once

#include "platform/Result.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// MariaDB cannot rename a database, nor move a table that has triggers, or a view, into another
// one. A restore that replaces a database moves its content between databases with what the
// server offers: the tables in one atomic RENAME TABLE, the code (triggers, views, routines,
// events) dropped and created again from its own definitions.
namespace restauracao {

// A piece of code of a database as the server gives it back (SHOW CREATE), with what it was
// created under.
struct Codigo {
    enum class Tipo { Rotina, Gatilho, Visao, Evento };
    Tipo tipo;
    QString nome;
    QString tipoDeRotina; // PROCEDURE, FUNCTION
    QString definicao;
    QString sqlMode;
    QString fusoHorario; // events
};

struct ObjetosDoBanco {
    QString banco;
    QStringList tabelas; // base tables and sequences
    QList<Codigo> codigo;
    QString conjuntoDeCaracteres;
    QString ordenacao;
};

// Everything of `banco`; the reason when it cannot be read.
platform::Result<ObjetosDoBanco> lerObjetos(QSqlDatabase& conexao, const QString& banco);

// Replaces `banco` with `origem` (a database just restored), through `reserva` (a name for the
// old content while it is moved out): afterwards `banco` holds what `origem` held, with its code
// and character set, and `origem` and `reserva` are gone. When a step fails, `banco` is put back
// as it was as far as the server lets it; the reason says so, and says where the old content
// stays when it could not be put back.
platform::Status substituirBanco(QSqlDatabase& conexao, const QString& banco, const QString& origem,
                                 const QString& reserva);

} // namespace restauracao
