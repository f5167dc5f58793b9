/*
 * Checks TDM's lookups and its user log against one MySQL database that lives for the whole run.
 * Each test builds a Cenario, which empties the tables, seeds them, writes the settings and opens
 * TDM's main connection. The test then sets gCodEmpresa or gCodUsuario, which select the row, and
 * calls the lookup. Results are verified through the test database's own connection, separate from
 * the one TDM uses, or through the messages caught by a recording presenter.
 */
#include "db/uDM.h"
#include "platform/Error.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// The ERP database of the whole test case, emptied and seeded anew by each test, with the main
// connection of a TDM opened on it.
struct Cenario {
    // A reference, since the database belongs to the test class and is reused. The Cenario must
    // not outlive it.
    testsupport::TestDatabase& banco;
    // Declaration order matters from here on: dm is built from utils, and destruction runs
    // backwards, so dm goes before utils and utils before the presenter it points to.
    testsupport::TestRoot raiz;
    testsupport::RecordingPresenter apresentador;
    TdmUtils utils;
    TDM dm{utils};

    // The settings have to be written before abrirConexaoPrincipal, which takes the server and
    // database from them. A failed opening raises nothing here and would first show in the test's
    // own lookup.
    Cenario(testsupport::TestDatabase& b, const QString& dados) : banco(b) {
        // These are the tables the tests fill. Leftover rows would change the company count, the
        // match on a user code and the number of log lines.
        banco.exec(
            QStringLiteral("DELETE FROM tabdollar;\nDELETE FROM tabsenha;\nDELETE FROM tablog;\n"));
        banco.exec(dados);
        raiz.configureDatabase(banco.name());
        utils.setPresenter(&apresentador);
        dm.abrirConexaoPrincipal();
    }
    ~Cenario() { utils.setPresenter(nullptr); }

    // Reads back what the server has stored, over the test database's connection, so it does not
    // depend on the state of dm.FDConnection or on its session settings.
    QList<QSqlRecord> linhas(const QString& select) {
        QSqlQuery q(banco.connection());
        // A failed select throws, since otherwise it would look like an empty result and satisfy
        // the tests that expect no rows.
        if (!q.exec(select)) {
            throw platform::Error(q.lastError().text());
        }
        QList<QSqlRecord> r;
        while (q.next()) {
            r << q.record();
        }
        return r;
    }
};

// The two companies differ in each column, so a lookup that took the wrong row would return a
// visibly wrong value: 10 instead of 20 for HANDLE, 0.33 instead of 1.5 for the interest.
const char* const kEmpresas =
    "INSERT INTO tabdollar (CODIGO, HANDLE, NOMEEMPRESA, PERC_JUROS_DIA, HORA_ABERTURA) VALUES "
    "(1, 10, 'Matriz', 0.33, '08:00:00'), (2, 20, 'Filial Açaí', 1.5, '13:45:30');";

} // namespace

class TstDm : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_banco;

private Q_SLOTS:
    // The variables are checked before the database is created, so a missing one is reported by
    // name and not as a connection failure.
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(testsupport::MySqlServer::variables());
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        m_banco = std::make_unique<testsupport::TestDatabase>(QStringLiteral("tolvteste_dm"));
    }
    // Dropped once at the end; between tests a Cenario clears just the rows, which spares creating
    // the schema again.
    void cleanupTestCase() { m_banco.reset(); }

    void tabDollarLookupsReadTheCurrentCompanysRow_data() {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<int>("handle");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<double>("juros");
        QTest::addColumn<QTime>("abertura");
        QTest::newRow("second company")
            << 2 << 20 << QString::fromUtf8("Filial Açaí") << 1.5 << QTime(13, 45, 30);
        // A missing row is not an error. The expected time is midnight, QTime(0, 0), which is a
        // valid time and differs from the null QTime().
        QTest::newRow("no row for the company: zero values")
            << 3 << 0 << QString() << 0.0 << QTime(0, 0);
    }
    void tabDollarLookupsReadTheCurrentCompanysRow() {
        QFETCH(int, empresa);
        QFETCH(int, handle);
        QFETCH(QString, nome);
        QFETCH(double, juros);
        QFETCH(QTime, abertura);
        Cenario c(*m_banco, QString::fromUtf8(kEmpresas));
        // The lookups take no company argument: this field selects the row by CODIGO, so it must
        // be set before the calls.
        c.dm.gCodEmpresa = empresa;

        QCOMPARE(c.dm.tabDollarInteger(QStringLiteral("HANDLE")), handle);
        QCOMPARE(c.dm.tabDollarString(QStringLiteral("NOMEEMPRESA")), nome);
        QCOMPARE(c.dm.tabDollarFloat(QStringLiteral("PERC_JUROS_DIA")), juros);
        QCOMPARE(c.dm.tabDollarTime(QStringLiteral("HORA_ABERTURA")), abertura);
    }

    void tabSenhaLookupsReadTheCurrentUsersRow_data() {
        QTest::addColumn<int>("usuario");
        QTest::addColumn<QString>("assinatura");
        QTest::addColumn<int>("porta");
        // Zero is a real user code and not a mark for "no user". User 7 is inserted first, so a
        // lookup that skipped the filter for 0 would be likely to return Maria's signature.
        QTest::newRow("user code 0 selects CODIGO 0") << 0 << "Sistema" << 25;
        QTest::newRow("user 7") << 7 << QString::fromUtf8("Maria — Loja Centro") << 587;
        QTest::newRow("no row for the user: zero values") << 9 << QString() << 0;
    }
    void tabSenhaLookupsReadTheCurrentUsersRow() {
        QFETCH(int, usuario);
        QFETCH(QString, assinatura);
        QFETCH(int, porta);
        Cenario c(*m_banco,
                  QString::fromUtf8(
                      "INSERT INTO tabsenha (CODIGO, USUARIO, ASSINATURA_EMAIL, PORTA) VALUES "
                      "(7, 'maria', 'Maria — Loja Centro', 587), (0, 'sistema', 'Sistema', 25);"));
        c.dm.gCodUsuario = usuario;

        QCOMPARE(c.dm.tabSenhaString(QStringLiteral("ASSINATURA_EMAIL")), assinatura);
        QCOMPARE(c.dm.tabSenhaInteger(QStringLiteral("PORTA")), porta);
    }

    void badColumnNamesRaise_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("erro");
        // A well-formed name goes through to the server, whose own error comes back. The rows
        // below expect the "Nome de coluna invalido" message instead.
        QTest::newRow("unknown column: the server's error") << "NAOEXISTE"
                                                            << "Unknown column 'NAOEXISTE'";
        QTest::newRow("a second statement") << "HANDLE from tabdollar; DROP TABLE tabdollar; --"
                                            << "Nome de coluna invalido";
        QTest::newRow("a condition") << "HANDLE from tabdollar where 1=1 or CODIGO"
                                     << "Nome de coluna invalido";
        // Wrapping the name in backquotes is not enough to pass this row: the result would be
        // `HANDLE`, `CNPJ`, a valid list of two columns.
        QTest::newRow("a closing quote") << "HANDLE`, `CNPJ"
                                         << "Nome de coluna invalido";
        QTest::newRow("empty") << ""
                               << "Nome de coluna invalido";
    }
    void badColumnNamesRaise() {
        QFETCH(QString, campo);
        QFETCH(QString, erro);
        Cenario c(*m_banco, QString::fromUtf8(kEmpresas));
        // Company 1 exists, so the error has to come from the column name and not from a missing
        // row.
        c.dm.gCodEmpresa = 1;

        try {
            c.dm.tabDollarString(campo);
            QFAIL("no error raised");
        } catch (const platform::Error& e) {
            QVERIFY2(e.mensagem().startsWith(erro), qPrintable(e.mensagem()));
        }
        // Both companies must still be there, which would fail if the DROP TABLE in the name had
        // run.
        QCOMPARE(c.linhas(QStringLiteral("SELECT CODIGO FROM tabdollar")).size(), 2);
    }

    // Every lookup goes through one query helper; on a connection that is not open the query
    // itself would fail without any text, so the reason must come from the connection.
    void lookupsOnAClosedConnectionSayWhy() {
        Cenario c(*m_banco, QString::fromUtf8(kEmpresas));
        // Closed on purpose after Cenario opened it, so the settings and the data are good and the
        // closed connection is the one thing wrong.
        c.dm.FDConnection.close();
        // Three lookups with different queries stand in for the rest. The lambdas hold c by
        // reference and are called while it is still alive.
        const std::function<void()> consultas[] = {
            [&c] { c.dm.tabSenhaString(QStringLiteral("ASSINATURA_EMAIL")); },
            [&c] { c.dm.possuiMultiEmpresa(); },
            [&c] { c.dm.emailFornecedor(1); },
        };
        for (const auto& consulta : consultas) {
            try {
                consulta();
                QFAIL("no error raised");
            } catch (const platform::Error& e) {
                // Compared as a whole, so an empty or extended text would fail as well.
                QCOMPARE(e.mensagem(),
                         QStringLiteral("A conexao com o banco de dados nao esta aberta"));
            }
        }
    }

    void possuiMultiEmpresaNeedsTwoCompanies_data() {
        QTest::addColumn<QString>("dados");
        QTest::addColumn<bool>("multi");
        QTest::newRow("no company") << "" << false;
        QTest::newRow("one company") << "INSERT INTO tabdollar (HANDLE) VALUES (10);" << false;
        // Both rows carry the same HANDLE, 10, so the answer has to come from counting rows and
        // not distinct handles.
        QTest::newRow("two companies")
            << "INSERT INTO tabdollar (HANDLE) VALUES (10), (10);" << true;
    }
    void possuiMultiEmpresaNeedsTwoCompanies() {
        QFETCH(QString, dados);
        QFETCH(bool, multi);
        Cenario c(*m_banco, dados);

        QCOMPARE(c.dm.possuiMultiEmpresa(), multi);
    }

    // The rows cover both sides of "exactly one": code 7 is looked up and matches no user in the
    // first row and two in the second.
    void logDeUsuarioRefusesWithoutExactlyOneUser_data() {
        QTest::addColumn<QString>("usuarios");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("no user with the code")
            << "INSERT INTO tabsenha (CODIGO, USUARIO) VALUES (8, 'joao');"
            << QString::fromUtf8("Usuário não encontrado para Registro no Log");
        QTest::newRow("two users with the code")
            << "INSERT INTO tabsenha (CODIGO, USUARIO) VALUES (7, 'maria'), (7, 'mario');"
            << QString::fromUtf8("Há mais de um Usuário com o mesmo nome no sistema !");
    }
    void logDeUsuarioRefusesWithoutExactlyOneUser() {
        QFETCH(QString, usuarios);
        QFETCH(QString, mensagem);
        Cenario c(*m_banco, usuarios);
        c.dm.gCodUsuario = 7;

        c.dm.logDeUsuario(QStringLiteral("fVendas"), 3, QStringLiteral("Venda"),
                          QStringLiteral("Inclusao"), QStringLiteral("Venda 12"), {});

        // A refusal is a single plain message, not a question and not an exception, and it leaves
        // tablog empty.
        QCOMPARE(c.apresentador.mensagens.size(), 1);
        QCOMPARE(c.apresentador.mensagens[0].texto, mensagem);
        QCOMPARE(c.apresentador.mensagens[0].titulo, QString::fromUtf8("Atenção"));
        QVERIFY(!c.apresentador.mensagens[0].pergunta);
        QVERIFY(c.linhas(QStringLiteral("SELECT CODIGO FROM tablog")).isEmpty());
    }

    void logDeUsuarioInsertsOneRowDatedByTheServer() {
        Cenario c(*m_banco,
                  QStringLiteral(
                      "INSERT INTO tabsenha (CODIGO, USUARIO) VALUES (7, 'maria'), (8, 'joao');"));
        c.dm.gCodUsuario = 7;
        // The server's clock for this session only: the row must carry these, whatever the
        // workstation's date and time are.
        QSqlQuery relogio(c.dm.FDConnection);
        // The setting affects NOW() and its relatives on this connection alone, so it must be made
        // on dm.FDConnection, the one that inserts. The text is converted to a timestamp and back
        // in the same session time zone, so the row should read 04:05:06 in any zone.
        QVERIFY(
            relogio.exec(QStringLiteral("SET timestamp = UNIX_TIMESTAMP('2001-02-03 04:05:06')")));
        // The quote and the second statement would end the value early if the text were pasted
        // into the SQL. It has to arrive in DESCRICAO_OPERACAO unchanged.
        const QString descricao = QStringLiteral("Venda 12'); DELETE FROM tabsenha; --");

        c.dm.logDeUsuario(QStringLiteral("fVendas"), 3, QStringLiteral("Venda"),
                          QString::fromUtf8("Inclusão"), descricao, QString());

        QVERIFY(c.apresentador.mensagens.isEmpty());
        const QList<QSqlRecord> log = c.linhas(
            QStringLiteral("SELECT CODUSUARIO, NOMEUSUARIO, DATALOG, HORALOG, FORMULARIO, NUMOPER, "
                           "OPERACAO, ACAO, DESCRICAO_OPERACAO, OBSERVACAO FROM tablog"));
        QCOMPARE(log.size(), 1);
        const QSqlRecord& r = log[0];
        // The indexes below follow the column order of the SELECT above, so a change to one needs
        // a change to the other.
        QCOMPARE(r.value(0).toInt(), 7);
        QCOMPARE(r.value(1).toString(), QStringLiteral("maria"));
        QCOMPARE(r.value(2).toDate(), QDate(2001, 2, 3));
        QCOMPARE(r.value(3).toString(), QStringLiteral("04:05:06"));
        QCOMPARE(r.value(4).toString(), QStringLiteral("fVendas"));
        QCOMPARE(r.value(5).toInt(), 3);
        QCOMPARE(r.value(6).toString(), QStringLiteral("Venda"));
        QCOMPARE(r.value(7).toString(), QString::fromUtf8("Inclusão"));
        QCOMPARE(r.value(8).toString(), descricao);
        // The observation was passed as a null QString but must be stored as an empty string. The
        // text comparison alone would miss a NULL, because toString() returns an empty string for
        // it too.
        QVERIFY(!r.isNull(9));
        QCOMPARE(r.value(9).toString(), QString());
        // Both users remain, so the DELETE inside the description was stored and not run.
        QCOMPARE(c.linhas(QStringLiteral("SELECT CODIGO FROM tabsenha")).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TstDm)
#include "tst_dm.moc"
