#pragma once

#include "util/Presenter.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

// Shared pieces of the tests: a root folder of their own, the real servers started by
// scripts/test, ERP databases built from the schema fixture, and a presenter that records.
namespace testsupport {

// The value of an environment variable set by scripts/test; empty when absent.
QString env(const char* nome);
// Names of the variables in `nomes` that are missing, joined for a failure message.
QString missingEnv(const QStringList& nomes);

// A temporary installation root: TOLVARENA_ROOT points at it (and back when it ends) and it
// holds the backup folder, as the program creates at start-up.
class TestRoot {
public:
    TestRoot();
    ~TestRoot();
    TestRoot(const TestRoot&) = delete;
    TestRoot& operator=(const TestRoot&) = delete;

    QString path(const QString& relativo = {}) const;
    void write(const QString& relativo, const QByteArray& conteudo) const;
    QByteArray read(const QString& relativo) const;

    // Config.ini pointing at the test MariaDB (over TCP) with `bancoPadrao` as default database,
    // and TolvMonitor.ini with its password and port.
    void configureDatabase(const QString& bancoPadrao) const;
    // Config.ini pointing at a port of 127.0.0.1 where nothing listens: the loading of the
    // monitor state logs its error at once and the handle stays 0.
    void configureUnreachableDatabase() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_anterior;
    bool m_tinhaAnterior;
};

// A temporary folder that root may run programs from: below the home folder, mode 0700 (every
// folder in /tmp may be written by others, so nothing there passes platform::programaConfiavel).
// `motivo()` says why it cannot serve when the home folder itself is not private: skip then.
class PastaConfiavel {
public:
    PastaConfiavel();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& relativo) const { return m_dir.filePath(relativo); }
    QString motivo() const;
    // Writes an executable script (0700) at `relativo`, creating its folders (0700).
    QString script(const QString& relativo, const QByteArray& texto) const;

private:
    QTemporaryDir m_dir;
};

// The test MariaDB server of scripts/test.
struct MySqlServer {
    QString host, socket, user, password;
    int port = 0;
    static QStringList variables();
    static MySqlServer fromEnv();
};

// A database created on the test server for one test, dropped when the object ends. With
// `schema` true it holds every ERP table of the schema fixture.
class TestDatabase {
public:
    explicit TestDatabase(const QString& nome, bool schema = true);
    // A database something else created (a restore): opened as it is, dropped at the end too.
    static std::unique_ptr<TestDatabase> existente(const QString& nome);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const QString& name() const { return m_nome; }
    // Runs statements separated by ";" at line ends; raises platform::Error on the first failure.
    void exec(const QString& sql) const;
    QSqlDatabase& connection() { return m_conexao; }

private:
    struct Existente {};
    TestDatabase(const QString& nome, Existente);
    void abrir(const QString& banco);

    QString m_nome;
    QString m_nomeConexao;
    QSqlDatabase m_conexao;
};

// An ERP database with a little of everything a dump must carry: rows with accents and binary
// bytes, a view, a trigger, a routine and an event (disabled).
std::unique_ptr<TestDatabase> bancoErpCompleto(const QString& nome, int handle);

// What a restore must bring back of a database: CHECKSUM TABLE of every base table, and the
// routines, events, triggers and views by name.
QStringList retrato(TestDatabase& banco);

// Runs an SQL script (statements ending with ";" at a line's end) on a connection.
void runScript(QSqlDatabase& conexao, const QString& sql);
QString fixture(const QString& relativo);
// The text of a fixture file (UTF-8); raises platform::Error when it cannot be read.
QString fixtureText(const QString& relativo);

// Holds the task batch lock of the current root in another process for `segundos`, as a running
// batch (the window's or the service's) holds it; true once it holds it. Kill the process to
// let it go earlier.
bool segurarTravaDeTarefas(QProcess& processo, int segundos);

// Records what the core shows and answers questions from a queue (yes when it is empty).
class RecordingPresenter final : public ui::Presenter {
public:
    struct Mensagem {
        QString texto, titulo;
        bool pergunta = false, touch = false;
    };
    struct Progresso {
        TProgressBar acao;
        QString titulo, anima;
        int posicao, minimo, maximo, formato;
    };

    bool exibeMsg(const QString& msg, const QString& titulo, bool pergunta, bool touch) override;
    void progressbar(TProgressBar acao, const QString& titulo, const QString& anima, int posicao,
                     int minimo, int maximo, int formato) override;
    void setCursor(ui::Cursor cursor) override { cursores.append(cursor); }
    void processarEventos() override { ++eventosProcessados; }

    QList<Mensagem> mensagens;
    QList<Progresso> progresso;
    QList<ui::Cursor> cursores;
    QList<bool> respostas; // answers to the next questions, in order
    int eventosProcessados = 0;

    // The password and input prompts: what was asked, and what the "user" types next, in order
    // (a cancel when the list is empty or holds nothing).
    struct Entrada {
        QString titulo, mensagem;
        bool ocultar = false, touch = false;
    };
    std::optional<QString> pedirSenhaDesenvolvedor(bool touch) override;
    QString inputPassword(const QString& titulo, const QString& mensagem, bool ocultar,
                          bool touch) override;

    QList<bool> pedidosDeSenha; // the touch flag of each password prompt
    QList<Entrada> entradas;
    QList<std::optional<QString>> digitados;
};

} // namespace testsupport
