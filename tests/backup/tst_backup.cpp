// The dump and the backup run against the real MariaDB, FTP and SMTP servers of scripts/test.
// Runs under the lock "mariadb_databases": the run lists every database of the test server and
// the test creates databases named "tolvarena…". Handles 12xx are this test's own, and only it
// sends to web/monitor/bancodados on the shared FTP server.
#include "backup/DumpBanco.h"
#include "compactacao/ArquivoZip.h"
#include "instalacao/Instalacao.h"
#include "log/LogSistema.h"
#include "net/Curl.h"
#include "platform/ArquivoSeguro.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Processo.h"
#include "support/AmbienteTarefas.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::AmbienteTarefas;
using testsupport::bancoErpCompleto;
using testsupport::retrato;
using testsupport::TestDatabase;

namespace {

const QDateTime kAgora(QDate(2018, 1, 5), QTime(9, 0, 0));
// The same instant as kAgora, written year first to the second: 5 January 2018 09:00:00 becomes
// 20180105090000. Names of dumps and archives are expected with this text, and some tests spell it
// out in full, so the two constants and those literals have to change together.
const QString kMomento = QStringLiteral("20180105090000");

// Records the pauses but lets no time pass, so that every name the run gives its files is known
// before it starts, however many databases the server lists before the test's own.
class RelogioParado final : public platform::Clock {
public:
    // The time of day stays at kAgora whatever the pauses add up to. A second file wanted under
    // the same name in one test therefore meets the first one's name, which is how the "next
    // second" names such as 20180105090001 come about.
    QDateTime now() const override { return kAgora; }
    // Returns at once, so the pauses a run makes between databases cost the test no time and can
    // still be counted afterwards.
    void sleep(int ms) override { pausas.append(ms); }
    // Only the pauses move it: a bounded wait still ends.
    qint64 steadyMs() const override { return std::accumulate(pausas.begin(), pausas.end(), 0LL); }
    QList<int> pausas;
};

// The task environment with the time standing still at kAgora.
struct Ambiente {
    // The member a is complete before this body runs, so the clock set here replaces whichever one
    // was in use once the environment had been built.
    explicit Ambiente(const QString& bancoPadrao) : a(bancoPadrao, kAgora) {
        platform::setClock(&relogio);
    }
    RelogioParado relogio;
    AmbienteTarefas a; // ends first, and with it the use of the clock
};

// The dump tool of the system, which a fake tool of a test hands over to.
QString ferramentaReal() {
    // Looks along the test's own PATH and gives an empty string when the tool is not installed.
    // The scripts that end in exec need a real path here.
    return QStandardPaths::findExecutable(QStringLiteral("mariadb-dump"));
}

QStringList arquivosDe(const QString& pasta) {
    // Hidden files are included because the temporary ones begin with a dot and would otherwise
    // pass unseen. Sorting by name lets whole lists be compared. Folders and FIFOs are not listed,
    // and a missing folder gives an empty list.
    return QDir(pasta).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

unsigned modo(const QString& caminho) {
    struct stat info {};
    // lstat describes a link itself and not its target. The mask drops the file type and keeps the
    // permission bits. A path that does not exist gives 0, which matches neither the 0600 nor the
    // 0700 the tests expect.
    return ::lstat(QFile::encodeName(caminho).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The path on the test server's own disk, not an address: the tests delete, read and look for
// uploaded files here directly, so what they find does not depend on the program's transfer code.
QString remotoBancoDados(const AmbienteTarefas& a, const QString& nome) {
    return a.remoto(QStringLiteral("web/monitor/bancodados/") + nome);
}

// The mariadb client of the test server, for what the program itself never does: loading a
// dump back.
QString carregarNoServidor(const QString& banco, const QByteArray& sql) {
    // Gives an empty string when the load went well, otherwise the client's output with the
    // process error, so that the caller can put the reason into its failure message.
    const testsupport::MySqlServer srv = testsupport::MySqlServer::fromEnv();
    QProcess cliente;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("MYSQL_PWD"), srv.password);
    cliente.setProcessEnvironment(ambiente);
    cliente.setProcessChannelMode(QProcess::MergedChannels);
    // The client accepts --no-defaults only as its first argument; it keeps the machine's option
    // files from changing the result. --protocol=TCP matters when the host is "localhost", which
    // the client would otherwise reach through its socket.
    cliente.start(QStringLiteral("mariadb"),
                  {QStringLiteral("--no-defaults"), QStringLiteral("--protocol=TCP"),
                   QStringLiteral("--host=") + srv.host, QStringLiteral("--port=%1").arg(srv.port),
                   QStringLiteral("--user=") + srv.user,
                   QStringLiteral("--default-character-set=utf8mb4"), banco});
    cliente.write(sql);
    // The client reads statements until the end of its input. Without this it would go on waiting
    // after the last one, and the wait below would run to its two minutes.
    cliente.closeWriteChannel();
    if (!cliente.waitForFinished(120000) || cliente.exitCode() != 0) {
        return QString::fromLocal8Bit(cliente.readAll()) + cliente.errorString();
    }
    return {};
}

// A dump made with the database statements, loaded into another database.
QByteArray semOBanco(const QByteArray& dump) {
    QByteArray sql;
    for (const QByteArray& linha : dump.split('\n')) {
        // Both statements name the database the dump was made from. Left in, they would send the
        // load back into the original instead of the database given to the client. The other lines
        // pass unchanged, with one more line break at the end, which means nothing in SQL.
        if (!linha.startsWith("CREATE DATABASE ") && !linha.startsWith("USE `")) {
            sql += linha + '\n';
        }
    }
    return sql;
}

// What the tool writes when it is cut short, and what it writes last when it is not.
const QByteArray kDumpCortado = "-- MariaDB dump\nCREATE TABLE `t` (\n";
// The closing "-- Dump completed" line is what sets this text apart from kDumpCortado, which
// breaks off inside a CREATE TABLE. Tests that plant files choose between the two to say whether a
// leftover is whole.
const QByteArray kDumpCompleto = "-- MariaDB dump\n-- Dump completed on 2018-01-04  2:00:00\n";

// The names inside an archive, in order.
QStringList nomesNoZip(const QString& arquivo) {
    QStringList nomes;
    for (const testsupport::EntradaZip& e : testsupport::lerZip(arquivo)) {
        nomes << e.nome;
    }
    return nomes;
}

// The one archive of a handle in the folder, whichever of its names it has.
QString arquivoDoHandle(const QString& pasta, int handle) {
    // The character after the handle must not be a digit, so handle 121 does not pick up the
    // archives of 1213. With several matches the result is their names joined by commas, which is
    // no archive's path, so a caller that expects one archive fails and not just reads the first.
    const QStringList nomes = arquivosDe(pasta).filter(
        QRegularExpression(QStringLiteral("^H%1[^0-9].*\\.zip$").arg(handle)));
    return nomes.size() == 1 ? pasta + QLatin1Char('/') + nomes[0] : nomes.join(QLatin1Char(','));
}

// "backup/x|conteudo" lines: a file below the root and its bytes.
void plantar(const testsupport::TestRoot& raiz, const QStringList& arquivos) {
    // Only the first bar separates: the path is what stands before it and the content is the whole
    // rest, which may hold bars of its own. "backup/x.SQL|" plants an empty file.
    for (const QString& linha : arquivos) {
        raiz.write(linha.section(QLatin1Char('|'), 0, 0),
                   linha.section(QLatin1Char('|'), 1).toUtf8());
    }
}

} // namespace

// Most tests follow one pattern: databases with known handles, a fresh Ambiente, settings put
// straight into a.monitor, one call of executarBackupTolvarena and then checks on the folder, the
// log of each handle, the FTP server's disk and the alerts. A run goes through the databases the
// server lists and not just those of the test, so the checks filter by handle. A few handles, 1214
// for one, serve two tests; each has its own root and log.
class TstBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(AmbienteTarefas::variaveis());
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        // libcurl's global set-up has to come before its first transfer and is not meant to be
        // repeated per test, so it is done once for the whole class.
        net::inicializarCurl();
        testsupport::criarPastaRemota(testsupport::FtpServer::fromEnv().root,
                                      QStringLiteral("web/monitor/bancodados"));
    }

    // A server with two ERP databases of handles 12 and 0 and an earlier run's dump left in the
    // folder: one archive that restores whole, copied and sent, and the handle-0 line.
    void backsUpEveryErpDatabaseIntoOneVerifiedArchive() {
        const auto banco12 = bancoErpCompleto(QStringLiteral("tolvarena_bkp12"), 12);
        // The capital T is deliberate test data: the handle-0 line checked below shows that the
        // database is taken for an ERP one in spite of its spelling.
        const auto banco0 = bancoErpCompleto(QStringLiteral("Tolvarena_bkp0"), 0);
        // A database whose name does not begin like the ERP ones. The run leaves it alone but
        // still makes its 500 ms pause, which the count of pauses at the end includes.
        const auto outro = std::make_unique<TestDatabase>(QStringLiteral("tolvteste_bkp"), false);
        Ambiente ambiente(banco12->name());
        AmbienteTarefas& a = ambiente.a;
        const QString pasta = a.raiz.path(QStringLiteral("backup"));
        const QString externo = a.raiz.path(QStringLiteral("externo"));
        QVERIFY(QDir().mkpath(externo));
        a.monitor.gBackupExterno = externo;
        a.monitor.gSobrescreverFTP = true;
        a.monitor.gSubir = true;
        // Whatever an earlier run uploaded goes first; the comparison of the remote bytes below
        // can then only succeed with a file this run sent.
        QFile::remove(remotoBancoDados(a, QStringLiteral("H12DB.zip")));
        // A whole dump, since it ends in the completion line. The run is expected to pack it
        // behind its own dump; one without that line would be set aside, as
        // aKilledRunsLeftoversAreNeitherPackedNorLost shows.
        const QByteArray sobra =
            "-- an earlier run's dump\n-- Dump completed on 2018-01-04  2:00:00\n";
        testsupport::gravarArquivo(pasta + QStringLiteral("/20180104020000.sql"), sobra);

        // With true as the last argument the run closes with a message on the screen, checked
        // below. sendsTheArchiveUnderItsUploadName passes false and finds none.
        a.monitor.executarBackupTolvarena(0, pasta, true);

        const QString nomeArquivo = QStringLiteral("H12P") + kMomento + QStringLiteral(".zip");
        const QString arquivo = pasta + QLatin1Char('/') + nomeArquivo;
        QCOMPARE(arquivosDe(pasta).filter(QStringLiteral(".zip")), QStringList({nomeArquivo}));
        // Both dumps, the run's own and the leftover, are gone from the folder once they are
        // inside the archive.
        QCOMPARE(arquivosDe(pasta).filter(QStringLiteral(".sql")), QStringList());
        QCOMPARE(arquivosDe(pasta).filter(QStringLiteral(".tolvtmp-")), QStringList());
        QCOMPARE(testsupport::defeitosSegundoUnzip(arquivo), QString());
        const QList<testsupport::EntradaZip> entradas = testsupport::lerZip(arquivo);
        // The run's own dump comes first and the leftover second. The indexes used below rest on
        // this order.
        QCOMPARE(entradas.size(), 2);
        QCOMPARE(entradas[0].nome, kMomento + QStringLiteral(".sql"));
        QVERIFY(entradas[0].deflate);
        QCOMPARE(entradas[1].nome, QStringLiteral("20180104020000.sql"));
        QCOMPARE(entradas[1].dados, sobra);

        TestDatabase restauro(QStringLiteral("tolvteste_restauro12"), false);
        // The first entry holds the statements that create and select tolvarena_bkp12, so they are
        // taken out before the load; otherwise the restored database would stay empty and the
        // original would be written over.
        const QString falha = carregarNoServidor(restauro.name(), semOBanco(entradas[0].dados));
        QVERIFY2(falha.isEmpty(), qPrintable(falha));
        const QStringList original = retrato(*banco12);
        // Checked before the comparison, which two descriptions that both lacked the stored
        // routine would also pass.
        QCOMPARE(original.filter(QStringLiteral("routine ")).size(), 1);
        QCOMPARE(retrato(restauro), original);

        const QByteArray bytes = testsupport::lerArquivo(arquivo);
        QCOMPARE(testsupport::lerArquivo(externo + QLatin1Char('/') + nomeArquivo), bytes);
        QCOMPARE(testsupport::lerArquivo(remotoBancoDados(a, QStringLiteral("H12DB.zip"))), bytes);

        // The whole log is compared, so an extra line fails too. Its order is the order of the
        // work: connection, dump, packing, external copy, upload. The database of handle 0 is
        // connected to but not dumped, and its error line raises no alert.
        QCOMPARE(a.linhasDoLog(12),
                 QStringList({
                     "12|Conexao|Conexao com o Banco de Dados tolvarena_bkp12(12)|Realizado|",
                     "12|Dump|Criacao do Dump em " + pasta + "/" + kMomento + ".sql|Realizado|",
                     "12|Dump|Inicio|Compactar Bancos|",
                     "12|Compactar|Compactar os Bancos|Realizado|",
                     "12|Copia Backup Externo|Copia Backup Externo||Inicio Backup Drive Externo.",
                     "12|Copia Backup Externo|Copia Backup Externo|Realizado|",
                     "12|FTP|Inicio|Envio de Banco de Dados para FTP|",
                     "12|FTP|Envio do Banco de Dados para FTP|Realizado|",
                 }));
        QCOMPARE(a.linhasDoLog(0),
                 QStringList({"0|Conexao|Conexao com o Banco de Dados Tolvarena_bkp0(0)|Realizado|",
                              "0|Dump|Criacao do Dump, Banco: Tolvarena_bkp0|Erro|Handle do "
                              "Cliente esta 0"}));
        QCOMPARE(a.assuntos(), QStringList());
        // The upload leaves its date here as day/month/year, taken from the stopped clock. Tests
        // without a successful upload check that this file was not even created.
        QVERIFY(a.raiz.read(QStringLiteral("TolvarenaMon.ini")).contains("ULTUPL=05/01/2018"));
        QCOMPARE(a.tela.mensagens.size(), 1);
        QCOMPARE(a.tela.mensagens[0].texto, QStringLiteral("Backup total realizado com sucesso."));
        QCOMPARE(a.tela.mensagens[0].titulo, QStringLiteral("Concluído"));
        QVERIFY(!a.tela.mensagens[0].pergunta);
        // 200 ms after the rename and 1.5 s per ERP database; 500 ms per other database.
        const QList<int> pausas = ambiente.relogio.pausas;
        // The run makes one pause of 200 ms, and each of the two ERP databases accounts for one of
        // 1000 ms and one of 500 ms.
        QCOMPARE(pausas.count(200), 1);
        QCOMPARE(pausas.count(1000), 2);
        // The three that are not 500 ms are the single 200 and the two 1000s. Of the 500s at least
        // three must be there: two from the ERP databases and one from tolvteste_bkp; the server's
        // own databases add more, so no exact number is asked for.
        QCOMPARE(pausas.count(500), pausas.size() - 3);
        QVERIFY(pausas.count(500) >= 3);
    }

    // One name per client, or one per client and day, and the archive keeps its own name
    // afterwards; a leftover of the upload name in the folder (a killed run's, or an older
    // version's failed upload) is an archive too: it gets an archive name of its own.
    void sendsTheArchiveUnderItsUploadName_data() {
        QTest::addColumn<bool>("sobrescrever");
        QTest::addColumn<QString>("nomeEnvio");
        QTest::addColumn<bool>("sobraNaPasta");
        QTest::newRow("overwrite on") << true << "H1201DB.zip" << false;
        // Without overwriting, the name carries the day as ddMMyyyy: handle 1201 on 5 January 2018
        // gives H1201D05012018DB.zip. With it the name stays H1201DB.zip, and a later upload takes
        // the place of the one before.
        QTest::newRow("overwrite off") << false << "H1201D05012018DB.zip" << false;
        QTest::newRow("a leftover of the upload name") << true << "H1201DB.zip" << true;
    }
    void sendsTheArchiveUnderItsUploadName() {
        QFETCH(bool, sobrescrever);
        QFETCH(QString, nomeEnvio);
        QFETCH(bool, sobraNaPasta);
        const auto banco = bancoErpCompleto(QStringLiteral("tolvarena_bkp1201"), 1201);
        Ambiente ambiente(banco->name());
        AmbienteTarefas& a = ambiente.a;
        const QString pasta = a.raiz.path(QStringLiteral("backup"));
        a.monitor.gSobrescreverFTP = sobrescrever;
        a.monitor.gSubir = true;
        QFile::remove(remotoBancoDados(a, nomeEnvio));
        if (sobraNaPasta) {
            // Planted under the very name the archive needs for its upload, with bytes that are no
            // zip, so that it can be recognised afterwards wherever it ends up.
            testsupport::gravarArquivo(pasta + QLatin1Char('/') + nomeEnvio, "an older archive");
        }

        a.monitor.executarBackupTolvarena(0, pasta, false);

        const QString nomeArquivo = QStringLiteral("H1201P") + kMomento + QStringLiteral(".zip");
        QStringList arquivos = arquivosDe(pasta).filter(QStringLiteral(".zip"));
        // removeOne both checks that the run's archive is there and takes it off the list; what
        // remains can only be the leftover, or nothing.
        QVERIFY(arquivos.removeOne(nomeArquivo));
        if (sobraNaPasta) {
            QCOMPARE(arquivos.size(), 1);
            // Only the beginning is fixed: the leftover must have moved from the upload name to an
            // archive name of its handle, and the time in that name is left open. Its bytes show
            // that it was moved and not replaced.
            QVERIFY2(arquivos[0].startsWith(QStringLiteral("H1201P")), qPrintable(arquivos[0]));
            QCOMPARE(testsupport::lerArquivo(pasta + QLatin1Char('/') + arquivos[0]),
                     QByteArray("an older archive"));
        } else {
            QCOMPARE(arquivos, QStringList());
        }
        // The same bytes stand under two names: the upload name on the server and the archive's
        // own name in the local folder.
        QCOMPARE(testsupport::lerArquivo(remotoBancoDados(a, nomeEnvio)),
                 testsupport::lerArquivo(pasta + QLatin1Char('/') + nomeArquivo));
        QVERIFY(a.linhasDoLog(1201).contains(
            QStringLiteral("1201|FTP|Envio do Banco de Dados para FTP|Realizado|")));
        QVERIFY(a.tela.mensagens.isEmpty());
    }

    // Without the upload the archive keeps its own name; the external copy goes its own way,
    // whatever becomes of it.
    void withoutUploadCopiesToTheExternalFolder_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QStringList>("linhasDaCopia");
        const QString inicio = QStringLiteral("1202|Copia Backup Externo|Copia Backup Externo||"
                                              "Inicio Backup Drive Externo.");
        const QString incorreta = QStringLiteral("1202|Copia Backup Externo|Copia Backup Externo|"
                                                 "Erro|Configuracao Backup Drive Externo pode "
                                                 "estar incorreta.");
        QTest::newRow("copied") << "copia"
                                << QStringList{
                                       inicio,
                                       "1202|Copia Backup Externo|Copia Backup Externo|Realizado|"};
        QTest::newRow("setting empty")
            << "vazio"
            << QStringList{"1202|Copia Backup Externo|Copia Backup Externo||Configuracao Backup "
                           "Drive Externo nao esta preenchida."};
        // Three different obstacles share the same pair of lines, the start and the hint at the
        // setting. Only an empty setting skips the start line, because then no copy is begun.
        QTest::newRow("same folder as the local one") << "mesma" << QStringList{inicio, incorreta};
        QTest::newRow("target present") << "presente" << QStringList{inicio, incorreta};
        QTest::newRow("folder missing") << "faltando" << QStringList{inicio, incorreta};
    }
    void withoutUploadCopiesToTheExternalFolder() {
        QFETCH(QString, caso);
        QFETCH(QStringList, linhasDaCopia);
        const auto banco = bancoErpCompleto(QStringLiteral("tolvarena_bkp1202"), 1202);
        Ambiente ambiente(banco->name());
        AmbienteTarefas& a = ambiente.a;
        const QString pasta = a.raiz.path(QStringLiteral("backup"));
        const QString nomeArquivo = QStringLiteral("H1202P") + kMomento + QStringLiteral(".zip");
        QString externo = a.raiz.path(QStringLiteral("externo"));
        QDir().mkpath(externo);
        if (caso == QLatin1String("vazio")) {
            externo.clear();
        } else if (caso == QLatin1String("mesma")) {
            externo = pasta;
        } else if (caso == QLatin1String("presente")) {
            testsupport::gravarArquivo(externo + QLatin1Char('/') + nomeArquivo, "already here");
        } else if (caso == QLatin1String("faltando")) {
            // Neither "sem" nor "unidade" exists, as when the external drive is not plugged in.
            // The row expects an error line, so the missing folder is not to be created by the
            // run.
            externo = a.raiz.path(QStringLiteral("sem/unidade"));
        }
        a.monitor.gBackupExterno = externo;
        a.monitor.gSobrescreverFTP = false;
        a.monitor.gSubir = false;

        a.monitor.executarBackupTolvarena(0, pasta, false);

        QCOMPARE(arquivosDe(pasta).filter(QStringLiteral(".zip")), QStringList({nomeArquivo}));
        QCOMPARE(testsupport::lerZip(pasta + QLatin1Char('/') + nomeArquivo).size(), 1);
        // The first four lines are the connection, the dump, the start of the packing and its
        // result; what follows must be the copy's lines and nothing else, since no upload is made.
        // A new line earlier in the log would shift this index.
        QCOMPARE(a.linhasDoLog(1202).mid(4), linhasDaCopia);
        if (caso == QLatin1String("copia")) {
            QCOMPARE(testsupport::lerArquivo(externo + QLatin1Char('/') + nomeArquivo),
                     testsupport::lerArquivo(pasta + QLatin1Char('/') + nomeArquivo));
        } else if (caso == QLatin1String("presente")) {
            // The file already at the target keeps its bytes: the copy gives up and does not
            // overwrite it.
            QCOMPARE(testsupport::lerArquivo(externo + QLatin1Char('/') + nomeArquivo),
                     QByteArray("already here"));
        }
        // Skipped for the row with an empty setting and for the one whose folder does not exist;
        // in the others a copy that failed must not leave its temporary file behind.
        if (!externo.isEmpty() && QFileInfo::exists(externo)) {
            QCOMPARE(arquivosDe(externo).filter(QStringLiteral(".tolvtmp-")), QStringList());
        }
        // A successful upload writes ULTUPL into this file. With the upload switched off there is
        // nothing to record and the file does not come into being.
        QVERIFY(!QFile::exists(platform::monitorSettingsPath()));
        QCOMPARE(a.assuntos(), QStringList());
    }

    // A refused login: its line and the alert naming the archive, which keeps its own name in
    // the folder; with the server refusing on, every run's archive stays (a week of them, not
    // one), each named by its alert.
    void refusedLoginsKeepEveryRunsArchive() {
        const auto banco = bancoErpCompleto(QStringLiteral("tolvarena_bkp1203"), 1203);
        Ambiente ambiente(banco->name());
        AmbienteTarefas& a = ambiente.a;
        const QString pasta = a.raiz.path(QStringLiteral("backup"));
        a.monitor.instalacao.ftpSenha = QStringLiteral("not-the-password");
        a.monitor.gSobrescreverFTP = true;
        a.monitor.gSubir = true;

        // Run twice in the same environment, so that the second run meets the archive the first
        // one could not send.
        a.monitor.executarBackupTolvarena(0, pasta, false);
        a.monitor.executarBackupTolvarena(0, pasta, false);

        // The clock stands still: the second run's archive takes the next second.
        const QStringList nomes{"H1203P20180105090000.zip", "H1203P20180105090001.zip"};
        QCOMPARE(arquivosDe(pasta).filter(QStringLiteral(".zip")), nomes);
        for (const QString& nome : nomes) {
            // One entry each: the first run deleted its dump after packing it, although the upload
            // failed afterwards, so the second archive does not hold it again.
            QCOMPARE(testsupport::lerZip(pasta + QLatin1Char('/') + nome).size(), 1);
        }
        const QStringList linhas = a.linhasDoLog(1203);
        QCOMPARE(linhas.filter(QStringLiteral("|FTP|Inicio|")).size(), 2);
        const QStringList erros = linhas.filter(QStringLiteral("|FTP|Envio"));
        QCOMPARE(erros.size(), 2);
        // 530 is the FTP reply for a login that was not accepted. Looking for the number and not
        // the sentence keeps the check free of the server's wording.
        for (const QString& linha : erros) {
            QVERIFY2(linha.startsWith(
                         QStringLiteral("1203|FTP|Envio do Banco de Dados para FTP|Erro|")) &&
                         linha.contains(QStringLiteral("530")),
                     qPrintable(linha));
        }
        const QString assunto = QStringLiteral("CLIENTE: 1203 ALERTA: erro ao enviar Banco de "
                                               "Dados para FTP");
        QCOMPARE(a.assuntos(), QStringList({assunto, assunto}));
        // The subjects of the two alerts are equal, and only the body tells them apart: it names
        // the full path of the archive that stayed behind, the first run's before the second's.
        QCOMPARE(a.corpos(),
                 QStringList({"CLIENTE: 1203 ALERTA: Erro ao tentar enviar Banco de Dados (" +
                                  pasta + "/" + nomes[0] + ") para o FTP",
                              "CLIENTE: 1203 ALERTA: Erro ao tentar enviar Banco de Dados (" +
                                  pasta + "/" + nomes[1] + ") para o FTP"}));
        QVERIFY(!QFile::exists(platform::monitorSettingsPath()));
    }

    // Two ERP databases with one handle (a copy of the company's database, say) in one run:
    // each keeps its own archive, holding its own dump.
    void twoDatabasesOfOneHandleKeepAnArchiveEach() {
        const auto primeiro = bancoErpCompleto(QStringLiteral("tolvarena_bkp1212a"), 1212);
        const auto segundo = bancoErpCompleto(QStringLiteral("tolvarena_bkp1212b"), 1212);
        // The one row that distinguishes the two databases, which are otherwise filled alike. It
        // lets the test tell whose dump an archive holds.
        segundo->exec(QStringLiteral("INSERT INTO tabclientes (CODCLI, NOME) VALUES (3, "
                                     "'only in the second');"));
        Ambiente ambiente(primeiro->name());
        AmbienteTarefas& a = ambiente.a;
        const QString pasta = a.raiz.path(QStringLiteral("backup"));
        a.monitor.gSobrescreverFTP = true;
        a.monitor.gSubir = true;

        a.monitor.executarBackupTolvarena(0, pasta, false);

        // Both archives would be called H1212P20180105090000.zip, as handle and time are the same.
        // The second finds the name taken and moves on by one second.
        const QStringList nomes{"H1212P20180105090000.zip", "H1212P20180105090001.zip"};
        QCOMPARE(arquivosDe(pasta).filter(QStringLiteral(".zip")), nomes);
        const QByteArray dump0 = testsupport::lerZip(pasta + QLatin1Char('/') + nomes[0])[0].dados;
        const QByteArray dump1 = testsupport::lerZip(pasta + QLatin1Char('/') + nomes[1])[0].dados;
        // The trigger of the test's databases writes names in capitals.
        QVERIFY(dump0.contains("tolvarena_bkp1212a") && !dump0.contains("ONLY IN THE SECOND"));
        QVERIFY(dump1.contains("tolvarena_bkp1212b") && dump1.contains("ONLY IN THE SECOND"));
        // One upload line per database: sharing a handle does not make the run skip the second.
        QCOMPARE(a.linhasDoLog(1212)
                     .filter(QStringLiteral("1212|FTP|Envio do Banco de Dados para FTP|Realizado|"))
                     .size(),
                 2);
    }

    // A failed dump is no backup: its "Erro" line with the tool's reason and the alert, nothing
    // of it packed or sent, and the next database is still backed up.
    void aFailedDumpSendsNothingAndTheRunGoesOn_data() {
        QTest::addColumn<QString>("caso");
        // A piece of the reason expected in the error line: the server's complaint, the note of an
        // abnormal end, or the failure to start.
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<bool>("segundoFeito");
        QTest::newRow("a view over a dropped table") << "visao"
                                                     << "references invalid table(s)" << true;
        QTest::newRow("the tool killed half way") << "morta"
                                                  << "terminou de forma anormal" << true;
        // The one row in which the second database fails too: the same broken tool serves the
        // whole run, while the other two failures touch the first database alone.
        QTest::newRow("a tool that cannot start") << "ferramenta"
                                                  << "Nao foi possivel iniciar" << false;
    }
    void aFailedDumpSendsNothingAndTheRunGoesOn() {
        QFETCH(QString, caso);
        QFETCH(QString, motivo);
        QFETCH(bool, segundoFeito);
        const auto falho = bancoErpCompleto(QStringLiteral("tolvarena_bkp1205"), 1205);
        const auto bom = bancoErpCompleto(QStringLiteral("tolvarena_bkp1206"), 1206);
        Ambiente ambiente(falho->name());
        AmbienteTarefas& a = ambiente.a;
        const QString pasta = a.raiz.path(QStringLiteral("backup"));
        a.monitor.gSobrescreverFTP = true;
        a.monitor.gSubir = true;
        QFile::remove(remotoBancoDados(a, QStringLiteral("H1205DB.zip")));
        QFile::remove(remotoBancoDados(a, QStringLiteral("H1206DB.zip")));
        const testsupport::PastaConfiavel servidor;
        if (caso == QLatin1String("visao")) {
            // The view stays behind after its table is dropped, so the dump tool fails when it
            // reaches it. No fake tool is needed for this row, which is why the folder for one is
            // checked only in the other branch.
            falho->exec(QStringLiteral("CREATE TABLE tabtemp (A INT);\n"
                                       "CREATE VIEW vw_temp AS SELECT A FROM tabtemp;\n"
                                       "DROP TABLE tabtemp;"));
        } else {
            // The first script looks for the failing database's name among its arguments. On a
            // match it prints the beginning of a dump and kills itself with SIGKILL, so the
            // process ends by a signal and not with an exit code; for other databases exec hands
            // over to the real tool. The second script names an interpreter that does not exist,
            // so the file is there but starting it fails.
            QVERIFY2(servidor.motivo().isEmpty(), qPrintable(servidor.motivo()));
            // The server's own bin folder: a tool that dies after the first lines of the first
            // database's dump, or one whose interpreter is missing.
            servidor.script(
                QStringLiteral("bin/mariadb-dump"),
                caso == QLatin1String("morta")
                    ? QStringLiteral("#!/bin/sh\n"
                                     "case \"$*\" in *%1*)\n"
                                     "  printf -- '-- MariaDB dump\\nCREATE TABLE `t` (\\n'\n"
                                     "  kill -KILL $$;;\n"
                                     "esac\n"
                                     "exec '%2' \"$@\"\n")
                          .arg(falho->name(), ferramentaReal())
                          .toUtf8()
                    : QByteArray("#!/nao/existe/sh\n"));
            // Points the program at the "data" folder next to the "bin" that holds the script: the
            // tool is looked for beside the server's data folder.
            a.monitor.gCaminhoData = servidor.filePath(QStringLiteral("data"));
        }

        a.monitor.executarBackupTolvarena(0, pasta, false);

        const QString dump = pasta + QLatin1Char('/') + kMomento + QStringLiteral(".sql");
        const QStringList linhas = a.linhasDoLog(1205);
        // Just the connection and the failed dump: packing, copy and upload do not begin for this
        // database, and the index 1 below is the dump's line.
        QCOMPARE(linhas.size(), 2);
        QVERIFY2(linhas[1].startsWith(QStringLiteral("1205|Dump|Criacao do Dump em ") + dump +
                                      QStringLiteral("|Erro|")) &&
                     linhas[1].contains(motivo),
                 qPrintable(linhas[1]));
        QVERIFY(!QFile::exists(remotoBancoDados(a, QStringLiteral("H1205DB.zip"))));
        QStringList assuntos = a.assuntos();
        QVERIFY(assuntos.contains(
            QStringLiteral("CLIENTE: 1205 ALERTA: erro ao criar o arquivo Dump")));
        QVERIFY(a.corpos().contains(
            QStringLiteral("CLIENTE: 1205 ALERTA: Erro ao tentar criar o arquivo Dump") + dump));
        QCOMPARE(arquivosDe(pasta).filter(QStringLiteral("H1205")), QStringList());

        // One expectation for both outcomes: the second database's upload is there exactly when
        // its dump could be made, on the server's disk as well as in its log.
        QCOMPARE(QFile::exists(remotoBancoDados(a, QStringLiteral("H1206DB.zip"))), segundoFeito);
        QCOMPARE(a.linhasDoLog(1206).contains(
                     QStringLiteral("1206|FTP|Envio do Banco de Dados para FTP|Realizado|")),
                 segundoFeito);
        // One alert per failed dump: a single one when only the first database failed, two when
        // the tool could not start for either.
        QCOMPARE(assuntos.size(), segundoFeito ? 1 : 2);
        // The half-written output is not kept as a dump, so a later run finds nothing of it to
        // pack.
        QCOMPARE(arquivosDe(pasta).filter(QStringLiteral(".sql")), QStringList());
    }

    // Old archives of a handle go only after its backup was verified: a failed dump keeps
    // every archive its handle has, however old.
    void oldArchivesGoOnlyAfterAVerifiedBackup() {
        const auto falho = bancoErpCompleto(QStringLiteral("tolvarena_bkp1210"), 1210);
        const auto bom = bancoErpCompleto(QStringLiteral("tolvarena_bkp1211"), 1211);
        falho->exec(QStringLiteral("CREATE TABLE tabtemp (A INT);\n"
                                   "CREATE VIEW vw_temp AS SELECT A FROM tabtemp;\n"
                                   "DROP TABLE tabtemp;"));
        Ambiente ambiente(falho->name());
        AmbienteTarefas& a = ambiente.a;
        // The dates chosen below and the "30 dias" in the expected lines depend on this default.
        // If it changes, this check says so before the others fail for a less obvious reason.
        QCOMPARE(a.monitor.instalacao.backupManterDias, 30);
        const QString pasta = a.raiz.path(QStringLiteral("backup"));
        // Going by the dates in the names and the clock's 5 January 2018, the December archives
        // are 35 days old and the November ones 65. Both pass the limit of 30, so their staying or
        // going depends on the handle alone.
        const QStringList antigos{"H1210P20171101000000.zip", "H1210P20171201000000.zip",
                                  "H1211P20171101000000.zip", "H1211P20171201000000.zip"};
        for (const QString& nome : antigos) {
            // The content is no real zip; an old archive is judged here by its name and not
            // opened.
            testsupport::gravarArquivo(pasta + QLatin1Char('/') + nome, "zip");
        }
        a.monitor.gSubir = false;

        a.monitor.executarBackupTolvarena(0, pasta, false);

        const QStringList ficaram = arquivosDe(pasta);
        QVERIFY(ficaram.contains(QStringLiteral("H1210P20171101000000.zip")));
        QVERIFY(ficaram.contains(QStringLiteral("H1210P20171201000000.zip")));
        // The new archive alone is left for the handle whose backup was verified, while the two of
        // 1210 listed above are untouched.
        QCOMPARE(ficaram.filter(QStringLiteral("H1211")), QStringList{"H1211P20180105090000.zip"});
        // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the comma between the two strings would otherwise split the macro's arguments.
        QCOMPARE(a.linhasDoLog(1211).filter(QStringLiteral("|Retencao|")),
                 (QStringList{"1211|Retencao|Exclusao de Arquivo com mais de 30 dias: " + pasta +
                                  "/H1211P20171101000000.zip|Realizado|",
                              "1211|Retencao|Exclusao de Arquivo com mais de 30 dias: " + pasta +
                                  "/H1211P20171201000000.zip|Realizado|"}));
        QCOMPARE(a.linhasDoLog(1210).filter(QStringLiteral("|Retencao|")), QStringList());
    }

    // A database whose log cannot be written is not backed up, but the next one is, and the run
    // says so at its end rather than claiming success.
    void aLogThatCannotBeWrittenStopsNoOtherBackup() {
        const auto semLog = bancoErpCompleto(QStringLiteral("tolvarena_bkp1208"), 1208);
        const auto bom = bancoErpCompleto(QStringLiteral("tolvarena_bkp1209"), 1209);
        Ambiente ambiente(semLog->name());
        AmbienteTarefas& a = ambiente.a;
        const QString pasta = a.raiz.path(QStringLiteral("backup"));
        a.monitor.gSobrescreverFTP = true;
        a.monitor.gSubir = true;
        QFile::remove(remotoBancoDados(a, QStringLiteral("H1209DB.zip")));
        // A folder at the exact path of that day's log file. Opening it for writing fails for root
        // as well, which taking away write permission would not achieve.
        QVERIFY(QDir().mkpath(logsistema::nomeArquivo(1208, kAgora.date())));

        // The exception comes out only after the other databases were handled, as the finished
        // upload of 1209 shows. Although the last argument asks for the closing message, none is
        // shown.
        QVERIFY_THROWS_EXCEPTION(platform::Error,
                                 a.monitor.executarBackupTolvarena(0, pasta, true));

        QVERIFY(QFile::exists(remotoBancoDados(a, QStringLiteral("H1209DB.zip"))));
        QVERIFY(a.linhasDoLog(1209).contains(
            QStringLiteral("1209|FTP|Envio do Banco de Dados para FTP|Realizado|")));
        QCOMPARE(arquivosDe(pasta).filter(QStringLiteral("H1208")), QStringList());
        QVERIFY(a.tela.mensagens.isEmpty());
    }

    // An archive that cannot be completed, here one damaged on the disk between its writing and
    // its read-back (one byte changed, as a failing disk would), fails its check: the
    // compression's "Erro" line, and nothing is deleted, copied or sent: the dump stays for the
    // next run to pack, and so do the handle's old archives, however old.
    void aDamagedArchiveFailsItsCheckAndDeletesNothing() {
        const auto banco = bancoErpCompleto(QStringLiteral("tolvarena_bkp1214"), 1214);
        Ambiente ambiente(banco->name());
        AmbienteTarefas& a = ambiente.a;
        const QString pasta = a.raiz.path(QStringLiteral("backup"));
        const QString externo = a.raiz.path(QStringLiteral("externo"));
        QVERIFY(QDir().mkpath(externo));
        const QStringList antigos{"H1214P20171101000000.zip", "H1214P20171201000000.zip"};
        for (const QString& nome : antigos) {
            testsupport::gravarArquivo(pasta + QLatin1Char('/') + nome, "zip");
        }
        a.monitor.gBackupExterno = externo;
        a.monitor.gSobrescreverFTP = true;
        a.monitor.gSubir = true;
        QFile::remove(remotoBancoDados(a, QStringLiteral("H1214DB.zip")));
        QStringList danificados;
        // The hook runs between the writing of the archive and its read-back. It damages one byte
        // in the middle of the file and notes the name the file has at that moment.
        compactacao::definirGanchoAntesDaReleitura([&danificados](const QString& arquivo) {
            testsupport::danificarByte(arquivo, QFileInfo(arquivo).size() / 2);
            danificados << QFileInfo(arquivo).fileName();
        });
        // Takes the hook away however the function ends, also when a check returns early. The hook
        // holds a reference to danificados; being declared after that list, this guard is
        // destroyed before it, so no later backup calls into a local that is gone.
        struct SemGancho {
            ~SemGancho() { compactacao::definirGanchoAntesDaReleitura({}); }
        } semGancho;

        a.monitor.executarBackupTolvarena(0, pasta, false);

        // Called once, and on a file that still has its temporary name: an archive gets its final
        // name only after the read-back has passed.
        QCOMPARE(danificados.size(), 1);
        QVERIFY2(danificados[0].startsWith(QStringLiteral(".tolvtmp-")),
                 qPrintable(danificados[0]));
        const QStringList linhas = a.linhasDoLog(1214);
        // Connection, dump, start of the packing and its error. No copy, deletion or upload line
        // may follow.
        QCOMPARE(linhas.size(), 4);
        QCOMPARE(linhas[2], QStringLiteral("1214|Dump|Inicio|Compactar Bancos|"));
        QVERIFY2(linhas[3].startsWith(QStringLiteral("1214|Compactar|Compactar os Bancos|Erro|")) &&
                     linhas[3].contains(QStringLiteral("danificada")),
                 qPrintable(linhas[3]));
        // The dump survives because it is deleted only after an archive holding it was verified.
        // The check on its last line further down makes sure that it stayed whole.
        QCOMPARE(arquivosDe(pasta).filter(QStringLiteral(".sql")),
                 QStringList({kMomento + QStringLiteral(".sql")}));
        // Just the two old ones: the damaged archive neither keeps its temporary name nor reaches
        // a final one, and the retention did not run.
        QCOMPARE(arquivosDe(pasta).filter(QStringLiteral(".zip")), antigos);
        QCOMPARE(arquivosDe(pasta).filter(QStringLiteral(".tolvtmp-")), QStringList());
        QVERIFY(
            testsupport::lerArquivo(pasta + QLatin1Char('/') + kMomento + QStringLiteral(".sql"))
                .contains("-- Dump completed"));
        QCOMPARE(arquivosDe(externo), QStringList());
        QVERIFY(!QFile::exists(remotoBancoDados(a, QStringLiteral("H1214DB.zip"))));
        QCOMPARE(a.assuntos(), QStringList());
    }

    // A link another user planted at a name the backup can foresee is neither followed nor
    // replaced: the run goes on under another name, or that step fails with its line. So is a
    // folder at the archive's name.
    void aLinkAtAForeseeableNameIsNeverFollowed_data() {
        QTest::addColumn<QString>("onde");
        QTest::addColumn<QString>("nomeArquivo");
        QTest::addColumn<QString>("linha");
        const QString enviado =
            QStringLiteral("1215|FTP|Envio do Banco de Dados para FTP|Realizado|");
        // A name already taken in the backup folder only moves the archive on to the next second,
        // 090000 to 090001, and the upload still succeeds. It makes no difference whether a link
        // or a folder is in the way.
        QTest::newRow("the archive's name") << "arquivo"
                                            << "H1215P20180105090001.zip" << enviado;
        QTest::newRow("a folder at the archive's name") << "pasta"
                                                        << "H1215P20180105090001.zip" << enviado;
        // The upload name is fixed, so there is no next one to try. The step fails and says so,
        // and the archive stays under its own name.
        QTest::newRow("the upload name")
            << "envio"
            << "H1215P20180105090000.zip"
            << "1215|FTP|Envio do Banco de Dados para FTP|Erro|Nao foi possivel renomear "
               "H1215P20180105090000.zip para H1215DB.zip";
        // The external copy must bear the archive's name, so this too ends in an error line
        // instead of another name. The local archive is not affected.
        QTest::newRow("the external copy's name")
            << "externo"
            << "H1215P20180105090000.zip"
            << "1215|Copia Backup Externo|Copia Backup Externo|Erro|Configuracao Backup Drive "
               "Externo pode estar incorreta.";
    }
    void aLinkAtAForeseeableNameIsNeverFollowed() {
        QFETCH(QString, onde);
        QFETCH(QString, nomeArquivo);
        QFETCH(QString, linha);
        const auto banco = bancoErpCompleto(QStringLiteral("tolvarena_bkp1215"), 1215);
        Ambiente ambiente(banco->name());
        AmbienteTarefas& a = ambiente.a;
        const QString pasta = a.raiz.path(QStringLiteral("backup"));
        const QString externo = a.raiz.path(QStringLiteral("externo"));
        QVERIFY(QDir().mkpath(externo));
        QVERIFY(QDir().mkpath(pasta));
        QTemporaryDir outra;
        // The link's target lies in a temporary folder of its own, outside the root of the test,
        // so only following the link could change it.
        const QString alvo = outra.filePath(QStringLiteral("shadow"));
        testsupport::gravarArquivo(alvo, "root's own file");
        // Where the obstacle goes: the archive's first choice of name, the upload name in the same
        // folder, or the archive's name in the external folder.
        const QString link = onde == QLatin1String("arquivo") || onde == QLatin1String("pasta")
                                 ? pasta + QStringLiteral("/H1215P20180105090000.zip")
                             : onde == QLatin1String("envio")
                                 ? pasta + QStringLiteral("/H1215DB.zip")
                                 : externo + QStringLiteral("/H1215P20180105090000.zip");
        // The folder in the way has a subfolder inside, whose presence after the run shows that
        // the obstacle was neither emptied nor replaced.
        QVERIFY(onde == QLatin1String("pasta") ? QDir().mkpath(link + QStringLiteral("/dentro"))
                                               : QFile::link(alvo, link));
        a.monitor.gBackupExterno = externo;
        a.monitor.gSobrescreverFTP = true;
        a.monitor.gSubir = true;

        a.monitor.executarBackupTolvarena(0, pasta, false);

        QCOMPARE(testsupport::lerArquivo(alvo), QByteArray("root's own file"));
        // Besides the target's bytes the obstacle itself is checked: a run that replaced the link
        // with its own file would leave the target unchanged too.
        QVERIFY(onde == QLatin1String("pasta") ? QFileInfo::exists(link + QStringLiteral("/dentro"))
                                               : QFileInfo(link).isSymLink());
        QCOMPARE(testsupport::lerZip(pasta + QLatin1Char('/') + nomeArquivo).size(), 1);
        QVERIFY2(a.linhasDoLog(1215).contains(linha), qPrintable(a.linhasDoLog(1215).join('\n')));
        // The steps that fail in this test work through temporary files as well; neither folder
        // may keep one.
        QCOMPARE(arquivosDe(pasta).filter(QStringLiteral(".tolvtmp-")), QStringList());
        QCOMPARE(arquivosDe(externo).filter(QStringLiteral(".tolvtmp-")), QStringList());
    }

    // Under the usual umask 022 what the backup creates is owner-only all the same: the folder
    // it makes, the archive and its external copy.
    void whatTheBackupCreatesIsOwnerOnly() {
        const auto banco = bancoErpCompleto(QStringLiteral("tolvarena_bkp1216"), 1216);
        Ambiente ambiente(banco->name());
        AmbienteTarefas& a = ambiente.a;
        // A folder that does not exist yet, unlike the "backup" of other tests, because the mode
        // of a folder the run itself creates is what is being checked. The external one is made by
        // the test and its mode is not looked at.
        const QString pasta = a.raiz.path(QStringLiteral("destino"));
        const QString externo = a.raiz.path(QStringLiteral("externo"));
        QVERIFY(QDir().mkpath(externo));
        a.monitor.gBackupExterno = externo;
        a.monitor.gSubir = false;
        // The mask belongs to the whole process, so it is put back right after the run and before
        // the first check that could return. Under 022 a plain creation would end as 0755 for
        // folders and 0644 for files, which the expected 0700 and 0600 tell apart from modes set
        // on purpose.
        const mode_t anterior = ::umask(022);

        a.monitor.executarBackupTolvarena(0, pasta, false);
        ::umask(anterior);

        const QString nome = QStringLiteral("H1216P") + kMomento + QStringLiteral(".zip");
        QCOMPARE(modo(pasta), 0700u);
        QCOMPARE(modo(pasta + QLatin1Char('/') + nome), 0600u);
        QCOMPARE(modo(externo + QLatin1Char('/') + nome), 0600u);
        QVERIFY(a.linhasDoLog(1216).contains(
            QStringLiteral("1216|Compactar|Compactar os Bancos|Realizado|")));
    }

    // On a drive whose file system keeps no Unix modes (FAT, NTFS, CIFS; a FUSE mount stands for
    // one here) a mode that cannot be set is no error: the copy's "Realizado" line says so, once
    // in the run, and the local folder's lines say nothing.
    void aDriveWithoutUnixModesIsSaidOncePerRun() {
        const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
        if (bindfs.isEmpty()) {
            QSKIP("bindfs is not installed (scripts/setup installs it)");
        }
        const auto primeiro = bancoErpCompleto(QStringLiteral("tolvarena_bkp1217"), 1217);
        const auto segundo = bancoErpCompleto(QStringLiteral("tolvarena_bkp1218"), 1218);
        Ambiente ambiente(primeiro->name());
        AmbienteTarefas& a = ambiente.a;
        const QString pasta = a.raiz.path(QStringLiteral("backup"));
        const QString disco = a.raiz.path(QStringLiteral("disco"));
        const QString unidade = a.raiz.path(QStringLiteral("unidade"));
        QVERIFY(QDir().mkpath(disco) && QDir().mkpath(unidade));
        // Shows the folder disco a second time at unidade. What the run writes through the mount
        // can then be looked up in disco without going through it.
        if (QProcess::execute(bindfs, {disco, unidade}) != 0) {
            QSKIP("no FUSE mount possible here");
        }
        // Unmounts on every way out of the function. Declared after ambiente, it is destroyed
        // first, so the mount is gone before the environment that holds the folder ends.
        struct Desmontar {
            QString unidade;
            ~Desmontar() { QProcess::execute(QStringLiteral("umount"), {unidade}); }
        } desmontar{unidade};
        // The test means something only if the program itself sees this folder as one that keeps
        // no modes, so that is settled before the run.
        QVERIFY(!platform::guardaPermissoes(unidade));
        a.monitor.gBackupExterno = unidade;
        a.monitor.gSubir = false;

        a.monitor.executarBackupTolvarena(0, pasta, false);

        const QString copia =
            QStringLiteral("|Copia Backup Externo|Copia Backup Externo|Realizado|");
        // The first database's copy line carries the note after "Realizado|". The line of 1218,
        // compared next, must end right there, and so must the packing line of the local folder.
        QCOMPARE(a.linhasDoLog(1217).filter(copia),
                 QStringList{QStringLiteral("1217") + copia + QStringLiteral("A unidade de ") +
                             unidade +
                             QStringLiteral(" nao guarda permissoes Unix: os arquivos nela ficam "
                                            "com as permissoes da unidade.")});
        QCOMPARE(a.linhasDoLog(1218).filter(copia), QStringList{QStringLiteral("1218") + copia});
        QCOMPARE(a.linhasDoLog(1217).filter(QStringLiteral("|Compactar|")),
                 QStringList{QStringLiteral("1217|Compactar|Compactar os Bancos|Realizado|")});
        // Read from the folder behind the mount: both copies arrived, so a mode that could not be
        // set did not stop the copying.
        QCOMPARE(QDir(disco).entryList(QDir::Files),
                 QStringList({"H1217P20180105090000.zip", "H1218P20180105090000.zip"}));
    }

    // While the dump runs, neither its command line nor its environment holds the password,
    // which waits in a file only we can read, in the process's runtime folder (not a shared
    // temporary folder), gone afterwards; the window keeps repainting.
    void thePasswordReachesTheToolOnlyThroughAPrivateFile() {
        const auto banco = bancoErpCompleto(QStringLiteral("tolvarena_bkp1208"), 1208);
        Ambiente ambiente(banco->name());
        AmbienteTarefas& a = ambiente.a;
        const testsupport::PastaConfiavel servidor;
        QVERIFY2(servidor.motivo().isEmpty(), qPrintable(servidor.motivo()));
        // Receives the script's notes: command line, environment, path of the option file and the
        // modes of that file and its folder. They must be taken while the tool runs, since the
        // file is gone when the test can look. In the script, $$ is the process that exec later
        // turns into the real tool, and arg() fills in only %1 and %2, leaving stat's %a and %u
        // alone.
        QTemporaryDir registro;
        QVERIFY(!ferramentaReal().isEmpty());
        // The server's own bin folder beside its data folder, holding a tool that notes what it
        // was given before it becomes the real one (exec keeps arguments and environment).
        servidor.script(
            QStringLiteral("bin/mariadb-dump"),
            QStringLiteral("#!/bin/sh\n"
                           "cat /proc/$$/cmdline > '%1/cmdline'\n"
                           "cat /proc/$$/environ > '%1/environ'\n"
                           "for a in \"$@\"; do case $a in --defaults-file=*)\n"
                           "  f=${a#--defaults-file=}\n"
                           "  echo \"$f\" > '%1/arquivo'\n"
                           "  stat -c '%a %u' \"$f\" > '%1/modo'\n"
                           "  stat -c '%a %u' \"$(dirname \"$f\")\" > '%1/modoDaPasta';;\n"
                           "esac; done\n"
                           "sleep 0.5\n"
                           "exec '%2' \"$@\"\n")
                .arg(registro.path(), ferramentaReal())
                .toUtf8());
        a.monitor.gCaminhoData = servidor.filePath(QStringLiteral("data"));
        a.monitor.gSubir = false;
        const QByteArray senha = testsupport::MySqlServer::fromEnv().password.toUtf8();
        QVERIFY(qgetenv("TOLV_TEST_MYSQL_PASSWORD") == senha); // ours holds it: it must not pass

        a.monitor.executarBackupTolvarena(0, a.raiz.path(QStringLiteral("backup")), false);

        const QStringList linhas = a.linhasDoLog(1208);
        QVERIFY2(linhas.size() > 1 && linhas[1].endsWith(QStringLiteral("|Realizado|")),
                 qPrintable(linhas.join('\n')));
        const QByteArray linhaDeComando = testsupport::lerArquivo(registro.filePath("cmdline"));
        // The database's name has to be there first: an empty or missing note would otherwise pass
        // the check that the password is absent. The environment below is handled the same way.
        QVERIFY(linhaDeComando.contains(banco->name().toUtf8()));
        QVERIFY(!linhaDeComando.contains(senha));
        const QByteArray ambienteDaFerramenta =
            testsupport::lerArquivo(registro.filePath("environ"));
        QVERIFY(!ambienteDaFerramenta.isEmpty());
        QVERIFY(!ambienteDaFerramenta.contains(senha));
        // Entries in /proc's environ file are separated by zero bytes, hence the split; the tool
        // must have been given exactly the program's fixed PATH.
        QVERIFY(
            ambienteDaFerramenta.split('\0').contains(QByteArray("PATH=") + platform::kPathSeguro));
        // stat wrote the octal mode and the owner's number, so "600 " with our own uid means
        // readable by this user alone. The folder around the file is held to 700 in the same way.
        const QString uid = QString::number(getuid());
        QCOMPARE(QString::fromUtf8(testsupport::lerArquivo(registro.filePath("modo"))).trimmed(),
                 QStringLiteral("600 ") + uid);
        QCOMPARE(
            QString::fromUtf8(testsupport::lerArquivo(registro.filePath("modoDaPasta"))).trimmed(),
            QStringLiteral("700 ") + uid);
        const QString arquivo =
            QString::fromUtf8(testsupport::lerArquivo(registro.filePath("arquivo"))).trimmed();
        // Without a noted path the two checks on its absence would prove nothing.
        QVERIFY(!arquivo.isEmpty());
        QVERIFY(!QFileInfo::exists(arquivo));
        QVERIFY(!QFileInfo::exists(QFileInfo(arquivo).path()));
        QVERIFY2(!arquivo.startsWith(platform::tempDir()), qPrintable(arquivo));
        // As root the runtime folder has a fixed place that can be asked for by name; for any
        // other user only the check against the shared temporary folder applies.
        if (geteuid() == 0) {
            QVERIFY2(arquivo.startsWith(QStringLiteral("/run/tolvmonitor/")), qPrintable(arquivo));
        }
        QVERIFY(
            !testsupport::lerArquivo(logsistema::nomeArquivo(1208, kAgora.date())).contains(senha));
    }

    // The tool reads the password exactly as set, whatever characters it holds.
    void theOptionFileQuotesThePassword_data() {
        QTest::addColumn<QString>("senha");
        QTest::newRow("letters and digits") << "s3nh4";
        // In an option file # starts a comment, and = and brackets mark values and groups;
        // unquoted, such a password could be cut short or misread.
        QTest::newRow("comment and separator characters") << "a#b;c=d[e]";
        QTest::newRow("quotes and backslashes") << "a\"b'c\\d\\\\e\\";
        // Option files drop blanks around a value, so only quotes can keep these.
        QTest::newRow("blanks at both ends") << "  dentro  ";
        QTest::newRow("accented letters") << "Conceição";
    }
    void theOptionFileQuotesThePassword() {
        QFETCH(QString, senha);
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("cliente.cnf"));
        testsupport::gravarArquivo(arquivo, dump::arquivoDeOpcoes(senha));
        QProcess leitor;
        // This program ships with the server and reads option files by the same rules as its
        // clients, then prints the options of the named group. The text is therefore judged by the
        // reader it is written for.
        leitor.start(QStringLiteral("my_print_defaults"),
                     {QStringLiteral("--defaults-file=") + arquivo, QStringLiteral("client")});
        QVERIFY(leitor.waitForFinished(30000));
        // Two options, the user first, each on its own line; the password must come back character
        // for character, blanks at its end included.
        QCOMPARE(QString::fromUtf8(leitor.readAllStandardOutput()),
                 QStringLiteral("--user=root\n--password=") + senha + QLatin1Char('\n'));
    }

    // The dump alone, over TCP and through the server's socket, with or without the statements
    // that create and select the database.
    void dumpsOverTcpOrTheSocket_data() {
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<bool>("incluirDatabase");
        QTest::newRow("TCP, with the database statements") << "127.0.0.1" << true;
        // The odd capitals are part of the case: the name has to be taken for the local server
        // however it is written.
        QTest::newRow("socket, tables only") << "LocalHost" << false;
    }
    void dumpsOverTcpOrTheSocket() {
        QFETCH(QString, servidor);
        QFETCH(bool, incluirDatabase);
        const auto banco = bancoErpCompleto(QStringLiteral("tolvteste_dump1209"), 1209);
        Ambiente ambiente(banco->name());
        AmbienteTarefas& a = ambiente.a;
        // Written after the environment was built and before the connection is made, so that
        // conectarBancoDados below finds this row's server and not the default one.
        a.raiz.write(
            QStringLiteral("Config.ini"),
            QStringLiteral("[CONEXAO]\r\nCaminho dos dados=%1\r\n").arg(servidor).toUtf8());
        // The test server's socket is put in by hand, since its place differs from machine to
        // machine.
        a.monitor.instalacao.bancoSocket = testsupport::MySqlServer::fromEnv().socket;
        // gerarDumpBanco gets no database name; it dumps the one connected here. Its log line goes
        // to handle 1209, that of this database.
        QVERIFY(a.monitor.conectarBancoDados(banco->name()));
        const QString arquivo = a.raiz.path(QStringLiteral("backup/d.sql"));

        QVERIFY(a.monitor.gerarDumpBanco(arquivo, incluirDatabase, {}));

        const QByteArray sql = testsupport::lerArquivo(arquivo);
        // This statement is present exactly when it was asked for, while the table's own
        // statement, checked next, must be there either way.
        QCOMPARE(sql.contains("CREATE DATABASE "), incluirDatabase);
        QVERIFY(sql.contains("CREATE TABLE `tabdollar`"));
        // Trimmed first, because the dump ends in a line break and the last element of the split
        // would otherwise be empty.
        QVERIFY(sql.trimmed().split('\n').last().startsWith("-- Dump completed"));
        QCOMPARE(a.linhasDoLog(1209).last(), QStringLiteral("1209|Dump|Criacao do Dump em ") +
                                                 arquivo + QStringLiteral("|Realizado|"));
    }

    // A run killed half way leaves a temporary dump, archive or copy, or (a dump written under
    // its own name, or a disk that lost its end) a cut .sql: the next run removes the temporary
    // files with a line each, sets a cut dump aside under a name that says so without replacing
    // anything, and packs neither.
    void aKilledRunsLeftoversAreNeitherPackedNorLost_data() {
        QTest::addColumn<QStringList>("plantados");
        QTest::addColumn<QStringList>("depois"); // "caminho|conteudo", or "caminho" when gone
        // {backup} and {externo} stand for folders whose paths are not known until the environment
        // exists; the test puts them in before comparing.
        QTest::addColumn<QStringList>("linhas");
        const QString cortado = QString::fromUtf8(kDumpCortado);
        const QString temporario = QStringLiteral(".tolvtmp-0123456789abcdef");
        QTest::newRow("a cut dump")
            << QStringList{"backup/20180104020000.sql|" + cortado}
            << QStringList{"backup/20180104020000.sql",
                           "backup/20180104020000.sql.incompleto|" + cortado}
            << QStringList{
                   "1213|Dump|Dump Incompleto de Execucao Anterior: {backup}/20180104020000.sql|"
                   "Realizado|Guardado como {backup}/20180104020000.sql.incompleto"};
        // With .incompleto taken by older content, the cut dump moves on to .2.incompleto, and the
        // older file must keep its bytes.
        QTest::newRow("a cut dump whose set-aside name is taken")
            << QStringList{"backup/20180104020000.sql|" + cortado,
                           "backup/20180104020000.sql.incompleto|older"}
            << QStringList{"backup/20180104020000.sql",
                           "backup/20180104020000.sql.incompleto|older",
                           "backup/20180104020000.sql.2.incompleto|" + cortado}
            << QStringList{
                   "1213|Dump|Dump Incompleto de Execucao Anterior: {backup}/20180104020000.sql|"
                   "Realizado|Guardado como {backup}/20180104020000.sql.2.incompleto"};
        // Two edges in one row: no bytes at all, hence no completion line, and an extension in
        // capitals that still has to be recognised as a dump's.
        QTest::newRow("an empty dump")
            << QStringList{"backup/x.SQL|"}
            << QStringList{"backup/x.SQL", "backup/x.SQL.incompleto|"}
            << QStringList{"1213|Dump|Dump Incompleto de Execucao Anterior: {backup}/x.SQL|"
                           "Realizado|Guardado como {backup}/x.SQL.incompleto"};
        // The content is a complete dump and is deleted all the same. The temporary prefix
        // decides: the file never got its final name, so it does not count as a finished dump.
        QTest::newRow("a temporary dump")
            << QStringList{"backup/" + temporario + ".sql|" + QString::fromUtf8(kDumpCompleto)}
            << QStringList{"backup/" + temporario + ".sql"}
            << QStringList{"1213|Limpeza|Exclusao de Arquivo Temporario de Execucao Interrompida: "
                           "{backup}/" +
                           temporario + ".sql|Realizado|"};
        // The external folder is cleared of temporary files as well, not just the local one.
        QTest::newRow("a temporary copy in the external folder")
            << QStringList{"externo/" + temporario + ".zip|PK"}
            << QStringList{"externo/" + temporario + ".zip"}
            << QStringList{"1213|Limpeza|Exclusao de Arquivo Temporario de Execucao Interrompida: "
                           "{externo}/" +
                           temporario + ".zip|Realizado|"};
    }
    void aKilledRunsLeftoversAreNeitherPackedNorLost() {
        QFETCH(QStringList, plantados);
        QFETCH(QStringList, depois);
        QFETCH(QStringList, linhas);
        const auto banco = bancoErpCompleto(QStringLiteral("tolvarena_bkp1213"), 1213);
        Ambiente ambiente(banco->name());
        AmbienteTarefas& a = ambiente.a;
        const QString pasta = a.raiz.path(QStringLiteral("backup"));
        const QString externo = a.raiz.path(QStringLiteral("externo"));
        QVERIFY(QDir().mkpath(externo));
        a.monitor.gBackupExterno = externo;
        a.monitor.gSubir = false;
        a.monitor.gHandle = 1213; // the run-start lines go to the handle of the installation
        // Planted after the settings and before the run, so the files look like what an earlier
        // run had left behind.
        plantar(a.raiz, plantados);

        a.monitor.executarBackupTolvarena(0, pasta, false);

        for (const QString& linha : depois) {
            const QString caminho = a.raiz.path(linha.section(QLatin1Char('|'), 0, 0));
            // No bar means the file must be gone; a bar with nothing behind it means that it must
            // exist and be empty.
            if (!linha.contains(QLatin1Char('|'))) {
                QVERIFY2(!QFileInfo(caminho).exists(), qPrintable(caminho));
            } else {
                QVERIFY2(platform::arquivoRegular(caminho), qPrintable(caminho));
                QCOMPARE(testsupport::lerArquivo(caminho),
                         linha.section(QLatin1Char('|'), 1).toUtf8());
            }
        }
        QStringList esperadas;
        for (QString linha : linhas) {
            // replace changes the string in place, which is why the loop takes each line as a
            // copy.
            esperadas << linha.replace(QStringLiteral("{backup}"), pasta)
                             .replace(QStringLiteral("{externo}"), externo);
        }
        QStringList feitas = a.linhasDoLog(1213);
        // Keeps the lines about cleaning up and setting aside, so that these are compared exactly,
        // in number and order; the ordinary lines of the run are covered by the check on the
        // packing below.
        feitas.removeIf([](const QString& l) {
            return !l.contains(QStringLiteral("|Limpeza|")) &&
                   !l.contains(QStringLiteral("Incompleto"));
        });
        QCOMPARE(feitas, esperadas);
        QVERIFY(a.linhasDoLog(1213).contains(
            QStringLiteral("1213|Compactar|Compactar os Bancos|Realizado|")));
        // The archive holds this run's dump alone: neither the cut one nor the content of a
        // temporary file was packed.
        QCOMPARE(nomesNoZip(arquivoDoHandle(pasta, 1213)),
                 QStringList{kMomento + QStringLiteral(".sql")});
        QCOMPARE(arquivosDe(pasta).filter(QString(platform::kPrefixoTemporario)), QStringList());
        QCOMPARE(arquivosDe(externo).filter(QString(platform::kPrefixoTemporario)), QStringList());
    }

    // Whoever may write the backup folder plants links and FIFOs at the names root will use:
    // none is followed, replaced, packed or removed, and the run neither blocks nor fails.
    void linksAndFifosInTheFolderAreLeftAlone_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("nomeDoDump");
        // The dump's first choice of name is taken, so it moves on to 20180105090000-2.sql. In the
        // other rows that name is free.
        QTest::newRow("a link at the dump's name") << kMomento + ".sql"
                                                   << "link" << kMomento + "-2.sql";
        // The link looks like an earlier run's dump by its name and leads to a text that ends like
        // one, so only noticing that it is a link keeps it out of the archive.
        QTest::newRow("a link to a complete dump") << "20180104020000.sql"
                                                   << "link" << kMomento + ".sql";
        // The cleaning up of temporary files must skip this one too: its name fits, but it is not
        // a regular file.
        QTest::newRow("a link with the temporary prefix") << ".tolvtmp-0123456789abcdef.sql"
                                                          << "link" << kMomento + ".sql";
        // Opening a FIFO for reading waits until someone writes to it, so a run that looked inside
        // for the completion line would hang here.
        QTest::newRow("a FIFO") << "20180104020000.sql"
                                << "fifo" << kMomento + ".sql";
    }
    void linksAndFifosInTheFolderAreLeftAlone() {
        QFETCH(QString, nome);
        QFETCH(QString, tipo);
        QFETCH(QString, nomeDoDump);
        const auto banco = bancoErpCompleto(QStringLiteral("tolvarena_bkp1214"), 1214);
        Ambiente ambiente(banco->name());
        AmbienteTarefas& a = ambiente.a;
        const QString pasta = a.raiz.path(QStringLiteral("backup"));
        a.monitor.gSubir = false;
        a.monitor.gHandle = 1214;
        // A file root must never write, pack or delete; it ends like a dump, so that packing
        // it through the link would go unnoticed otherwise.
        const QString vitima = a.raiz.path(QStringLiteral("vitima"));
        testsupport::gravarArquivo(vitima, kDumpCompleto);
        const QString plantado = pasta + QLatin1Char('/') + nome;
        if (tipo == QLatin1String("link")) {
            QVERIFY(QFile::link(vitima, plantado));
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(plantado).constData(), 0600), 0);
        }

        a.monitor.executarBackupTolvarena(0, pasta, false);

        const QStringList linhas = a.linhasDoLog(1214);
        QVERIFY2(linhas.contains("1214|Dump|Criacao do Dump em " + pasta + "/" + nomeDoDump +
                                 "|Realizado|"),
                 qPrintable(linhas.join('\n')));
        QVERIFY(linhas.contains(QStringLiteral("1214|Compactar|Compactar os Bancos|Realizado|")));
        // Only the run's own dump was packed; had the link been read, a second name would be
        // listed here.
        QCOMPARE(nomesNoZip(arquivoDoHandle(pasta, 1214)), QStringList{nomeDoDump});
        QCOMPARE(testsupport::lerArquivo(vitima), kDumpCompleto);
        const QFileInfo info(plantado);
        // The planted entry must still be what it was, a link with the same target or a FIFO.
        // lstat is used for the latter so that nothing is opened.
        if (tipo == QLatin1String("link")) {
            QVERIFY(info.isSymLink());
            QCOMPARE(info.symLinkTarget(), vitima);
        } else {
            struct stat st {};
            QCOMPARE(::lstat(QFile::encodeName(plantado).constData(), &st), 0);
            QVERIFY(S_ISFIFO(st.st_mode));
        }
        // Nor was the planted entry treated as a cut dump and set aside under another name.
        QCOMPARE(linhas.filter(QStringLiteral("Incompleto")), QStringList());
    }

    // The dump's own name, taken by anything while the dump ran (a planted link, another file),
    // is not replaced: the dump fails with its line and nothing of it is left.
    void theDumpNeverReplacesWhatHasItsName_data() {
        QTest::addColumn<bool>("link");
        QTest::newRow("a link") << true;
        QTest::newRow("a file") << false;
    }
    void theDumpNeverReplacesWhatHasItsName() {
        QFETCH(bool, link);
        const auto banco = bancoErpCompleto(QStringLiteral("tolvteste_dump1215"), 1215);
        Ambiente ambiente(banco->name());
        AmbienteTarefas& a = ambiente.a;
        // Works on gerarDumpBanco directly. A whole backup would pick another name for the dump,
        // as linksAndFifosInTheFolderAreLeftAlone shows; here the caller fixes the name, so a
        // clash can only end in a failure.
        QVERIFY(a.monitor.conectarBancoDados(banco->name()));
        const QString pasta = a.raiz.path(QStringLiteral("backup"));
        const QString arquivo = pasta + QStringLiteral("/d.sql");
        const QString vitima = a.raiz.path(QStringLiteral("vitima"));
        testsupport::gravarArquivo(vitima, "not a dump");
        if (link) {
            QVERIFY(QFile::link(vitima, arquivo));
        } else {
            testsupport::gravarArquivo(arquivo, "not a dump");
        }

        QVERIFY(!a.monitor.gerarDumpBanco(arquivo, true, {}));

        const QString linha = a.linhasDoLog(1215).last();
        // The line must be an error and its reason must say that the name exists already.
        QVERIFY2(linha.startsWith("1215|Dump|Criacao do Dump em " + arquivo + "|Erro|") &&
                     linha.contains(QStringLiteral("existe")),
                 qPrintable(linha));
        QCOMPARE(testsupport::lerArquivo(vitima), QByteArray("not a dump"));
        // A link must still be a link and a file still a file. The bytes read next are "not a
        // dump" in both rows, since reading follows the link to vitima.
        QCOMPARE(QFileInfo(arquivo).isSymLink(), link);
        QCOMPARE(testsupport::lerArquivo(arquivo), QByteArray("not a dump"));
        // The listing includes hidden files, so this also shows that no temporary dump stayed
        // behind.
        QCOMPARE(arquivosDe(pasta).filter(QStringLiteral(".sql")), QStringList{"d.sql"});
    }

    // Root runs the tool of the server's bin folder only when no one else may change it or a
    // folder above it; otherwise the system's tool from the safe PATH, saying why in the dump's
    // line.
    void aDumpToolOthersMayChangeIsNotRun_data() {
        QTest::addColumn<unsigned>("modoBin");
        QTest::addColumn<unsigned>("modoFerramenta");
        QTest::addColumn<bool>("usada");
        QTest::newRow("bin and tool private") << 0700u << 0700u << true;
        // 0703 lets any other user create and replace files in the folder, so the tool could be
        // exchanged even though its own mode is 0700.
        QTest::newRow("bin writable by others") << 0703u << 0700u << false;
        // Here the folder is private, but 0770 lets members of the group write to the tool itself.
        QTest::newRow("tool writable by its group") << 0700u << 0770u << false;
    }
    void aDumpToolOthersMayChangeIsNotRun() {
        QFETCH(unsigned, modoBin);
        QFETCH(unsigned, modoFerramenta);
        QFETCH(bool, usada);
        const auto banco = bancoErpCompleto(QStringLiteral("tolvarena_bkp1216"), 1216);
        Ambiente ambiente(banco->name());
        AmbienteTarefas& a = ambiente.a;
        const testsupport::PastaConfiavel servidor;
        QVERIFY2(servidor.motivo().isEmpty(), qPrintable(servidor.motivo()));
        // The script creates this file before it hands over to the real tool; its presence
        // afterwards is the proof that the script was the one that ran.
        const QString marca = servidor.filePath(QStringLiteral("rodou"));
        const QString ferramenta =
            servidor.script(QStringLiteral("bin/mariadb-dump"),
                            QStringLiteral("#!/bin/sh\ntouch '%1'\nexec '%2' \"$@\"\n")
                                .arg(marca, ferramentaReal())
                                .toUtf8());
        // Set last, when the folder and the script are in place. chmod is not subject to the
        // umask, so the modes are exactly those of the row.
        QCOMPARE(::chmod(QFile::encodeName(servidor.filePath("bin")).constData(), modoBin), 0);
        QCOMPARE(::chmod(QFile::encodeName(ferramenta).constData(), modoFerramenta), 0);
        a.monitor.gCaminhoData = servidor.filePath(QStringLiteral("data"));
        a.monitor.gSubir = false;

        a.monitor.executarBackupTolvarena(0, a.raiz.path(QStringLiteral("backup")), false);

        QCOMPARE(QFileInfo::exists(marca), usada);
        // value(0) gives an empty string when no such line exists, so the next check fails with a
        // message where an index would run past the end.
        const QString linha =
            a.linhasDoLog(1216).filter(QStringLiteral("|Criacao do Dump em ")).value(0);
        QVERIFY2(linha.contains(QStringLiteral("|Realizado|")), qPrintable(linha));
        // In both cases the dump succeeds. The difference lies after "Realizado|": nothing when
        // the server's own tool was used, otherwise which tool was passed over, why, and the path
        // of the one used instead.
        if (usada) {
            QVERIFY2(linha.endsWith(QStringLiteral("|Realizado|")), qPrintable(linha));
        } else {
            QVERIFY2(linha.contains("Ferramenta " + ferramenta + " nao usada: ") &&
                         linha.contains(QStringLiteral("pode ser alterado por outros usuarios")) &&
                         linha.contains(QStringLiteral("; usada /")),
                     qPrintable(linha));
        }
    }

    // A dump that sends nothing for [BACKUP] DUMP_PARADO_MIN minutes (here 3 s: the tool waits
    // for a table another session holds locked) is ended with its line and alert, and so is its
    // server session, while the lock is still held; the next database is backed up.
    void aStalledDumpIsEndedAndTheBatchGoesOn_data() {
        QTest::addColumn<QString>("servidor");
        QTest::newRow("over TCP") << "127.0.0.1";
        QTest::newRow("through the server's socket") << "LocalHost";
    }
    void aStalledDumpIsEndedAndTheBatchGoesOn() {
        QFETCH(QString, servidor);
        const auto parado = bancoErpCompleto(QStringLiteral("tolvarena_bkp1217"), 1217);
        const auto bom = bancoErpCompleto(QStringLiteral("tolvarena_bkp1218"), 1218);
        Ambiente ambiente(parado->name());
        AmbienteTarefas& a = ambiente.a;
        const QString pasta = a.raiz.path(QStringLiteral("backup"));
        // Three seconds without a byte, and the server's socket for a local server.
        const QByteArray socket = testsupport::MySqlServer::fromEnv().socket.toUtf8();
        // The socket goes in right behind the existing [BANCO] heading, because a second section
        // of that name could be read differently; [BACKUP] is appended at the end. 0,05 minutes
        // are 3 seconds.
        a.raiz.write(QStringLiteral("TolvMonitor.ini"),
                     a.raiz.read(QStringLiteral("TolvMonitor.ini"))
                             .replace("[BANCO]\r\n", "[BANCO]\r\nSOCKET=" + socket + "\r\n") +
                         "[BACKUP]\r\nDUMP_PARADO_MIN=0,05\r\n");
        // The settings were loaded before the file was changed, so they are read again here.
        a.monitor.instalacao = ConfigInstalacao::ler(platform::installSettingsPath());
        // If the heading had not been found above, replace would have changed nothing without a
        // word; this check would then fail.
        QCOMPARE(a.monitor.instalacao.bancoSocket.toUtf8(), socket);
        const QString host = testsupport::MySqlServer::fromEnv().host;
        a.raiz.write(QStringLiteral("Config.ini"),
                     a.raiz.read(QStringLiteral("Config.ini"))
                         .replace("Caminho dos dados=" + host.toUtf8(),
                                  "Caminho dos dados=" + servidor.toUtf8()));
        a.monitor.gSubir = false;
        // The lock belongs to this connection and lasts until its UNLOCK TABLES, so the dump of
        // the first database waits for tabclientes however long it is left running.
        QSqlQuery trava(parado->connection());
        QVERIFY2(trava.exec(QStringLiteral("LOCK TABLES tabclientes WRITE")),
                 qPrintable(trava.lastError().text()));
        // Counts the sessions of the whole server that wait for a table lock, over the other
        // database's connection so that the locking one is left alone. A query that fails gives
        // -1, which cannot pass for the expected 0.
        const auto esperandoATrava = [&] {
            QSqlQuery q(bom->connection());
            q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE "
                                  "STATE LIKE 'Waiting for table metadata lock%'"));
            return q.next() ? q.value(0).toInt() : -1;
        };
        // Real time, because the clock of the environment stands still and would show nothing of
        // an actual wait for the tool.
        QElapsedTimer tempo;
        tempo.start();

        a.monitor.executarBackupTolvarena(0, pasta, false);

        const qint64 decorrido = tempo.elapsed();
        // Asked while the lock is still held. After the unlock a forgotten session would go on
        // with its work and no longer be seen waiting, so the two lines cannot change places. The
        // unlock in turn comes before the remaining checks, which may return early.
        const int sessoes = esperandoATrava();
        QVERIFY(trava.exec(QStringLiteral("UNLOCK TABLES")));
        // Not before the 3 s are over, and far below the 30 minutes that apply without the
        // setting; the upper bound leaves room for the other databases of the run.
        QVERIFY2(decorrido >= 3000 && decorrido < 60000, qPrintable(QString::number(decorrido)));
        QCOMPARE(sessoes, 0);
        const QString dump = pasta + QLatin1Char('/') + kMomento + QStringLiteral(".sql");
        // A single dump line, whose reason repeats the bound as it was written in the file, with a
        // decimal comma.
        QCOMPARE(a.linhasDoLog(1217).filter(QStringLiteral("|Dump|")),
                 QStringList{"1217|Dump|Criacao do Dump em " + dump +
                             "|Erro|Dump sem progresso por 0,05 minutos"});
        QCOMPARE(a.assuntos(), QStringList{"CLIENTE: 1217 ALERTA: erro ao criar o arquivo Dump"});
        QCOMPARE(arquivosDe(pasta).filter(QStringLiteral("H1217")), QStringList());
        // The run went on to the second database and packed it, although the first one's table was
        // locked the whole time.
        QVERIFY(a.linhasDoLog(1218).contains(
            QStringLiteral("1218|Compactar|Compactar os Bancos|Realizado|")));
        QCOMPARE(arquivosDe(pasta).filter(QStringLiteral(".sql")), QStringList());
    }

    // The bound is read from the installation file in minutes, fractions allowed; a value that
    // is no positive number keeps the default, said in the loading's line.
    void theStallBoundIsReadInMinutes_data() {
        QTest::addColumn<QByteArray>("valor");
        QTest::addColumn<double>("minutos");
        QTest::addColumn<bool>("problema");
        QTest::newRow("absent") << QByteArray() << 30.0 << false;
        QTest::newRow("whole minutes") << QByteArray("45") << 45.0 << false;
        QTest::newRow("a decimal comma") << QByteArray("0,5") << 0.5 << false;
        // The blanks around the number are part of the case, and the point is accepted as well as
        // the comma.
        QTest::newRow("a decimal point") << QByteArray(" 1.5 ") << 1.5 << false;
        QTest::newRow("zero, which would mean no bound") << QByteArray("0") << 30.0 << true;
        QTest::newRow("negative") << QByteArray("-2") << 30.0 << true;
        QTest::newRow("not a number") << QByteArray("trinta") << 30.0 << true;
    }
    void theStallBoundIsReadInMinutes() {
        QFETCH(QByteArray, valor);
        QFETCH(double, minutos);
        QFETCH(bool, problema);
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("TolvMonitor.ini"));
        // The row "absent" is coded as an empty value. It gets a file that has the [BACKUP]
        // section with another key, so it is the missing key and not a missing section that leads
        // to the default.
        testsupport::gravarArquivo(arquivo, valor.isEmpty()
                                                ? QByteArray("[BACKUP]\r\nMANTER_DIAS=3\r\n")
                                                : "[BACKUP]\r\nDUMP_PARADO_MIN=" + valor + "\r\n");
        const ConfigInstalacao c = ConfigInstalacao::ler(arquivo);
        QCOMPARE(c.backupDumpParadoMin, minutos);
        // An absent key is no problem and gives no entry; a value that cannot be used gives one,
        // and the bound still becomes 30 minutes.
        QCOMPARE(c.problemas.size(), problema ? 1 : 0);
    }
};

// No window is created here: messages to the user end up in the environment's recording screen, so
// an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TstBackup)
#include "tst_backup.moc"
