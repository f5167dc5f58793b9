// Runs under the lock "mariadb_databases": the task lists every database of the test server and
// the test creates databases named "tolvarena…". Handles 73xx are this test's own, so its files
// on the shared FTP server meet no other test's.
#include "log/LogSistema.h"
#include "net/Curl.h"
#include "platform/Paths.h"
#include "support/AmbienteTarefas.h"

#include <QDir>
#include <QtTest>

using testsupport::AmbienteTarefas;
using testsupport::TestDatabase;

namespace {

// The fixed clock handed to each AmbienteTarefas. The first of March puts yesterday in another
// month, so a file name built from today's month cannot match the expected one.
const QDateTime kAgora(QDate(2018, 3, 1), QTime(9, 30, 0));
// Must stay the day before kAgora. The expected names repeat it as 28022018, so a new clock needs
// new literals as well.
const QDate kOntem(2018, 2, 28);

// The handle goes into the database's tabdollar row, and the log and archive names expected below
// are built from it. The caller owns the returned object and holds it through the run.
std::unique_ptr<TestDatabase> bancoComHandle(const QString& nome, int handle) {
    auto banco = std::make_unique<TestDatabase>(nome);
    banco->exec(QStringLiteral("INSERT INTO tabdollar (HANDLE, NOMEEMPRESARIO) VALUES (%1, 'Ana');")
                    .arg(handle));
    return banco;
}

// A day's activity log as the monitor writes it, with text of its own.
QByteArray escreverLog(int handle, const QDate& dia) {
    // The number is appended instead of typed into the literal, because digits right after \xBF
    // would be read as part of the hex escape. It also makes the bytes differ between handles, so
    // two swapped archives fail the comparison.
    const QByteArray conteudo = "\xEF\xBB\xBF" + QByteArray::number(handle) +
                                "|Dump|Dump do Banco de Dados|Realizado||02:00:11\r\n";
    testsupport::gravarArquivo(logsistema::nomeArquivo(handle, dia), conteudo);
    return conteudo;
}

// A folder that does not exist gives an empty list. QDir sorts by name, and the literal lists
// compared with the result rely on that order.
QStringList arquivosDe(const QString& pasta) {
    return QDir(pasta).entryList(QDir::Files);
}

} // namespace

// Each test creates its databases, then the environment with its fixed clock, then yesterday's log
// file, and calls sendLogtoFTP once. The checks then read what the run left behind: folders, log
// lines, alerts and pauses. The databases and files must be there before the call, because the
// task looks for both while it runs.
class TstEnvioLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(AmbienteTarefas::variaveis());
        // A failure here returns before Curl or the FTP server is touched, and QtTest then skips
        // the tests instead of failing them one by one.
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        net::inicializarCurl();
        testsupport::criarPastaRemota(testsupport::FtpServer::fromEnv().root,
                                      QStringLiteral("web/monitor/logsistema"));
    }

    // Only four spellings of the prefix count for this task: all capitals do not.
    void sendsYesterdaysLogOfEveryErpDatabase() {
        const auto minusculas = bancoComHandle(QStringLiteral("tolvarena2"), 7301);
        const auto sublinhado = bancoComHandle(QStringLiteral("Tolvarena_2"), 7302);
        // This name differs from tolvarena2 in case alone, so the test needs a server that keeps
        // the two as separate databases.
        const auto maiusculas = bancoComHandle(QStringLiteral("TOLVARENA2"), 7303);
        AmbienteTarefas a(minusculas->name(), kAgora);
        a.monitor.gSubir = true;
        const QByteArray log7301 = escreverLog(7301, kOntem);
        const QByteArray log7302 = escreverLog(7302, kOntem);
        // 7303 has a file to send too, so its staying behind is due to the database name and not
        // to a missing log.
        escreverLog(7303, kOntem);
        escreverLog(7301, kOntem.addDays(-1)); // only yesterday's file is looked for

        a.monitor.sendLogtoFTP();

        for (const auto& [handle, conteudo] :
             {qMakePair(7301, log7301), qMakePair(7302, log7302)}) {
            const QString h = QString::number(handle);
            // For 7301 the archive is H7301D28022018LOG.zip and its entry Log730128022018.txt:
            // both carry the day of the log, not the day of sending.
            const QString remoto = a.remoto(QStringLiteral("web/monitor/logsistema/H") + h +
                                            QStringLiteral("D28022018LOG.zip"));
            const QList<testsupport::EntradaZip> entradas = testsupport::lerZip(remoto);
            QCOMPARE(entradas.size(), 1);
            QCOMPARE(entradas[0].nome, QStringLiteral("Log") + h + QStringLiteral("28022018.txt"));
            QCOMPARE(entradas[0].dados, conteudo);
            QVERIFY(entradas[0].deflate);
            QVERIFY(!QFile::exists(logsistema::nomeArquivo(handle, kOntem)));
        }
        QVERIFY(QFile::exists(logsistema::nomeArquivo(7303, kOntem)));
        QVERIFY(QFile::exists(logsistema::nomeArquivo(7301, kOntem.addDays(-1))));
        QCOMPARE(arquivosDe(a.raiz.path(QStringLiteral("backup/enviados"))),
                 QStringList({"H7301D28022018LOG.zip", "H7302D28022018LOG.zip"}));
        // Today's file gets the lines; nothing is logged on success, and no stamp is written.
        QCOMPARE(
            a.linhasDoLog(7301),
            QStringList({"7301|Conexao|Conexao com o Banco de Dados tolvarena2(7301)|Realizado|",
                         "7301|Log|Tentativa de Envio do Log do Sistema 730128022018.txt "
                         "para FTP||",
                         "7301|Compactar|Compactar os Logs|Realizado|"}));
        QCOMPARE(a.linhasDoLog(7303), QStringList());
        QVERIFY(!QFile::exists(platform::monitorSettingsPath()));
        QCOMPARE(a.assuntos(), QStringList());
        // Every database costs 500 ms; an ERP database of this task 1000 ms and 500 ms more.
        const QList<int> pausas = a.relogio.sleeps();
        // Two databases qualify, hence two pauses of 1000. The rest must be 500, counted against
        // the list's own size because the number of databases on the server is not fixed.
        QCOMPARE(pausas.count(1000), 2);
        QCOMPARE(pausas.count(500), pausas.size() - 2);
    }

    void nothingLeaves_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<bool>("arquivoFica");
        QTest::newRow("no file for yesterday: no line, no archive")
            << "semArquivo" << QStringList() << false;
        QTest::newRow("upload switch off: the archive is made and kept, the log stays")
            << "semSubir"
            << QStringList{"7310|Log|Tentativa de Envio do Log do Sistema 731028022018.txt para "
                           "FTP||",
                           "7310|Compactar|Compactar os Logs|Realizado|"}
            << true;
        QTest::newRow("handle 0: its line, nothing else") << "handleZero" << QStringList() << false;
    }
    void nothingLeaves() {
        QFETCH(QString, caso);
        QFETCH(QStringList, linhas);
        QFETCH(bool, arquivoFica);
        const int handle = caso == QLatin1String("handleZero") ? 0 : 7310;
        const auto banco = bancoComHandle(QStringLiteral("tolvarena_log_n"), handle);
        AmbienteTarefas a(banco->name(), kAgora);
        // The switch stays on in the other two cases, so there it cannot be the reason that
        // nothing is sent.
        a.monitor.gSubir = caso != QLatin1String("semSubir");
        if (caso != QLatin1String("semArquivo")) {
            escreverLog(handle, kOntem);
        }

        a.monitor.sendLogtoFTP();

        // The connection line comes first in each case, even for handle 0; arg fills both places
        // of %1.
        QStringList esperadas{
            QStringLiteral("%1|Conexao|Conexao com o Banco de Dados tolvarena_log_n(%1)|Realizado|")
                .arg(handle)};
        if (handle == 0) {
            esperadas << QStringLiteral("0|LogSistema|Coleta LogSistema, Banco: tolvarena_log_n|"
                                        "Erro|Handle do Cliente esta 0");
        }
        esperadas << linhas;
        QCOMPARE(a.linhasDoLog(handle), esperadas);
        // An empty transcript shows that no FTP dialogue took place, not merely that no file
        // arrived.
        QVERIFY(a.monitor.idftpAtu.transcript().isEmpty());
        QCOMPARE(
            arquivosDe(a.raiz.path(QStringLiteral("backup"))).filter(QStringLiteral("LOG.zip")),
            arquivoFica ? QStringList{QStringLiteral("H7310D28022018LOG.zip")} : QStringList());
        QCOMPARE(QFile::exists(logsistema::nomeArquivo(handle, kOntem)),
                 caso != QLatin1String("semArquivo"));
        QCOMPARE(a.assuntos(), QStringList());
    }

    // The failure itself leaves no line: one alert names the file, which stays for a later look.
    void failedUploadGivesOneAlertAndNoLine_data() {
        QTest::addColumn<QString>("caso");
        QTest::newRow("refused login") << "senha";
        QTest::newRow("server that never answers") << "mudo";
    }
    void failedUploadGivesOneAlertAndNoLine() {
        QFETCH(QString, caso);
        const auto banco = bancoComHandle(QStringLiteral("tolvarena_log_f"), 7320);
        // Declared before the environment, so it is destroyed after it. The refused login leaves
        // it unused.
        testsupport::ServidorMudo mudo;
        AmbienteTarefas a(banco->name(), kAgora);
        a.monitor.gSubir = true;
        if (caso == QLatin1String("senha")) {
            a.monitor.instalacao.ftpSenha = QStringLiteral("errada");
        } else {
            a.monitor.instalacao.ftpPorta = mudo.port();
            // Short timeouts keep the wait for the silent server brief.
            a.monitor.idftpAtu.setTimeouts(1, 1);
        }
        const QByteArray conteudo = escreverLog(7320, kOntem);

        a.monitor.sendLogtoFTP();

        QCOMPARE(a.assuntos(),
                 QStringList{"CLIENTE: 7320 ALERTA: erro ao enviar Log do Sistema para FTP"});
        QCOMPARE(a.corpos(),
                 QStringList{QStringLiteral("CLIENTE: 7320 ALERTA: Erro ao tentar enviar Log do "
                                            "Sistema (%1) para o FTP")
                                 .arg(logsistema::nomeArquivo(7320, kOntem))});
        // These are the same three kinds of line that a successful run writes, so the log alone
        // does not show the failure; the alert does.
        QCOMPARE(a.linhasDoLog(7320),
                 QStringList({"7320|Conexao|Conexao com o Banco de Dados tolvarena_log_f(7320)|"
                              "Realizado|",
                              "7320|Log|Tentativa de Envio do Log do Sistema 732028022018.txt para "
                              "FTP||",
                              "7320|Compactar|Compactar os Logs|Realizado|"}));
        QCOMPARE(testsupport::lerArquivo(logsistema::nomeArquivo(7320, kOntem)), conteudo);
        // The archive stays in backup itself, beside the untouched log, and is not moved to
        // enviados.
        QCOMPARE(arquivosDe(a.raiz.path(QStringLiteral("backup"))).filter(QStringLiteral(".zip")),
                 QStringList{QStringLiteral("H7320D28022018LOG.zip")});
    }
};

QTEST_GUILESS_MAIN(TstEnvioLog)
#include "tst_envio_log.moc"
