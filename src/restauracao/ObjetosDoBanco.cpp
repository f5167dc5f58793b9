/*
 * Reads what a database is made of and swaps one database for another on the same server.
 * lerObjetos collects the table names and the definition of each piece of code; substituirBanco
 * uses two such readings, taken before it changes anything, to move the old tables out to
 * `reserva`, the new ones in from `origem`, and to create the code again. Flags record how far the
 * swap got, and on a failure the steps are undone in reverse order. Code has to be dropped before
 * its tables move and created after they arrive, since the server does not move tables that have
 * triggers to another database.
 */
#include "restauracao/ObjetosDoBanco.h"

#include "db/Conexao.h"
#include "db/Consulta.h"
#include "platform/Error.h"
#include "restauracao/ReescritaDoDump.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace restauracao {

namespace {

// Names cannot be bound as parameters in DDL, so they go into the statement's text through
// `identificador`.
QString nomeSql(const QString& nome) {
    return QString::fromUtf8(identificador(nome.toUtf8()));
}

// Each part is quoted by itself, so that a dot inside a name is not taken for the separator.
QString qualificado(const QString& banco, const QString& nome) {
    return nomeSql(banco) + QLatin1Char('.') + nomeSql(nome);
}

// One statement that is no prepared statement (SHOW CREATE, DDL): the names in it are quoted.
QSqlQuery executarTexto(QSqlDatabase& conexao, const QString& sql) {
    // The text goes to exec directly, without prepare. A failure raises with the server's message
    // and the first 200 characters of the statement, as a definition can be very long.
    QSqlQuery consulta(conexao);
    if (!consulta.exec(sql)) {
        throw platform::Error(db::textoErro(consulta.lastError()) + QStringLiteral(" (") +
                              sql.left(200) + QLatin1Char(')'));
    }
    return consulta;
}

// Looked up by name because the SHOW CREATE statements put their columns in different places. A
// column that is not in the result gives an empty text, which lerDefinicao refuses when it is the
// definition.
QString coluna(const QSqlQuery& consulta, const char* nome) {
    return consulta.value(consulta.record().indexOf(QLatin1String(nome))).toString();
}

// Each kind of code has its own SHOW CREATE statement and its own name for the column with the
// text; `tipoDeRotina` goes into the statement as it is and matters for routines alone.
Codigo lerDefinicao(QSqlDatabase& conexao, const QString& banco, Codigo::Tipo tipo,
                    const QString& nome, const QString& tipoDeRotina = {}) {
    Codigo codigo{tipo, nome, tipoDeRotina, {}, {}, {}};
    QString comando;
    const char* colunaDaDefinicao = nullptr;
    switch (tipo) {
    case Codigo::Tipo::Rotina:
        comando = QStringLiteral("SHOW CREATE ") + tipoDeRotina;
        colunaDaDefinicao =
            tipoDeRotina == QLatin1String("FUNCTION") ? "Create Function" : "Create Procedure";
        break;
    case Codigo::Tipo::Gatilho:
        comando = QStringLiteral("SHOW CREATE TRIGGER");
        colunaDaDefinicao = "SQL Original Statement";
        break;
    case Codigo::Tipo::Visao:
        comando = QStringLiteral("SHOW CREATE VIEW");
        colunaDaDefinicao = "Create View";
        break;
    case Codigo::Tipo::Evento:
        comando = QStringLiteral("SHOW CREATE EVENT");
        colunaDaDefinicao = "Create Event";
        break;
    }
    QSqlQuery consulta =
        executarTexto(conexao, comando + QLatin1Char(' ') + qualificado(banco, nome));
    if (!consulta.next()) {
        throw platform::Error(QStringLiteral("a definição de %1 não pôde ser lida").arg(nome));
    }
    codigo.definicao = coluna(consulta, colunaDaDefinicao);
    // SHOW CREATE VIEW has no sql_mode column; the other kinds keep the mode they were created
    // under and need it again in `criar`.
    if (tipo != Codigo::Tipo::Visao) {
        codigo.sqlMode = coluna(consulta, "sql_mode");
    }
    // The times in an event's schedule are read in the session's time zone, so the zone is kept to
    // create the event with the same meaning.
    if (tipo == Codigo::Tipo::Evento) {
        codigo.fusoHorario = coluna(consulta, "time_zone");
    }
    // The server answers with a NULL definition when the account may not see the code. Raising
    // here stops a swap before anything is dropped, as a piece without its text could not be
    // created again.
    if (codigo.definicao.isEmpty()) {
        throw platform::Error(
            QStringLiteral("a definição de %1 veio vazia (faltam direitos?)").arg(nome));
    }
    return codigo;
}

// IF EXISTS lets the same list be dropped twice: the way back in substituirBanco drops code of
// which a part may already be gone.
QString comandoDeDescarte(const QString& banco, const Codigo& c) {
    switch (c.tipo) {
    case Codigo::Tipo::Rotina:
        return QStringLiteral("DROP %1 IF EXISTS %2")
            .arg(c.tipoDeRotina, qualificado(banco, c.nome));
    case Codigo::Tipo::Gatilho:
        return QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(qualificado(banco, c.nome));
    case Codigo::Tipo::Visao:
        return QStringLiteral("DROP VIEW IF EXISTS %1").arg(qualificado(banco, c.nome));
    case Codigo::Tipo::Evento:
        return QStringLiteral("DROP EVENT IF EXISTS %1").arg(qualificado(banco, c.nome));
    }
    return {};
}

// The code of `banco` that `tipos` name, dropped.
void descartar(QSqlDatabase& conexao, const QString& banco, const QList<Codigo>& codigo,
               std::initializer_list<Codigo::Tipo> tipos) {
    // `tipos` is a filter and not an order: the pieces are dropped in the order of `codigo`, which
    // is the order lerObjetos read them in.
    for (const Codigo& c : codigo) {
        if (std::find(tipos.begin(), tipos.end(), c.tipo) != tipos.end()) {
            executarTexto(conexao, comandoDeDescarte(banco, c));
        }
    }
}

void moverTabelas(QSqlDatabase& conexao, const QString& de, const QString& para,
                  const QStringList& tabelas) {
    // RENAME TABLE needs at least one pair, so a database without tables is a success with nothing
    // to do.
    if (tabelas.isEmpty()) {
        return;
    }
    QStringList pares;
    for (const QString& t : tabelas) {
        // For the tables t1 and t2 the statement becomes RENAME TABLE de.t1 TO para.t1, de.t2 TO
        // para.t2, with each name quoted.
        pares << qualificado(de, t) + QStringLiteral(" TO ") + qualificado(para, t);
    }
    // One statement: all of them move, or none.
    executarTexto(conexao, QStringLiteral("RENAME TABLE ") + pares.join(QStringLiteral(", ")));
}

// The code created in `banco`, its references to `de` (the database it was read from) turned
// into `banco`; routines first (triggers and views may call them), views in the order their
// dependencies allow, events last.
void criar(QSqlDatabase& conexao, const QString& banco, const QList<Codigo>& codigo,
           const QString& de) {
    // The definitions of routines, triggers and events may name their objects without a database,
    // so the current database decides where they are created. The connection stays on `banco`
    // afterwards.
    executarTexto(conexao, QStringLiteral("USE ") + nomeSql(banco));
    // Read before criarUm changes either setting, so that the caller's session gets both back at
    // the end.
    QSqlQuery modo =
        executarTexto(conexao, QStringLiteral("SELECT @@SESSION.sql_mode, @@SESSION.time_zone"));
    modo.next();
    const QString modoAnterior = modo.value(0).toString();
    const QString fusoAnterior = modo.value(1).toString();
    // An empty `de` means that the code returns to the database it was read from, and its text is
    // used unchanged. Otherwise the references are rewritten; what `concluir` returns belongs to
    // the end of the text and must be appended, or the definition would be cut short.
    const auto definicao = [&](const Codigo& c) {
        if (de.isEmpty() || de == banco) {
            return c.definicao;
        }
        RenomeadorDeBanco renomeador(de.toUtf8(), identificador(banco.toUtf8()));
        QByteArray texto = renomeador.renomear(c.definicao.toUtf8());
        texto += renomeador.concluir();
        return QString::fromUtf8(texto);
    };
    // The server stores the session's sql_mode with a routine, trigger or event, and its time zone
    // with an event. Both must therefore be set before the CREATE runs, or the code could later
    // behave differently from the one that was read.
    const auto criarUm = [&](const Codigo& c) {
        // A view keeps no mode of its own.
        if (c.tipo != Codigo::Tipo::Visao) {
            db::executar(
                conexao, QStringLiteral("SET SESSION sql_mode = :m"),
                {{QStringLiteral(":m"), c.sqlMode.isNull() ? QStringLiteral("") : c.sqlMode}});
        }
        // Filled by lerDefinicao for events alone; for the other kinds the session's zone is left
        // as it is.
        if (!c.fusoHorario.isEmpty()) {
            db::executar(conexao, QStringLiteral("SET SESSION time_zone = :z"),
                         {{QStringLiteral(":z"), c.fusoHorario}});
        }
        executarTexto(conexao, definicao(c));
    };
    // Puts the session's mode and zone back on every way out, an exception included. It runs its
    // own query and ignores the result, because an exception must not leave a destructor. The
    // references stay valid since both texts are declared before it.
    struct Restaurar {
        QSqlDatabase& conexao;
        const QString& modo;
        const QString& fuso;
        ~Restaurar() {
            QSqlQuery q(conexao);
            q.prepare(QStringLiteral("SET SESSION sql_mode = :m, time_zone = :z"));
            q.bindValue(QStringLiteral(":m"), modo);
            q.bindValue(QStringLiteral(":z"), fuso);
            q.exec();
        }
    } restaurar{conexao, modoAnterior, fusoAnterior};
    // One pass per kind. Within a kind the order of `codigo` is kept, which for triggers is the
    // order in which those of the same table and event fire.
    for (const Codigo::Tipo tipo : {Codigo::Tipo::Rotina, Codigo::Tipo::Gatilho}) {
        for (const Codigo& c : codigo) {
            if (c.tipo == tipo) {
                criarUm(c);
            }
        }
    }
    // Views are set apart because their list comes by name, which says nothing of which view needs
    // which.
    QList<Codigo> visoes;
    for (const Codigo& c : codigo) {
        if (c.tipo == Codigo::Tipo::Visao) {
            visoes << c;
        }
    }
    // A view on a view can only follow it: the rest is tried again while one goes through.
    while (!visoes.isEmpty()) {
        // With views a on b, b on c and c on a table, the first round creates c alone, the second
        // b and the third a. Each round must create at least one view, so the loop ends after at
        // most as many rounds as there are views.
        QList<Codigo> faltam;
        QString ultimoErro;
        for (const Codigo& v : visoes) {
            try {
                criarUm(v);
            } catch (const std::exception& e) {
                faltam << v;
                ultimoErro = platform::mensagemDe(e);
            }
        }
        // No view went through in this round, so another would fail the same way: one is broken
        // for another reason or they need each other. The last error is the one reported.
        if (faltam.size() == visoes.size()) {
            throw platform::Error(ultimoErro);
        }
        visoes = faltam;
    }
    // An event may run as soon as it exists, so the tables, routines and views it could use have
    // to be there first.
    for (const Codigo& c : codigo) {
        if (c.tipo == Codigo::Tipo::Evento) {
            criarUm(c);
        }
    }
}

} // namespace

// `codigo` is filled with routines, triggers, views and events, in that order. One definition that
// cannot be read fails the whole reading, so a caller does not get a partial list to drop and
// create from.
platform::Result<ObjetosDoBanco> lerObjetos(QSqlDatabase& conexao, const QString& banco) {
    try {
        ObjetosDoBanco objetos;
        objetos.banco = banco;
        const db::Valores valor{{QStringLiteral(":b"), banco}};
        QSqlQuery esquema = db::executar(
            conexao,
            QStringLiteral("SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM "
                           "information_schema.SCHEMATA WHERE SCHEMA_NAME = :b"),
            valor);
        // Without a row both texts stay empty, and substituirBanco then leaves the character set
        // alone.
        if (esquema.next()) {
            objetos.conjuntoDeCaracteres = esquema.value(0).toString();
            objetos.ordenacao = esquema.value(1).toString();
        }
        QSqlQuery rotinas = db::executar(
            conexao,
            QStringLiteral("SELECT ROUTINE_NAME, ROUTINE_TYPE FROM information_schema.ROUTINES "
                           "WHERE ROUTINE_SCHEMA = :b ORDER BY ROUTINE_TYPE, ROUTINE_NAME"),
            valor);
        // The names are read to the end before the first SHOW CREATE, so that no other statement
        // runs on the connection in the middle of the rows. Triggers and events are read the same
        // way.
        QList<QPair<QString, QString>> nomesDeRotinas;
        while (rotinas.next()) {
            nomesDeRotinas.append({rotinas.value(0).toString(), rotinas.value(1).toString()});
        }
        for (const auto& [nome, tipo] : nomesDeRotinas) {
            objetos.codigo << lerDefinicao(conexao, banco, Codigo::Tipo::Rotina, nome, tipo);
        }
        QSqlQuery tabelas = db::executar(
            conexao,
            QStringLiteral("SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES WHERE "
                           "TABLE_SCHEMA = :b ORDER BY TABLE_NAME"),
            valor);
        QStringList visoes;
        while (tabelas.next()) {
            // What is not a view counts as a table and is moved with RENAME TABLE; views become
            // code, since they have to be created again.
            if (tabelas.value(1).toString() == QLatin1String("VIEW")) {
                visoes << tabelas.value(0).toString();
            } else {
                objetos.tabelas << tabelas.value(0).toString();
            }
        }
        // ACTION_ORDER is the firing order among triggers of the same table, timing and event.
        // Created again in this order, they keep it.
        QSqlQuery gatilhos = db::executar(
            conexao,
            QStringLiteral("SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE "
                           "TRIGGER_SCHEMA = :b ORDER BY EVENT_OBJECT_TABLE, ACTION_TIMING, "
                           "EVENT_MANIPULATION, ACTION_ORDER"),
            valor);
        QStringList nomesDeGatilhos;
        while (gatilhos.next()) {
            nomesDeGatilhos << gatilhos.value(0).toString();
        }
        for (const QString& nome : nomesDeGatilhos) {
            objetos.codigo << lerDefinicao(conexao, banco, Codigo::Tipo::Gatilho, nome);
        }
        for (const QString& nome : visoes) {
            objetos.codigo << lerDefinicao(conexao, banco, Codigo::Tipo::Visao, nome);
        }
        QSqlQuery eventos =
            db::executar(conexao,
                         QStringLiteral("SELECT EVENT_NAME FROM information_schema.EVENTS WHERE "
                                        "EVENT_SCHEMA = :b ORDER BY EVENT_NAME"),
                         valor);
        QStringList nomesDeEventos;
        while (eventos.next()) {
            nomesDeEventos << eventos.value(0).toString();
        }
        for (const QString& nome : nomesDeEventos) {
            objetos.codigo << lerDefinicao(conexao, banco, Codigo::Tipo::Evento, nome);
        }
        return objetos;
    } catch (const std::exception& e) {
        return platform::failure(QStringLiteral("o conteúdo do banco %1 não pôde ser lido: %2")
                                     .arg(banco, platform::mensagemDe(e)));
    }
}

// Both readings come before the first change, so a database that cannot be read ends the call with
// the server untouched. The connection needs the rights to create, drop and move in the three
// databases.
platform::Status substituirBanco(QSqlDatabase& conexao, const QString& banco, const QString& origem,
                                 const QString& reserva) {
    const platform::Result<ObjetosDoBanco> antigos = lerObjetos(conexao, banco);
    if (!antigos) {
        return platform::failure(antigos.error());
    }
    const platform::Result<ObjetosDoBanco> novos = lerObjetos(conexao, origem);
    if (!novos) {
        return platform::failure(novos.error());
    }
    // How far it went, for putting `banco` back.
    bool reservaCriada = false, codigoAntigoFora = false, tabelasAntigasFora = false,
         tabelasNovasDentro = false;
    try {
        // No IF NOT EXISTS: when `reserva` already exists the step fails with reservaCriada still
        // false, and the way back does not drop a database that this call did not create.
        executarTexto(conexao, QStringLiteral("CREATE DATABASE ") + nomeSql(reserva));
        reservaCriada = true;
        codigoAntigoFora = true; // a part may be gone when this fails
        // Triggers would stop the tables from moving and views cannot move. Events and routines go
        // too, as the new ones may have the same names.
        descartar(conexao, banco, antigos->codigo,
                  {Codigo::Tipo::Evento, Codigo::Tipo::Visao, Codigo::Tipo::Gatilho,
                   Codigo::Tipo::Rotina});
        moverTabelas(conexao, banco, reserva, antigos->tabelas);
        tabelasAntigasFora = true;
        // Routines and events of `origem` do not hinder the move, so they stay and go with the
        // database at the end. Their definitions are already in `novos`.
        descartar(conexao, origem, novos->codigo, {Codigo::Tipo::Visao, Codigo::Tipo::Gatilho});
        moverTabelas(conexao, origem, banco, novos->tabelas);
        tabelasNovasDentro = true;
        // The definitions may still name `origem`, which is dropped below, so its name is turned
        // into `banco` on the way.
        criar(conexao, banco, novos->codigo, origem);
        if (!novos->conjuntoDeCaracteres.isEmpty()) {
            executarTexto(conexao,
                          QStringLiteral("ALTER DATABASE %1 CHARACTER SET %2 COLLATE %3")
                              .arg(nomeSql(banco), novos->conjuntoDeCaracteres, novos->ordenacao));
        }
    } catch (const std::exception& e) {
        QString motivo = QStringLiteral("o banco %1 não pôde ser substituído: %2")
                             .arg(banco, platform::mensagemDe(e));
        try {
            // The new tables leave first, their code dropped before them, because tables of the
            // same name could not come back while they are in `banco`.
            if (tabelasNovasDentro) {
                descartar(conexao, banco, novos->codigo,
                          {Codigo::Tipo::Evento, Codigo::Tipo::Visao, Codigo::Tipo::Gatilho,
                           Codigo::Tipo::Rotina});
                moverTabelas(conexao, banco, origem, novos->tabelas);
            }
            if (tabelasAntigasFora) {
                moverTabelas(conexao, reserva, banco, antigos->tabelas);
            }
            if (codigoAntigoFora) {
                // Dropped once more because the first attempt may have stopped halfway: a piece
                // still there would make its CREATE fail. The empty last argument keeps the old
                // definitions word for word.
                descartar(conexao, banco, antigos->codigo,
                          {Codigo::Tipo::Evento, Codigo::Tipo::Visao, Codigo::Tipo::Gatilho,
                           Codigo::Tipo::Rotina});
                criar(conexao, banco, antigos->codigo, {});
            }
            if (reservaCriada) {
                // Reached when the old tables are back in `banco` or had not left it, since RENAME
                // TABLE moves them together or not at all. An error in the steps above jumps over
                // this line, so `reserva` keeps the old content when it could not be returned.
                executarTexto(conexao, QStringLiteral("DROP DATABASE ") + nomeSql(reserva));
            }
            motivo += QStringLiteral("; o banco %1 ficou como era").arg(banco);
        } catch (const std::exception& volta) {
            motivo += QStringLiteral("; e não pôde voltar ao que era (%1): o seu conteúdo "
                                     "anterior está no banco %2")
                          .arg(platform::mensagemDe(volta), reserva);
        }
        return platform::failure(motivo);
    }
    // The replacement is done. What could not be dropped is found again by limparSobras: the
    // temporary database is dropped then, the old content is named.
    for (const QString& sobra : {origem, reserva}) {
        // The results are ignored because `banco` is already complete, and a leftover database
        // must not turn the swap into a failure. Dropping `reserva` discards the old content, so
        // there is no way back from here.
        QSqlQuery(conexao).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + nomeSql(sobra));
    }
    return platform::done();
}

} // namespace restauracao
