/*
 * Supplies the surroundings that tests run in: server settings from the environment, temporary
 * folders, databases made for one test, and a presenter that records instead of asking. TestRoot
 * redirects the program by changing TOLVARENA_ROOT for the whole process, and its ini files lead
 * the program to the server that TestDatabase connects to directly. SQL given to a TestDatabase
 * passes through runScript, which sets the layout rules for scripts. Set-up failures are thrown as
 * platform::Error, while destructors put things back without throwing.
 */
#include "support/TestSupport.h"

#include "instalacao/SenhaArmazenada.h"
#include "platform/Error.h"
#include "tarefas/AgendaTarefas.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace testsupport {

QString env(const char* nome) {
    return qEnvironmentVariable(nome);
}

// Gives an empty string when all the variables are set, else a message naming the absent ones. A
// variable set to an empty value counts as absent.
QString missingEnv(const QStringList& nomes) {
    QStringList faltando;
    for (const QString& nome : nomes) {
        if (qEnvironmentVariableIsEmpty(nome.toLatin1().constData())) {
            faltando << nome;
        }
    }
    return faltando.isEmpty()
               ? QString()
               : QStringLiteral("missing test-server variables (run scripts/test): ") +
                     faltando.join(QStringLiteral(", "));
}

// QTemporaryDir replaces the XXXXXX with random characters. The folder lies below the home folder
// because motivo() rejects any parent that others may write to, which a shared temporary folder
// such as /tmp would be.
PastaConfiavel::PastaConfiavel() : m_dir(QDir::homePath() + QStringLiteral("/.tolv-test-XXXXXX")) {
    QFile::setPermissions(m_dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Why the folder cannot be used, or an empty string when it can.
QString PastaConfiavel::motivo() const {
    if (!m_dir.isValid()) {
        return QStringLiteral("no folder below the home folder: ") + m_dir.errorString();
    }
    // Starts at the parent of the folder and checks "/" too before ending: for
    // /home/u/.tolv-test-abc it looks at /home/u, /home and /. The loop has no condition of its
    // own because the root ends it.
    for (QString pasta = QFileInfo(m_dir.path()).path();; pasta = QFileInfo(pasta).path()) {
        const QFileInfo info(pasta);
        if (info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther)) {
            return pasta + QStringLiteral(" may be written by others here");
        }
        if (pasta == QLatin1String("/")) {
            return {};
        }
    }
}

QString PastaConfiavel::script(const QString& relativo, const QByteArray& texto) const {
    const QString caminho = m_dir.filePath(relativo);
    // `relativo` may name subfolders; they are created here.
    QDir().mkpath(QFileInfo(caminho).path());
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        arquivo.write(texto) != texto.size()) {
        throw platform::Error(QStringLiteral("cannot write ") + caminho);
    }
    // Closing flushes the text and releases the file; Linux refuses to execute a file that is
    // still open for writing.
    arquivo.close();
    QFile::setPermissions(caminho,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return caminho;
}

// The old value and whether there was one are kept apart, since qgetenv returns an empty array
// both for an unset variable and for an empty one. Roots that overlap must end in reverse order of
// creation, or the variable is left pointing at the wrong folder.
TestRoot::TestRoot()
    : m_anterior(qgetenv("TOLVARENA_ROOT")),
      m_tinhaAnterior(qEnvironmentVariableIsSet("TOLVARENA_ROOT")) {
    qputenv("TOLVARENA_ROOT", m_dir.path().toLocal8Bit());
    QDir(m_dir.path()).mkpath(QStringLiteral("backup"));
}

TestRoot::~TestRoot() {
    if (m_tinhaAnterior) {
        qputenv("TOLVARENA_ROOT", m_anterior);
    } else {
        qunsetenv("TOLVARENA_ROOT");
    }
}

QString TestRoot::path(const QString& relativo) const {
    return relativo.isEmpty() ? m_dir.path() : m_dir.filePath(relativo);
}

// Replaces the whole file, as WriteOnly truncates it, and creates the folders above it. A short
// write throws, so a test does not go on with half a file.
void TestRoot::write(const QString& relativo, const QByteArray& conteudo) const {
    QFile arquivo(path(relativo));
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size()) {
        throw platform::Error(QStringLiteral("cannot write ") + arquivo.fileName());
    }
}

QByteArray TestRoot::read(const QString& relativo) const {
    QFile arquivo(path(relativo));
    // A file that cannot be opened gives the same empty result as an empty file.
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}

// Overwrites both ini files, so call it before adding other settings to them. Passing the values
// in a single arg call matters: text such as "%2" inside one value is then not taken for a marker.
void TestRoot::configureDatabase(const QString& bancoPadrao) const {
    const MySqlServer srv = MySqlServer::fromEnv();
    write(QStringLiteral("Config.ini"),
          QStringLiteral("[CONEXAO]\r\nCaminho dos dados=%1\r\nBD Padrao=%2\r\n")
              .arg(srv.host, bancoPadrao)
              .toUtf8());
    write(QStringLiteral("TolvMonitor.ini"),
          QStringLiteral("[BANCO]\r\nSENHA=%1\r\nPORTA=%2\r\nSOCKET=%3\r\n")
              .arg(senha::codificar(srv.password), QString::number(srv.port), srv.socket)
              .toUtf8());
}

void TestRoot::configureUnreachableDatabase() const {
    write(QStringLiteral("Config.ini"), "[CONEXAO]\r\nCaminho dos dados=127.0.0.1\r\n");
    // Port 1 of the loopback address normally has no listener, so a connection is refused quickly
    // instead of running into a timeout.
    write(QStringLiteral("TolvMonitor.ini"), "[BANCO]\r\nPORTA=1\r\n");
}

QStringList MySqlServer::variables() {
    return {QStringLiteral("TOLV_TEST_MYSQL_HOST"), QStringLiteral("TOLV_TEST_MYSQL_PORT"),
            QStringLiteral("TOLV_TEST_MYSQL_SOCKET"), QStringLiteral("TOLV_TEST_MYSQL_USER"),
            QStringLiteral("TOLV_TEST_MYSQL_PASSWORD")};
}

MySqlServer MySqlServer::fromEnv() {
    MySqlServer s;
    s.host = env("TOLV_TEST_MYSQL_HOST");
    // toInt gives 0 for a missing or non-numeric value; checking variables() with missingEnv first
    // tells a missing setting from a real failure.
    s.port = env("TOLV_TEST_MYSQL_PORT").toInt();
    s.socket = env("TOLV_TEST_MYSQL_SOCKET");
    s.user = env("TOLV_TEST_MYSQL_USER");
    s.password = env("TOLV_TEST_MYSQL_PASSWORD");
    return s;
}

QString fixture(const QString& relativo) {
    // QStringLiteral needs TOLV_FIXTURES_DIR to be a string literal, quotes included, when the
    // build defines it.
    return QStringLiteral(TOLV_FIXTURES_DIR) + QLatin1Char('/') + relativo;
}

QString fixtureText(const QString& relativo) {
    QFile arquivo(fixture(relativo));
    if (!arquivo.open(QIODevice::ReadOnly)) {
        // Throwing keeps a missing fixture from passing as an empty one.
        throw platform::Error(QStringLiteral("cannot read ") + arquivo.fileName());
    }
    return QString::fromUtf8(arquivo.readAll());
}

// Runs a script statement by statement. A statement ends where a line ends in ';', so a ';' in
// mid-line does not split it, and two statements must not share a line. A string or routine body
// must not have a line ending in ';' either, as it would be cut there. For "-- x\nA\nB;\nC" it
// runs "A\nB;" and then "C".
void runScript(QSqlDatabase& conexao, const QString& sql) {
    QString instrucao;
    const auto executar = [&conexao](const QString& texto) {
        // The newline at the end of a script leaves a blank remainder, which is not sent to the
        // server.
        if (texto.trimmed().isEmpty()) {
            return;
        }
        QSqlQuery q(conexao);
        if (!q.exec(texto)) {
            throw platform::Error(q.lastError().text() + QStringLiteral(" in: ") + texto.left(200));
        }
    };
    for (const QString& linha : sql.split(QLatin1Char('\n'))) {
        const QString t = linha.trimmed();
        // Comment lines are dropped only between statements; inside one they are sent along with
        // it.
        if (t.startsWith(QLatin1String("--")) && instrucao.trimmed().isEmpty()) {
            continue;
        }
        instrucao += linha + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';'))) {
            executar(instrucao);
            instrucao.clear();
        }
    }
    // Runs a last statement that has no closing ';'.
    executar(instrucao);
}

void TestDatabase::abrir(const QString& banco) {
    static QAtomicInt contador;
    // Qt keeps connections in a registry by name, and adding a name again replaces the older
    // connection. The counter lets several TestDatabase objects be open together.
    m_nomeConexao = QStringLiteral("teste_") + QString::number(contador.fetchAndAddRelaxed(1));
    const MySqlServer srv = MySqlServer::fromEnv();
    m_conexao = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_nomeConexao);
    m_conexao.setHostName(srv.host);
    m_conexao.setPort(srv.port);
    m_conexao.setUserName(srv.user);
    m_conexao.setPassword(srv.password);
    m_conexao.setDatabaseName(banco);
    if (!m_conexao.open()) {
        throw platform::Error(QStringLiteral("test server: ") + m_conexao.lastError().text());
    }
}

TestDatabase::TestDatabase(const QString& nome, bool schema) : m_nome(nome) {
    // The database may not exist yet, so the first connection names none.
    abrir({});
    exec(
        QStringLiteral("DROP DATABASE IF EXISTS `%1`;\nCREATE DATABASE `%1` CHARACTER SET utf8mb4;")
            .arg(m_nome));
    // A new database name takes effect only on the next open. After it, unqualified table names
    // and DATABASE() refer to the new database.
    m_conexao.close();
    m_conexao.setDatabaseName(m_nome);
    if (!m_conexao.open()) {
        throw platform::Error(QStringLiteral("test server: ") + m_conexao.lastError().text());
    }
    if (schema) {
        runScript(m_conexao, fixtureText(QStringLiteral("erp/schema.sql")));
    }
}

// Connects to a database as it stands, without dropping or creating it. The destructor is the
// same, though, so the database is dropped at the end of this object too.
TestDatabase::TestDatabase(const QString& nome, Existente) : m_nome(nome) {
    abrir(nome);
}

std::unique_ptr<TestDatabase> TestDatabase::existente(const QString& nome) {
    return std::unique_ptr<TestDatabase>(new TestDatabase(nome, Existente{}));
}

// A database with the ERP schema plus one each of view, trigger, procedure and event, and with
// accents, quotes and binary data in its rows. The trigger comes after the inserts, so the two
// client names keep their mixed case; later inserts are turned to upper case. The event is
// disabled and its condition is false, so it cannot alter data during a test.
std::unique_ptr<TestDatabase> bancoErpCompleto(const QString& nome, int handle) {
    auto banco = std::make_unique<TestDatabase>(nome);
    banco->exec(QStringLiteral(
                    "INSERT INTO tabdollar (HANDLE, NOMEEMPRESARIO, NOMEEMPRESA, LOGOMARCA) VALUES "
                    "(%1, 'João Conceição', 'Açougue São José', UNHEX('00FF0A0D1A27225C'));\n"
                    "INSERT INTO tabclientes (CODCLI, NOME) VALUES (1, 'Maria d''Ávila'), (2, "
                    "'José \"Zé\" Souza');\n"
                    "CREATE VIEW vw_clientes AS SELECT CODCLI, NOME FROM tabclientes;\n"
                    "CREATE TRIGGER trg_clientes BEFORE INSERT ON tabclientes FOR EACH ROW "
                    "SET NEW.NOME = UPPER(NEW.NOME);\n"
                    "CREATE PROCEDURE sp_contar() SELECT COUNT(*) FROM tabclientes;\n"
                    "CREATE EVENT ev_limpar ON SCHEDULE EVERY 1 DAY DISABLE DO "
                    "DELETE FROM tablog WHERE 1 = 0;")
                    .arg(handle));
    return banco;
}

// A comparable picture of a database: one "table=checksum" line for each base table, then the
// names of its routines, events, triggers and views. Both parts are sorted, so two pictures can be
// compared as lists. A change in a table's rows shows in its checksum, but a changed body of a
// view or routine does not show, as only the name is listed.
QStringList retrato(TestDatabase& banco) {
    QStringList linhas;
    QSqlQuery tabelas(banco.connection());
    tabelas.exec(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE "
                                "TABLE_SCHEMA = DATABASE() AND TABLE_TYPE = 'BASE TABLE' "
                                "ORDER BY TABLE_NAME"));
    QStringList nomes;
    while (tabelas.next()) {
        nomes << tabelas.value(0).toString();
    }
    for (const QString& nome : nomes) {
        QSqlQuery soma(banco.connection());
        soma.exec(QStringLiteral("CHECKSUM TABLE `%1`").arg(nome));
        soma.next();
        // CHECKSUM TABLE returns the table name in column 0 and the sum in column 1.
        linhas << nome + QLatin1Char('=') + soma.value(1).toString();
    }
    const QString objetos =
        QStringLiteral("SELECT CONCAT('routine ', ROUTINE_NAME) FROM information_schema.ROUTINES "
                       "WHERE ROUTINE_SCHEMA = DATABASE() UNION ALL "
                       "SELECT CONCAT('event ', EVENT_NAME) FROM information_schema.EVENTS "
                       "WHERE EVENT_SCHEMA = DATABASE() UNION ALL "
                       "SELECT CONCAT('trigger ', TRIGGER_NAME) FROM information_schema.TRIGGERS "
                       "WHERE TRIGGER_SCHEMA = DATABASE() UNION ALL "
                       "SELECT CONCAT('view ', TABLE_NAME) FROM information_schema.VIEWS "
                       "WHERE TABLE_SCHEMA = DATABASE() ORDER BY 1");
    QSqlQuery outros(banco.connection());
    outros.exec(objetos);
    while (outros.next()) {
        linhas << outros.value(0).toString();
    }
    return linhas;
}

TestDatabase::~TestDatabase() {
    try {
        exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`;").arg(m_nome));
    } catch (const std::exception&) {
        // A leftover database is harmless: the next run drops it before creating it again.
    }
    m_conexao.close();
    // removeDatabase expects that no QSqlDatabase object still refers to the connection, so the
    // member is emptied first.
    m_conexao = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_nomeConexao);
}

void TestDatabase::exec(const QString& sql) const {
    // The copy shares the same connection; it exists because runScript takes a non-const reference
    // and this method is const.
    QSqlDatabase conexao = m_conexao;
    runScript(conexao, sql);
}

// Questions take the prepared answers in order and get "yes" once these run out: with `respostas`
// holding one false, the first question returns false and the second true. Plain messages return
// true and use up no answer.
bool RecordingPresenter::exibeMsg(const QString& msg, const QString& titulo, bool pergunta,
                                  bool touch) {
    mensagens.append({msg, titulo, pergunta, touch});
    if (!pergunta) {
        return true;
    }
    return respostas.isEmpty() ? true : respostas.takeFirst();
}

void RecordingPresenter::progressbar(TProgressBar acao, const QString& titulo, const QString& anima,
                                     int posicao, int minimo, int maximo, int formato) {
    progresso.append({acao, titulo, anima, posicao, minimo, maximo, formato});
}

} // namespace testsupport

namespace testsupport {

// Holds the task lock from another process, as a second running program would. The script prints
// "ok" only after it has the lock, so true means that the lock is held; the flush is needed
// because output to a pipe is buffered. The lock goes when the process ends, after `segundos` or
// when `processo` is killed or destroyed, so keep that object alive meanwhile. False means that no
// output came within 30 seconds, for example because the lock was already taken.
bool segurarTravaDeTarefas(QProcess& processo, int segundos) {
    processo.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral("import fcntl, sys, time\n"
                                   "f = open(sys.argv[1], 'w')\n"
                                   "fcntl.flock(f, fcntl.LOCK_EX)\n"
                                   "print('ok', flush=True)\n"
                                   "time.sleep(float(sys.argv[2]))\n"),
                    tarefas::arquivoDaTrava(), QString::number(segundos)});
    return processo.waitForReadyRead(30000);
}

} // namespace testsupport
