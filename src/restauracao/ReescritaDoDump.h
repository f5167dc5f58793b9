#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// The backup's dumps are made with the statement that creates their database: they carry
// CREATE DATABASE, USE and ALTER DATABASE lines that name the original, comments that name it,
// and the routines, triggers, events and views of the database may name it in their code. Fed
// as they are to the client they restore over the original database, whatever database the
// client was started on. What is here reads a dump as it streams and makes everything in it
// land in another database, never reading the whole dump into memory.
namespace restauracao {

// Receives the bytes of a text as they are produced.
using Saida = std::function<platform::Status(const char* dados, qsizetype tamanho)>;

// The name as an SQL identifier: in backquotes, a backquote in it doubled.
QByteArray identificador(const QByteArray& nome);

// Replaces every reference to the database `de` in SQL code (`de`.x or de.x, outside strings
// and comments) with `para`, piece by piece: what may continue in the next piece is held back
// and given with it. Data is never rewritten.
class RenomeadorDeBanco {
public:
    RenomeadorDeBanco(QByteArray de, QByteArray para);

    // The rewritten text of `texto`, less what may still belong to a token of the next piece.
    QByteArray renomear(const QByteArray& texto);
    // What was held back, at the end of the text.
    QByteArray concluir();

    // Whether the text so far ends inside a string, a quoted name or a comment.
    bool dentroDeTexto() const { return m_estado != Estado::Codigo; }

private:
    enum class Estado { Codigo, Aspas, AspasDuplas, ComentarioDeLinha, ComentarioDeBloco };
    QByteArray processar(const QByteArray& texto, bool fim);

    QByteArray m_de;
    QByteArray m_para; // as an identifier
    Estado m_estado = Estado::Codigo;
    QByteArray m_guardado; // the start of a token that the next piece may continue
    // The last character of code before a name: a name after "." is a table's or a column's.
    char m_anterior = '\0';
};

// The name at the start of `texto` (after blanks): a quoted identifier (`a``b`) or a bare word;
// empty when there is none. `fim` gets the position after it.
QByteArray nomeNoInicio(const QByteArray& texto, qsizetype& fim);

// A dump rewritten as it streams into one that restores into `destino` alone:
// - CREATE DATABASE of the original becomes ALTER DATABASE `destino` with the original's
//   character set and collation (the database is created beforehand by the restore, which must
//   know whether it made it), USE and ALTER DATABASE name `destino`, and comment lines that name
//   the original are left out;
// - every reference to the original in the code of routines, triggers, events and views names
//   `destino` instead, so that no trigger of the copy writes into the original;
// - events are created disabled: a restored copy must not run the client's scheduled jobs;
// - data (the rows of an INSERT at the top level) passes unchanged and unbuffered.
// The original's name is learnt from the dump's first CREATE DATABASE or USE line.
class ReescritaDoDump {
public:
    struct Opcoes {
        QString destino;
        // SET sql_log_bin=0 first, so that no replica receives what is restored.
        bool semLogBinario = false;
    };
    explicit ReescritaDoDump(const Opcoes& opcoes);

    platform::Status escrever(const char* dados, qsizetype tamanho, const Saida& saida);
    platform::Status concluir(const Saida& saida);

    // Empty until the dump has named it.
    QString bancoOriginal() const { return QString::fromUtf8(m_original); }

private:
    platform::Status linha(const QByteArray& linha, const Saida& saida);
    platform::Status emitir(const QByteArray& texto, const Saida& saida);

    QByteArray m_destino;
    bool m_semLogBinario;
    bool m_comecou = false;
    QByteArray m_original;
    std::optional<RenomeadorDeBanco> m_renomeador;
    QByteArray m_delimitador = ";";
    QByteArray m_linha;   // the line being gathered
    bool m_dados = false; // inside an INSERT statement, whose rows go out as they come
    char m_ultimo = '\0'; // the last character of the data line so far
};

// A dump read line by line for a comparison: what may differ between two dumps of the same
// content made on different days of different databases is put aside, everything else is kept
// byte for byte. Comment lines at the top level go (they name the host, the date, the tool's
// version and the database); the database's name in CREATE DATABASE, USE, ALTER DATABASE and
// in code becomes one placeholder; every event reads as disabled (a restored copy's events are
// disabled on purpose).
class NormalizacaoDoDump {
public:
    // The normalised line (without its line end), or nothing for a line put aside.
    std::optional<QByteArray> linha(const QByteArray& linha);

private:
    QByteArray m_banco;
    std::optional<RenomeadorDeBanco> m_renomeador;
    QByteArray m_delimitador = ";";
    bool m_dados = false; // inside an INSERT statement: its rows are kept as they are
};

} // namespace restauracao
