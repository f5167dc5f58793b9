/*
 * Loads the monitor's settings through TdmMonitor::preencherVarGlobais and checks the public
 * fields, the log and the settings file it leaves behind. A test lays out ini files under a fresh
 * TestRoot, builds TdmUtils and then TdmMonitor, runs the load and compares the results, so the
 * files must be in place before the call. The identity test needs a real MySQL server; the others
 * start from a configuration that points at a dead port. What the tests share is a fixed clock,
 * which decides the log file's name and the date stored as ULTATU.
 */
#include "instalacao/SenhaArmazenada.h"
#include "log/LogSistema.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "support/LogSupport.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QtTest>

namespace {

// A complete monitor settings file, as the settings dialog leaves it. No two fields share a value
// (nor a default), so a value loaded into the wrong field shows.
QByteArray configuracaoCompleta(const QByteArray& portaEmail, const QByteArray& linhaPortaFtp) {
    // portaEmail is only the value after PORTA=, while linhaPortaFtp is a whole line and must
    // bring its own CRLF, or PASSIVO=1 would run into it. Passing an empty linhaPortaFtp leaves
    // the FTP port key out altogether. Both CHAVE values are stored encoded, so the tests can
    // compare the loaded passwords with the plain text.
    return "[GERAL]\r\nBKPM=08:30:00\r\nBKPT=17:45:00\r\nENVVIS=1\r\nULTATU=02/01/2018\r\n"
           "[BACKUP]\r\nDESTINO=/srv/bkp\r\nEXTERNO=/media/usb\r\nDATA=/srv/mysql/data\r\n"
           "[EMAIL]\r\nNOMEEXIB=Loja\r\nUSUARIO=smtp-loja\r\nEMAIL=loja@cliente.test\r\n"
           "CHAVE=" +
           senha::codificar(QStringLiteral("segredo")).toUtf8() +
           "\r\nHOST=smtp.cliente.test\r\nPROTOCOLO=sslvSSLv23\r\nPORTA=" + portaEmail +
           "\r\nAUTENTICACAO=1\r\nDESTINATARIO=ti@cliente.test\r\n"
           "[FTP]\r\nDIRETORIO=/bkp\r\nUSERNAME=loja\r\nHOST=ftp.cliente.test\r\nCHAVE=" +
           senha::codificar(QStringLiteral("ftpsenha")).toUtf8() + "\r\n" + linhaPortaFtp +
           "PASSIVO=1\r\nSOBRESCREVER=1\r\n";
}

// Points the ERP configuration at a port where nothing listens.
void servidorInacessivel(const testsupport::TestRoot& raiz) {
    raiz.write(QStringLiteral("Config.ini"),
               "[CONEXAO]\r\nCaminho dos dados=127.0.0.1\r\nBD Padrao=Tolvarena\r\n");
    // The [EMAIL] values here are the fallbacks that emptySettingsTakeTheDefaults expects when the
    // client has no e-mail settings of its own. A test that writes TolvMonitor.ini again
    // afterwards replaces this content, port included.
    raiz.write(QStringLiteral("TolvMonitor.ini"),
               "[BANCO]\r\nPORTA=1\r\n[EMAIL]\r\nENDERECO=naoresponda@fabricante.test\r\n"
               "SENHA=" +
                   senha::codificar(QStringLiteral("semresposta")).toUtf8() +
                   "\r\nHOST=smtp.fabricante.test\r\nSUPORTE=suporte@fabricante.test\r\n");
}

// Handle and day both go into the file name, so reading the log with the expected pair also checks
// that the load wrote under that handle and date.
QStringList linhasDoLog(const testsupport::TestRoot& raiz, int handle, const QDate& dia) {
    QString texto = QString::fromUtf8(raiz.read(
        QStringLiteral("backup/") + QFileInfo(logsistema::nomeArquivo(handle, dia)).fileName()));
    // A byte order mark left in the text would stand before the first entry and break the
    // startsWith checks on it.
    texto.remove(QChar(0xFEFF));
    // The CRLF that ends the last entry would otherwise add an empty string, and size() would no
    // longer be the number of entries.
    return texto.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace

class TstEstadoMonitor : public QObject {
    Q_OBJECT

    platform::TestClock m_relogio{QDateTime(QDate(2018, 1, 5), QTime(10, 0, 0))};

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. The time is set again because
    // ultatuIsWrittenOnTheFirstLoadOnly moves the clock to February.
    void init() {
        m_relogio.set(QDateTime(QDate(2018, 1, 5), QTime(10, 0, 0)));
        platform::setClock(&m_relogio);
    }
    // The clock is a member of this object, so the global pointer to it is withdrawn before the
    // object can go away.
    void cleanup() { platform::setClock(nullptr); }

    void identityComesFromTheFirstTabdollarRow_data() {
        QTest::addColumn<QString>("linhas");
        QTest::addColumn<int>("handle");
        QTest::addColumn<QString>("empresario");
        QTest::newRow("several rows: the first")
            << "INSERT INTO tabdollar (HANDLE, NOMEEMPRESARIO) VALUES (57, 'João Açaí'), "
               "(99, 'Outro');"
            << 57 << QString::fromUtf8("João Açaí");
        QTest::newRow("empty table: handle 0 and no name") << "" << 0 << "";
    }
    void identityComesFromTheFirstTabdollarRow() {
        QFETCH(QString, linhas);
        QFETCH(int, handle);
        QFETCH(QString, empresario);
        // Without the server's environment variables the test fails, naming what is missing,
        // rather than being skipped.
        const QString faltando = testsupport::missingEnv(testsupport::MySqlServer::variables());
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));

        testsupport::TestRoot raiz;
        // Locals are destroyed in reverse order: the monitor goes first, then the utils it was
        // built on, then the database and the folder. Keep the declarations in this order.
        testsupport::TestDatabase banco(QStringLiteral("tolvteste_estado"));
        banco.exec(linhas);
        raiz.configureDatabase(banco.name());
        TdmUtils utils;
        TdmMonitor monitor(utils);
        // Both fields start with values no row expects, so the empty table row passes only if the
        // load really overwrites them with 0 and an empty name.
        monitor.gHandle = 5;
        monitor.gEmpresario = QStringLiteral("anterior");

        monitor.preencherVarGlobais();

        QCOMPARE(monitor.gHandle, handle);
        QCOMPARE(monitor.gEmpresario, empresario);
        QVERIFY(monitor.conBackup.isOpen());
        QCOMPARE(monitor.conBackup.databaseName(), banco.name());
    }

    void unreachableServerStillLoadsEverySetting() {
        testsupport::TestRoot raiz;
        servidorInacessivel(raiz);
        raiz.write(QStringLiteral("TolvarenaMon.ini"),
                   configuracaoCompleta("465", "PORTA=2121\r\n"));
        TdmUtils utils;
        TdmMonitor monitor(utils);
        // With no connection the handle must survive, unlike the empty table case, where it
        // becomes 0. The 12 then shows up again in the log's file name and at the start of its
        // line.
        monitor.gHandle = 12;

        monitor.preencherVarGlobais();

        QCOMPARE(monitor.gHandle, 12);
        QCOMPARE(monitor.gHoraPriBkp, QTime(8, 30));
        QCOMPARE(monitor.gHoraSegBkp, QTime(17, 45));
        QCOMPARE(monitor.gDataUltAtu, QStringLiteral("02/01/2018"));
        QVERIFY(monitor.gVisaoGeral);
        QCOMPARE(monitor.gBackupDestino, QStringLiteral("/srv/bkp"));
        QCOMPARE(monitor.gBackupExterno, QStringLiteral("/media/usb"));
        QCOMPARE(monitor.gCaminhoData, QStringLiteral("/srv/mysql/data"));
        QCOMPARE(monitor.gNomeExib, QStringLiteral("Loja"));
        QCOMPARE(monitor.gUsuario, QStringLiteral("smtp-loja"));
        QCOMPARE(monitor.gEmail, QStringLiteral("loja@cliente.test"));
        QCOMPARE(monitor.gSenha, QStringLiteral("segredo"));
        QCOMPARE(monitor.gHost, QStringLiteral("smtp.cliente.test"));
        QCOMPARE(monitor.gProtocolo, QStringLiteral("sslvSSLv23"));
        QCOMPARE(monitor.gPorta, 465);
        QVERIFY(monitor.gAutenticacao);
        QCOMPARE(monitor.gDestinatario, QStringLiteral("ti@cliente.test"));
        QCOMPARE(monitor.gDiretorioFTP, QStringLiteral("/bkp"));
        QCOMPARE(monitor.gUserNameFTP, QStringLiteral("loja"));
        QCOMPARE(monitor.gHostFTP, QStringLiteral("ftp.cliente.test"));
        QCOMPARE(monitor.gSenhaFTP, QStringLiteral("ftpsenha"));
        QCOMPARE(monitor.gPortaFTP, 2121);
        QVERIFY(monitor.gPassivoFTP);
        QVERIFY(monitor.gSobrescreverFTP);

        const QStringList log = linhasDoLog(raiz, 12, QDate(2018, 1, 5));
        // The failed connection is the one entry allowed: with valid ports and times, nothing else
        // in the settings may be reported.
        QCOMPARE(log.size(), 1);
        // Only the start of the message is compared, since the rest is the database client's own
        // text.
        QVERIFY2(log[0].startsWith(QStringLiteral("12|Configuracoes|Conectar ao Banco de Dados "
                                                  "Padrao|Erro|Can't connect")),
                 qPrintable(log[0]));
    }

    // The loading never stops half way; a log it cannot write is reported once all is loaded.
    void aLogThatCannotBeWrittenIsReportedAfterTheWholeLoad() {
        testsupport::TestRoot raiz;
        servidorInacessivel(raiz);
        raiz.write(QStringLiteral("TolvarenaMon.ini"),
                   configuracaoCompleta("465", "PORTA=2121\r\n"));
        QVERIFY(QDir(platform::backupDir()).removeRecursively());
        // A plain file now holds the folder's name, so no log file can be created beneath it.
        raiz.write(QStringLiteral("backup"), "not a folder");
        TdmUtils utils;
        TdmMonitor monitor(utils);

        try {
            monitor.preencherVarGlobais();
            // Reached only when the load returns normally; QFAIL then records the failure and
            // leaves the test.
            QFAIL("the lost log line was not reported");
        } catch (const platform::Error& e) {
            QVERIFY2(e.mensagem().contains(platform::backupDir()), qPrintable(e.mensagem()));
        }

        // These values come from the e-mail section and the end of the FTP section, the last being
        // the file's final line, so they show that the load ran through before it threw.
        QCOMPARE(monitor.gPorta, 465);
        QCOMPARE(monitor.gPortaFTP, 2121);
        QVERIFY(monitor.gSobrescreverFTP);
    }

    // TolvarenaMon.ini is not written here. Sender, password, host and recipient then come from
    // the installation file, with ENDERECO serving as both user and address, while ports 587 and
    // 21 appear in neither file.
    void emptySettingsTakeTheDefaults() {
        testsupport::TestRoot raiz;
        servidorInacessivel(raiz);
        TdmUtils utils;
        TdmMonitor monitor(utils);

        monitor.preencherVarGlobais();

        // QTime(0, 0) is a valid midnight and differs from a null QTime().
        QCOMPARE(monitor.gHoraPriBkp, QTime(0, 0));
        QCOMPARE(monitor.gNomeExib, QStringLiteral("Tolvarena"));
        QCOMPARE(monitor.gUsuario, QStringLiteral("naoresponda@fabricante.test"));
        QCOMPARE(monitor.gEmail, QStringLiteral("naoresponda@fabricante.test"));
        QCOMPARE(monitor.gSenha, QStringLiteral("semresposta"));
        QCOMPARE(monitor.gHost, QStringLiteral("smtp.fabricante.test"));
        QCOMPARE(monitor.gDestinatario, QStringLiteral("suporte@fabricante.test"));
        QCOMPARE(monitor.gProtocolo, QStringLiteral("sslvSSLv2"));
        QCOMPARE(monitor.gPorta, 587);
        QCOMPARE(monitor.gPortaFTP, 21);
        // The folder start-up creates, not one beside the program file.
        QCOMPARE(monitor.gBackupDestino, platform::backupDir());
        QCOMPARE(monitor.gBackupExterno, platform::backupDir());
        QVERIFY(!monitor.gVisaoGeral && !monitor.gAutenticacao && !monitor.gPassivoFTP);
        QVERIFY(monitor.gSenhaFTP.isEmpty() && monitor.gHostFTP.isEmpty());
    }

    void ultatuIsWrittenOnTheFirstLoadOnly() {
        testsupport::TestRoot raiz;
        servidorInacessivel(raiz);
        // The section exists but has no ULTATU, and SOBEBD is there to show that a key already in
        // the file survives the write.
        raiz.write(QStringLiteral("TolvarenaMon.ini"), "[GERAL]\r\nSOBEBD=0\r\n");
        TdmUtils utils;
        TdmMonitor monitor(utils);

        monitor.preencherVarGlobais();
        QCOMPARE(monitor.gDataUltAtu, QStringLiteral("05/01/2018"));
        // The bytes are compared whole: the new key goes after the existing one, with CRLF, and
        // the day comes before the month, 5 January giving 05/01/2018.
        QCOMPARE(raiz.read(QStringLiteral("TolvarenaMon.ini")),
                 QByteArray("[GERAL]\r\nSOBEBD=0\r\nULTATU=05/01/2018\r\n"));

        // If the second load stamped the date again, both the field and the file would now show
        // 07/02/2018.
        m_relogio.set(QDateTime(QDate(2018, 2, 7), QTime(8, 0)));
        monitor.preencherVarGlobais();
        QCOMPARE(monitor.gDataUltAtu, QStringLiteral("05/01/2018"));
        QCOMPARE(platform::ini::readValue(platform::monitorSettingsPath(), QStringLiteral("GERAL"),
                                          QStringLiteral("ULTATU")),
                 QStringLiteral("05/01/2018"));
    }

    void badEmailPortKeeps587AndTheFtpSettingsStillLoad() {
        testsupport::TestRoot raiz;
        servidorInacessivel(raiz);
        // Two ways to lack a port: the e-mail one is present but unreadable and gets logged, the
        // FTP one is absent and quietly becomes 21.
        raiz.write(QStringLiteral("TolvarenaMon.ini"), configuracaoCompleta("abc", ""));
        TdmUtils utils;
        TdmMonitor monitor(utils);

        monitor.preencherVarGlobais();

        QCOMPARE(monitor.gPorta, 587);
        QVERIFY(monitor.gAutenticacao);
        QCOMPARE(monitor.gDestinatario, QStringLiteral("ti@cliente.test"));
        QCOMPARE(monitor.gHostFTP, QStringLiteral("ftp.cliente.test"));
        QCOMPARE(monitor.gSenhaFTP, QStringLiteral("ftpsenha"));
        QCOMPARE(monitor.gPortaFTP, 21);
        const QStringList log = linhasDoLog(raiz, 0, QDate(2018, 1, 5));
        // The first entry is the failed connection, as in the test with valid settings; the second
        // is the rejected port.
        QCOMPARE(log.size(), 2);
        QVERIFY2(
            log[1].startsWith(QStringLiteral("0|Configuracoes|Ler Porta do E-mail|Erro|'abc'")),
            qPrintable(log[1]));
    }

    // The installation file is read by every load; a port in it that is no port is said in the
    // log instead of silently becoming the default.
    void aBadPortInTheInstallationFileIsLogged_data() {
        QTest::addColumn<QByteArray>("instalacao");
        QTest::addColumn<QString>("linha");
        QTest::newRow("database port not a number")
            << QByteArray("[BANCO]\r\nPORTA=abc\r\n")
            << "0|Configuracoes|Ler Porta do Banco de Dados da Instalacao|Erro|'abc' nao e um "
               "numero de porta valido; usado o padrao 3306";
        // 70000 is a number but lies above 65535, the highest TCP port. The database port stays 1
        // here, so only the FTP line is wrong.
        QTest::newRow("FTP port out of range")
            << QByteArray("[BANCO]\r\nPORTA=1\r\n[FTP]\r\nPORTA=70000\r\n")
            << "0|Configuracoes|Ler Porta do FTP da Instalacao|Erro|'70000' nao e um numero de "
               "porta valido; usado o padrao 21";
    }
    void aBadPortInTheInstallationFileIsLogged() {
        QFETCH(QByteArray, instalacao);
        QFETCH(QString, linha);
        testsupport::TestRoot raiz;
        servidorInacessivel(raiz);
        raiz.write(QStringLiteral("TolvMonitor.ini"), instalacao);
        TdmUtils utils;
        TdmMonitor monitor(utils);

        monitor.preencherVarGlobais();

        // The row holding abc falls back to 3306; the other keeps its 1. The FTP port is 21 in
        // both, once because it is absent and once because it was refused.
        QCOMPARE(monitor.instalacao.bancoPorta, instalacao.contains("abc") ? 3306 : 1);
        QCOMPARE(monitor.instalacao.ftpPorta, 21);
        QStringList portas = testsupport::logLines();
        // The outcome of the connection attempt is not under test, so other entries are dropped.
        // Comparing the whole list then demands exactly one port message.
        portas.removeIf([](const QString& l) { return !l.contains(QStringLiteral("|Ler Porta")); });
        QCOMPARE(portas, QStringList{linha});
    }

    void badTimeKeepsThePreviousValue() {
        testsupport::TestRoot raiz;
        servidorInacessivel(raiz);
        raiz.write(QStringLiteral("TolvarenaMon.ini"),
                   "[GERAL]\r\nBKPM=25:99\r\nBKPT=13:00:00\r\n");
        TdmUtils utils;
        TdmMonitor monitor(utils);
        // 25:99 is no time of day, so this 7:00 must remain. The valid 13:00 after it shows that
        // one bad time does not stop the next from loading.
        monitor.gHoraPriBkp = QTime(7, 0);

        monitor.preencherVarGlobais();

        QCOMPARE(monitor.gHoraPriBkp, QTime(7, 0));
        QCOMPARE(monitor.gHoraSegBkp, QTime(13, 0));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstEstadoMonitor)
#include "tst_estado_monitor.moc"
