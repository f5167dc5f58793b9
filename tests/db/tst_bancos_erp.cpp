// Runs under the lock "mariadb_databases": it lists every database of the test server and
// creates databases named "tolvarena…", which no other test may do.
#include "db/BancosErp.h"
#include "db/uDM.h"
#include "instalacao/SenhaArmazenada.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "support/LogSupport.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

// The expected log lines carry the time 10:00:00 and logLines looks them up by this day, so the
// two must agree with the test clock below.
const QDate kHoje(2018, 1, 5);

// Takes the list by value and sorts the copy. Both sides of a comparison go through it, so that
// the comparison ignores order but still counts duplicates.
QStringList ordenada(QStringList lista) {
    lista.sort(Qt::CaseSensitive);
    return lista;
}

// How the server sees the connection: "localhost" alone for its Unix socket, "host:port" for TCP.
QString origemNoServidor(const QSqlDatabase& conexao) {
    // The query has to run on the connection being examined, because CONNECTION_ID() names the
    // session that executes it. A failed query gives a text that equals no expected host, so the
    // comparison that follows fails and shows it.
    QSqlQuery q(conexao);
    if (!q.exec(QStringLiteral(
            "SELECT HOST FROM information_schema.PROCESSLIST WHERE ID = CONNECTION_ID()")) ||
        !q.next()) {
        return QStringLiteral("(no answer)");
    }
    return q.value(0).toString();
}

} // namespace

// Lists databases and opens them one after another on a real server. TDM holds the main
// connection, TdmMonitor the second one, conBackup, along with the identity read from the
// connected database.
class TstBancosErp : public QObject {
    Q_OBJECT

    platform::TestClock m_relogio{QDateTime(kHoje, QTime(10, 0, 0))};

private Q_SLOTS:
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(testsupport::MySqlServer::variables());
        // Qt Test runs none of the test functions when initTestCase fails, so a machine without
        // the server settings reports the missing variables once.
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
    }
    void init() { platform::setClock(&m_relogio); }
    // Qt Test calls cleanup after a failed test too, so the pointer to this object's clock is
    // withdrawn in that case as well.
    void cleanup() { platform::setClock(nullptr); }

    void enumerationTakesTheTolvarenaPrefixInAnyCase() {
        testsupport::TestRoot raiz;
        std::vector<std::unique_ptr<testsupport::TestDatabase>> bancos;
        // "Tolvarena" is the bare prefix and must count; "tolvaren" is one letter short and must
        // not. The false leaves out the ERP tables: the listing goes by name alone.
        for (const char* nome : {"Tolvarena", "TOLVARENA_2017", "tolvarenaTeste", "tolvaren"}) {
            bancos.push_back(
                std::make_unique<testsupport::TestDatabase>(QString::fromLatin1(nome), false));
        }
        // The main connection opens the database that lacks the prefix, so being connected to a
        // database is no reason for it to appear in the result.
        raiz.configureDatabase(QStringLiteral("tolvaren"));
        TdmUtils utils;
        TDM dm(utils);
        dm.abrirConexaoPrincipal();

        const QStringList todos = db::listarBancos(dm.FDConnection);
        const QStringList erp = db::bancosErp(dm.FDConnection);

        // Shows that the full listing does contain names outside the prefix; otherwise the next
        // check could pass without anything having been filtered out.
        QVERIFY(todos.contains(QStringLiteral("tolvaren")) &&
                todos.contains(QStringLiteral("mysql")));
        QCOMPARE(ordenada(erp),
                 ordenada({QStringLiteral("Tolvarena"), QStringLiteral("TOLVARENA_2017"),
                           QStringLiteral("tolvarenaTeste")}));
        // The server's order is kept.
        QStringList naOrdem = todos;
        // Reduces the server's list to the names in erp without moving them. Equality then means
        // that bancosErp neither reorders nor repeats names.
        naOrdem.removeIf([&erp](const QString& nome) { return !erp.contains(nome); });
        QCOMPARE(erp, naOrdem);
    }

    // "Cannot be opened" happens in two real ways: the database goes away between the listing
    // and its turn, or it is there but is no ERP database after all (no tabdollar).
    void secondDatabaseThatCannotBeOpenedKeepsTheFirstIdentity_data() {
        QTest::addColumn<bool>("apagarDepoisDaLista");
        QTest::addColumn<QString>("erro");
        QTest::newRow("dropped between listing and opening")
            << true << "Unknown database 'tolvarena_tst_2'";
        QTest::newRow("no tabdollar table")
            << false << "Table 'tolvarena_tst_2.tabdollar' doesn't exist";
    }
    void secondDatabaseThatCannotBeOpenedKeepsTheFirstIdentity() {
        QFETCH(bool, apagarDepoisDaLista);
        QFETCH(QString, erro);
        testsupport::TestRoot raiz;
        testsupport::TestDatabase primeiro(QStringLiteral("tolvarena_tst_1"));
        // This row supplies the identity that must survive: HANDLE becomes gHandle and
        // NOMEEMPRESARIO becomes gEmpresario when the first database is opened.
        primeiro.exec(QStringLiteral(
            "INSERT INTO tabdollar (HANDLE, NOMEEMPRESARIO) VALUES (41, 'Primeira Loja');"));
        // The flag also decides whether the tables are created. In the dropped case the database
        // is complete, so the DROP is the sole cause of the failure; in the other it stays but
        // lacks tabdollar.
        testsupport::TestDatabase segundo(QStringLiteral("tolvarena_tst_2"), apagarDepoisDaLista);
        raiz.configureDatabase(primeiro.name());
        TdmUtils utils;
        TDM dm(utils);
        TdmMonitor monitor(utils);
        monitor.setDM(&dm);
        monitor.instalacao = ConfigInstalacao::ler(platform::installSettingsPath());

        monitor.dm().abrirConexaoPrincipal();
        const QStringList bancos = db::bancosErp(monitor.dm().FDConnection);
        // The order matters below: the first entry has to set the identity before the second one
        // fails.
        QCOMPARE(bancos, (QStringList{primeiro.name(), segundo.name()}));
        if (apagarDepoisDaLista) {
            // Sent through the first database's helper after the listing, so bancos still holds a
            // name that the server no longer knows.
            primeiro.exec(QStringLiteral("DROP DATABASE tolvarena_tst_2;"));
        }
        QList<bool> lidos;
        for (const QString& banco : bancos) {
            lidos << monitor.conectarBancoDados(banco);
        }

        QCOMPARE(lidos, (QList<bool>{true, false}));
        QCOMPARE(monitor.gHandle, 41);
        QCOMPARE(monitor.gEmpresario, QStringLiteral("Primeira Loja"));
        // The failed attempt does leave its database name in conBackup; what stays from the first
        // database is the handle and the owner's name.
        QCOMPARE(monitor.conBackup.databaseName(), segundo.name());
        // Both lines are found under handle 41, so the failure is logged with the identity of the
        // last database that did open.
        const QStringList log = testsupport::logLines(41, kHoje);
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0], QStringLiteral("41|Conexao|Conexao com o Banco de Dados "
                                        "tolvarena_tst_1(41)|Realizado||10:00:00"));
        const QString erroEsperado =
            QStringLiteral("41|Conexao|Conexao com o Banco de Dados tolvarena_tst_2(41)|Erro|") +
            erro;
        // The driver may add text of its own after the server's message, so the line is compared
        // by its beginning.
        QVERIFY2(log[1].startsWith(erroEsperado), qPrintable(log[1]));
    }

    // With the ERP configuration silent, both connections go to "LocalHost" and the main one to
    // "Tolvarena"; a local host name in any letter case reaches the server through its socket.
    // The installation's port is one where nothing listens: only the socket can succeed.
    void localHostReachesTheLocalServerThroughItsSocket_data() {
        QTest::addColumn<QString>("caminho");
        QTest::newRow("empty: LocalHost") << QString();
        QTest::newRow("mixed case") << QStringLiteral("LocalHost");
        QTest::newRow("upper case") << QStringLiteral("LOCALHOST");
        QTest::newRow("lower case") << QStringLiteral("localhost");
    }
    void localHostReachesTheLocalServerThroughItsSocket() {
        QFETCH(QString, caminho);
        const testsupport::MySqlServer srv = testsupport::MySqlServer::fromEnv();
        testsupport::TestRoot raiz;
        raiz.write(QStringLiteral("Config.ini"),
                   QStringLiteral("[CONEXAO]\r\nCaminho dos dados=%1\r\nBD Padrao=\r\n")
                       .arg(caminho)
                       .toUtf8());
        // The password is written in its encoded form. Passing both values to one arg() call
        // replaces the markers in a single pass, so a "%2" inside the encoded password would not
        // be taken for the socket's marker.
        raiz.write(QStringLiteral("TolvMonitor.ini"),
                   QStringLiteral("[BANCO]\r\nSENHA=%1\r\nPORTA=1\r\nSOCKET=%2\r\n")
                       .arg(senha::codificar(srv.password), srv.socket)
                       .toUtf8());
        testsupport::TestDatabase tolvarena(QStringLiteral("Tolvarena"));
        tolvarena.exec(QStringLiteral(
            "INSERT INTO tabdollar (HANDLE, NOMEEMPRESARIO) VALUES (77, 'Matriz');"));
        TdmUtils utils;
        TDM dm(utils);
        TdmMonitor monitor(utils);
        // Read after TolvMonitor.ini has been written, since the monitor works from the values
        // taken here.
        monitor.instalacao = ConfigInstalacao::ler(platform::installSettingsPath());

        dm.abrirConexaoPrincipal();
        // Called without setDM: the monitor opens its connection from its own installation
        // settings, so the two connections are checked independently.
        QVERIFY(monitor.conectarBancoDados(QStringLiteral("Tolvarena")));

        QVERIFY(dm.FDConnection.isOpen());
        QCOMPARE(dm.FDConnection.databaseName(), QStringLiteral("Tolvarena"));
        QCOMPARE(origemNoServidor(dm.FDConnection), QStringLiteral("localhost"));
        QCOMPARE(origemNoServidor(monitor.conBackup), QStringLiteral("localhost"));
        QCOMPARE(monitor.gHandle, 77);
        // Two connections were opened, yet a single line is expected under this handle: the one
        // for the monitor's connection.
        QCOMPARE(testsupport::logLines(77, kHoje),
                 QStringList{QStringLiteral(
                     "77|Conexao|Conexao com o Banco de Dados Tolvarena(77)|Realizado||10:00:00")});
    }
};

QTEST_GUILESS_MAIN(TstBancosErp)
#include "tst_bancos_erp.moc"
