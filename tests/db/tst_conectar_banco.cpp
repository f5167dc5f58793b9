/*
 * Exercises opening database connections against a MySQL server named by environment variables,
 * through TdmMonitor's conectarBancoDados and TDM's abrirConexaoPrincipal. Each test first writes
 * the installation settings into a temporary root, then reads them into an object and connects,
 * because the host, port and time limit come from those files. The checks cover the returned
 * result, the identity fields gHandle and gEmpresario, the state of the connection and the
 * "Conexao" line in the log. A fixed clock is shared by all the tests, so log lines can be
 * compared down to the second.
 */
#include "db/BancosErp.h"
#include "db/Consulta.h"
#include "db/uDM.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "support/LogSupport.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

namespace {

// Log lines are looked up by this date, so it has to be the same date the test clock reports.
const QDate kHoje(2018, 1, 5);

// Installation settings pointing at a port where nothing listens.
void servidorInacessivel(const testsupport::TestRoot& raiz) {
    // Host and default database go in one file and the port in the other. Both must be written
    // before ConfigInstalacao::ler runs, or the settings read would not lead to the closed port.
    raiz.write(QStringLiteral("Config.ini"),
               "[CONEXAO]\r\nCaminho dos dados=127.0.0.1\r\nBD Padrao=tolvteste_nenhum\r\n");
    raiz.write(QStringLiteral("TolvMonitor.ini"), "[BANCO]\r\nPORTA=1\r\n");
}

} // namespace

class TstConectarBanco : public QObject {
    Q_OBJECT

    platform::TestClock m_relogio{QDateTime(kHoje, QTime(10, 0, 0))};

private Q_SLOTS:
    void initTestCase() {
        // A missing variable fails the run here, and Qt Test then runs none of the test functions,
        // so the message lists what to set instead of each test failing to connect.
        const QString faltando = testsupport::missingEnv(testsupport::MySqlServer::variables());
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
    }
    // The clock is global state that holds a pointer to a member of this object. It is installed
    // before each data row and taken out after it, so nothing keeps the pointer once the object is
    // gone.
    void init() { platform::setClock(&m_relogio); }
    void cleanup() { platform::setClock(nullptr); }

    void identityComesFromTheFirstRowReturned_data() {
        QTest::addColumn<QString>("linhas");
        QTest::addColumn<int>("handle");
        QTest::addColumn<QString>("empresario");
        // 57 is neither the lowest nor the highest handle (3 and 99 are), so picking the row by
        // sorting on HANDLE in either direction would fail here.
        QTest::newRow("several rows: the first returned")
            << "INSERT INTO tabdollar (HANDLE, NOMEEMPRESARIO) VALUES (57, 'João Açaí'), "
               "(99, 'Outro'), (3, 'Mais um');"
            << 57 << QString::fromUtf8("João Açaí");
        // With no row the identity is still replaced: the earlier 5 and "anterior" become 0 and an
        // empty name, and the call returns true.
        QTest::newRow("empty tabdollar: handle 0, still done") << "" << 0 << "";
    }
    void identityComesFromTheFirstRowReturned() {
        QFETCH(QString, linhas);
        QFETCH(int, handle);
        QFETCH(QString, empresario);
        testsupport::TestRoot raiz;
        testsupport::TestDatabase banco(QStringLiteral("tolvteste_conexao"));
        banco.exec(linhas);
        // The settings name a different database from the one passed to conectarBancoDados, which
        // shows that the argument decides what is opened.
        raiz.configureDatabase(QStringLiteral("tolvteste_outro"));
        TdmUtils utils;
        TdmMonitor monitor(utils);
        monitor.instalacao = ConfigInstalacao::ler(platform::installSettingsPath());
        // Starting values that no data row expects, so an identity left untouched cannot pass for
        // one that was read.
        monitor.gHandle = 5;
        monitor.gEmpresario = QStringLiteral("anterior");

        QVERIFY(monitor.conectarBancoDados(banco.name()));

        QCOMPARE(monitor.gHandle, handle);
        QCOMPARE(monitor.gEmpresario, empresario);
        QVERIFY(monitor.conBackup.isOpen());
        QCOMPARE(monitor.conBackup.databaseName(), banco.name());
        // Both %1 marks take the handle. For 57 the single line is "57|Conexao|Conexao com o Banco
        // de Dados tolvteste_conexao(57)|Realizado||10:00:00".
        QCOMPARE(testsupport::logLines(handle, kHoje),
                 QStringList{QStringLiteral("%1|Conexao|Conexao com o Banco de Dados "
                                            "tolvteste_conexao(%1)|Realizado||10:00:00")
                                 .arg(handle)});
        // Nothing is logged under the former handle 5, so the identity has to be read before the
        // line is written.
        QVERIFY(testsupport::logLines(5, kHoje).isEmpty());
    }

    void unreachableServerKeepsTheEarlierIdentity() {
        testsupport::TestRoot raiz;
        servidorInacessivel(raiz);
        TdmUtils utils;
        TdmMonitor monitor(utils);
        monitor.instalacao = ConfigInstalacao::ler(platform::installSettingsPath());
        monitor.gHandle = 12;
        monitor.gEmpresario = QStringLiteral("Loja Anterior");

        // An unreachable server is reported by the return value, not by an exception.
        QVERIFY(!monitor.conectarBancoDados(QStringLiteral("tolvteste_nenhum")));

        QCOMPARE(monitor.gHandle, 12);
        QCOMPARE(monitor.gEmpresario, QStringLiteral("Loja Anterior"));
        QVERIFY(!monitor.conBackup.isOpen());
        // The connection keeps the requested database name even though it failed to open.
        QCOMPARE(monitor.conBackup.databaseName(), QStringLiteral("tolvteste_nenhum"));
        // With no new identity to use, the Erro line goes under the earlier handle, 12.
        const QStringList log = testsupport::logLines(12, kHoje);
        QCOMPARE(log.size(), 1);
        // Just the start of the client's error is compared, because the rest of the text depends
        // on the host and the client library.
        QVERIFY2(log[0].startsWith(QStringLiteral("12|Conexao|Conexao com o Banco de Dados "
                                                  "tolvteste_nenhum(12)|Erro|Can't connect")),
                 qPrintable(log[0]));
    }

    // The "Conexao" line is the only record of the step: when it cannot be written the task
    // must learn it, with the connection and the identity already in place.
    void aLogThatCannotBeWrittenReachesTheCallerAfterTheWork_data() {
        QTest::addColumn<bool>("alcancavel");
        QTest::addColumn<int>("handle");
        QTest::newRow("connected: the Realizado line is lost") << true << 57;
        QTest::newRow("not connected: the Erro line is lost") << false << 12;
    }
    void aLogThatCannotBeWrittenReachesTheCallerAfterTheWork() {
        QFETCH(bool, alcancavel);
        QFETCH(int, handle);
        testsupport::TestRoot raiz;
        // The database exists in both rows. In the unreachable row its handle 57 is there to be
        // read, yet gHandle must stay at 12.
        testsupport::TestDatabase banco(QStringLiteral("tolvteste_conexao"));
        banco.exec(QStringLiteral("INSERT INTO tabdollar (HANDLE, NOMEEMPRESARIO) VALUES (57, "
                                  "'Loja');"));
        if (alcancavel) {
            raiz.configureDatabase(banco.name());
        } else {
            servidorInacessivel(raiz);
        }
        // A plain file named backup takes the folder's place, so no log file can be created inside
        // it. The folder has to be removed first for the file to be written.
        QVERIFY(QDir(platform::backupDir()).removeRecursively());
        raiz.write(QStringLiteral("backup"), "not a folder");
        TdmUtils utils;
        TdmMonitor monitor(utils);
        monitor.instalacao = ConfigInstalacao::ler(platform::installSettingsPath());
        monitor.gHandle = 12;

        try {
            // The result is ignored: whether the connection opened or not, the call has to end in
            // the exception about the log.
            monitor.conectarBancoDados(banco.name());
            QFAIL("the lost log line was not reported");
        } catch (const platform::Error& e) {
            QVERIFY2(e.mensagem().contains(platform::backupDir()), qPrintable(e.mensagem()));
        }

        // The state is checked after the exception: 57 and open when the server was reachable, 12
        // and closed otherwise. This holds the order of connecting first and logging last.
        QCOMPARE(monitor.gHandle, handle);
        QCOMPARE(monitor.conBackup.isOpen(), alcancavel);
    }

    // A server that accepts and then stalls (here: a query that sleeps) is given up after the
    // installation's bound, instead of freezing the window.
    void aStalledServerIsGivenUpAfterTheTimeLimit() {
        testsupport::TestRoot raiz;
        testsupport::TestDatabase banco(QStringLiteral("tolvteste_conexao"));
        raiz.configureDatabase(banco.name());
        // The limit must be in the file before ler reads it, since the connection takes its bound
        // from monitor.instalacao.
        platform::ini::writeValue(platform::installSettingsPath(), QStringLiteral("BANCO"),
                                  QStringLiteral("TEMPOLIMITE"), QStringLiteral("2"));
        TdmUtils utils;
        TdmMonitor monitor(utils);
        monitor.instalacao = ConfigInstalacao::ler(platform::installSettingsPath());
        QVERIFY(monitor.conectarBancoDados(banco.name()));
        QElapsedTimer relogio;
        relogio.start();

        QVERIFY_THROWS_EXCEPTION(
            platform::Error, db::executar(monitor.conBackup, QStringLiteral("SELECT SLEEP(40)")));

        // 20 seconds lies between the 2-second limit and the 40-second sleep. It leaves room for a
        // slow machine but still fails if the query runs to its end.
        QVERIFY2(relogio.elapsed() < 20000, qPrintable(QString::number(relogio.elapsed())));
    }

    // The reopening is silent; the task learns of the failure from its listing of the databases.
    void unreachableMainConnectionFailsOnlyTheListing() {
        testsupport::TestRoot raiz;
        servidorInacessivel(raiz);
        testsupport::RecordingPresenter apresentador;
        TdmUtils utils;
        utils.setPresenter(&apresentador);
        TDM dm(utils);

        dm.abrirConexaoPrincipal();

        // Silence is checked in three ways: no exception from the call above, no message to the
        // presenter and no file in the backup folder.
        QVERIFY(!dm.FDConnection.isOpen());
        QVERIFY(apresentador.mensagens.isEmpty());
        QVERIFY(QDir(platform::backupDir()).entryList(QDir::Files).isEmpty());
        try {
            db::listarBancos(dm.FDConnection);
            QFAIL("the listing did not fail");
        } catch (const platform::Error& e) {
            QVERIFY2(e.mensagem().startsWith(QStringLiteral("Can't connect to server")),
                     qPrintable(e.mensagem()));
        }
        // The mail signature lookup on it fails the same way, to its caller.
        try {
            dm.tabSenhaString(QStringLiteral("ASSINATURA_EMAIL"));
            QFAIL("the lookup did not fail");
        } catch (const platform::Error& e) {
            QVERIFY2(e.mensagem().startsWith(QStringLiteral("Can't connect to server")),
                     qPrintable(e.mensagem()));
        }
        utils.setPresenter(nullptr);
    }
};

// No widgets are created here, so a core application without a display is enough. The moc include
// is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TstConectarBanco)
#include "tst_conectar_banco.moc"
