// tolvrestaurar against the real MariaDB and FTP servers of scripts/test: the program's own backup
// of an ERP database restored into another database, from the local folder, the external copy
// folder and the FTP server. Runs under the lock "mariadb_databases": the backup lists every
// database of the test server. Handles 13xx are this test's own.
#include "compactacao/ArquivoZip.h"
#include "compactacao/LeituraZip.h"
#include "net/Curl.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "restauracao/ArquivosDeBackup.h"
#include "support/AmbienteTarefas.h"
#include "support/LogSupport.h"

#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::AmbienteTarefas;
using testsupport::TestDatabase;

namespace {

const QDateTime kAgora(QDate(2018, 1, 5), QTime(9, 0, 0));
const QString kMomento = QStringLiteral("20180105090000");

struct Saida {
    int codigo = -1;
    QString saida, erros;
};

// The tool as a technician runs it, on the test's installation; `digitado` is what is typed at
// its prompt.
Saida tolvrestaurar(const AmbienteTarefas& a, const QStringList& argumentos,
                    const QByteArray& digitado = {}, const QString& temporaria = {}) {
    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("TOLVARENA_ROOT"), a.raiz.path());
    if (!temporaria.isEmpty()) {
        ambiente.insert(QStringLiteral("TMPDIR"), temporaria);
    }
    p.setProcessEnvironment(ambiente);
    p.start(QStringLiteral(TOLV_BIN_DIR "/TolvRestaurar"), argumentos);
    p.write(digitado);
    p.closeWriteChannel();
    Saida s;
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        s.erros = QStringLiteral("tolvrestaurar não terminou");
        return s;
    }
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.saida = QString::fromUtf8(p.readAllStandardOutput());
    s.erros = QString::fromUtf8(p.readAllStandardError());
    return s;
}

bool existe(TestDatabase& qualquer, const QString& banco) {
    QSqlQuery q(qualquer.connection());
    q.exec(
        QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '%1'")
            .arg(banco));
    return q.next() && q.value(0).toInt() == 1;
}

QStringList bancosTemporarios(TestDatabase& qualquer) {
    QSqlQuery q(qualquer.connection());
    q.exec(QStringLiteral("SHOW DATABASES LIKE 'tolvrestaurar%'"));
    QStringList nomes;
    while (q.next()) {
        nomes << q.value(0).toString();
    }
    return nomes;
}

QStringList eventosAtivos(TestDatabase& banco) {
    QSqlQuery q(banco.connection());
    q.exec(QStringLiteral("SELECT EVENT_NAME FROM information_schema.EVENTS WHERE EVENT_SCHEMA = "
                          "DATABASE() AND STATUS = 'ENABLED' ORDER BY 1"));
    QStringList nomes;
    while (q.next()) {
        nomes << q.value(0).toString();
    }
    return nomes;
}

// The tool's "Restauracao" lines of today (the tool runs on the real clock), without their time.
QStringList linhasDaRestauracao(int handle) {
    QStringList linhas;
    for (const QString& l : testsupport::logLines(handle, QDate::currentDate())) {
        if (l.contains(QLatin1String("|Restauracao|"))) {
            linhas << l.section(QLatin1Char('|'), 0, -2);
        }
    }
    return linhas;
}

// An installation whose ERP database `banco` (handle `h`) has just been backed up by the
// program: the archive in the local folder, its copy in `externo/`, its upload on the FTP
// server.
// An ERP database of `vendas` sales made by tools/gerar-dados-erp, as the benchmarks make theirs.
std::unique_ptr<TestDatabase> bancoGerado(const QString& nome, int handle, int vendas) {
    QProcess gerador;
    gerador.setProcessChannelMode(QProcess::MergedChannels);
    gerador.start(QStringLiteral(TOLV_SCRIPTS_DIR "/../tools/gerar-dados-erp"),
                  {QStringLiteral("--banco"), nome, QStringLiteral("--vendas"),
                   QString::number(vendas), QStringLiteral("--handle"), QString::number(handle),
                   QStringLiteral("--ate"), QStringLiteral("2018-01-05"),
                   QStringLiteral("--substituir")});
    if (!gerador.waitForFinished(300000) || gerador.exitCode() != 0) {
        throw platform::Error(QStringLiteral("gerar-dados-erp: ") +
                              QString::fromLocal8Bit(gerador.readAll()));
    }
    return TestDatabase::existente(nome);
}

struct Instalacao {
    // `vendas` above 0: the ERP database is a generated one; else the small full one.
    Instalacao(const QString& nome, int h, int vendas = 0) : handle(h), a(nome, kAgora) {
        banco = vendas > 0 ? bancoGerado(nome, h, vendas) : testsupport::bancoErpCompleto(nome, h);
        if (vendas > 0) {
            banco->exec(QStringLiteral(
                "CREATE VIEW vw_clientes AS SELECT CODCLI, NOME FROM tabclientes;\n"
                "CREATE PROCEDURE sp_contar() SELECT COUNT(*) FROM tabclientes;\n"
                "CREATE EVENT ev_limpar ON SCHEDULE EVERY 1 DAY DISABLE DO DELETE FROM tablog "
                "WHERE 1 = 0;"));
        }
        if (vendas == 0) {
            // More rows than one INSERT statement holds.
            banco->exec(QStringLiteral(
                "INSERT INTO tabclientes (CODCLI, NOME) SELECT seq + 10, CONCAT('Cliente ', "
                "REPEAT('x', 80), seq) FROM seq_1_to_20000;"));
        }
        // An enabled event and code that names the database itself: the copy must take none of
        // it back to the original.
        banco->exec(QStringLiteral(
                        "CREATE TABLE marcas (quando VARCHAR(40));\n"
                        "CREATE EVENT ev_ativo ON SCHEDULE EVERY 1 HOUR DO INSERT INTO %1.marcas "
                        "VALUES ('evento');\n"
                        "CREATE TRIGGER trg_marca AFTER DELETE ON tabclientes FOR EACH ROW INSERT "
                        "INTO `%1`.marcas VALUES ('apagado');")
                        .arg(nome));
        externo = a.raiz.path(QStringLiteral("externo"));
        QDir().mkpath(externo);
        a.raiz.write(QStringLiteral("TolvarenaMon.ini"),
                     QStringLiteral("[BACKUP]\r\nDESTINO=%1\r\nEXTERNO=%2\r\n")
                         .arg(platform::backupDir(), externo)
                         .toUtf8());
        a.monitor.preencherVarGlobais();
        a.monitor.gSubir = true;
        antes = testsupport::retrato(*banco);
        a.monitor.executarBackupTolvarena(0, platform::backupDir(), false);
        // The test clock moves with the run's pauses: the names are read back.
        const QStringList feitos =
            QDir(platform::backupDir())
                .entryList({QStringLiteral("H%1P*.zip").arg(h)}, QDir::Files);
        arquivo = feitos.value(0);
        dump = arquivo.isEmpty() ? QString() : compactacao::entradasDoZip(local()).value(0);
        envio = QStringLiteral("H%1D05012018DB.zip").arg(h);
    }
    QString local() const { return QDir(platform::backupDir()).filePath(arquivo); }

    int handle;
    AmbienteTarefas a;
    std::unique_ptr<TestDatabase> banco;
    QString externo;
    QStringList antes; // the database as the backup took it
    QString arquivo, dump, envio;
};

} // namespace

class TstRestaurar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(AmbienteTarefas::variaveis());
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        net::inicializarCurl();
        testsupport::criarPastaRemota(testsupport::FtpServer::fromEnv().root,
                                      QStringLiteral("web/monitor/bancodados"));
    }

    // The round trip: backup, restore into a new name, the copy equal table by table with its
    // code, its events disabled, and the original as it is now (a row added after the backup
    // survives, its event still enabled).
    void aBackupRestoresIntoANewDatabaseAndLeavesTheOriginalAlone() {
        Instalacao i(QStringLiteral("tolvarena_rst1301"), 1301, 20000);
        QVERIFY(QFile::exists(i.local()));
        i.banco->exec(QStringLiteral("INSERT INTO tabclientes (CODCLI, NOME) VALUES (99999, "
                                     "'Depois do backup');"));
        const QStringList original = testsupport::retrato(*i.banco);

        const Saida s = tolvrestaurar(
            i.a, {i.local(), QStringLiteral("--banco"), QStringLiteral("rst1301_copia")});
        QVERIFY2(s.codigo == 0, qPrintable(s.erros));
        auto copia = TestDatabase::existente(QStringLiteral("rst1301_copia"));
        QCOMPARE(testsupport::retrato(*copia), i.antes);
        QVERIFY(i.antes.contains(QStringLiteral("event ev_ativo")));
        QVERIFY(i.antes.contains(QStringLiteral("routine sp_contar")));
        QCOMPARE(eventosAtivos(*copia), QStringList());
        // The copy's trigger writes into the copy.
        copia->exec(QStringLiteral("DELETE FROM tabclientes WHERE CODCLI = 1;"));
        QSqlQuery marcas(copia->connection());
        QVERIFY(marcas.exec(QStringLiteral("SELECT COUNT(*) FROM marcas")) && marcas.next());
        QCOMPARE(marcas.value(0).toInt(), 1);

        QCOMPARE(testsupport::retrato(*i.banco), original);
        QCOMPARE(eventosAtivos(*i.banco), QStringList({QStringLiteral("ev_ativo")}));
        QCOMPARE(bancosTemporarios(*i.banco), QStringList());
        const QStringList linhas = linhasDaRestauracao(1301);
        QCOMPARE(linhas.size(), 2);
        QCOMPARE(linhas[0], QStringLiteral("1301|Restauracao|Restauracao de %1 no banco "
                                           "rst1301_copia|Inicio|")
                                .arg(i.arquivo));
        QVERIFY2(linhas[1].contains(QStringLiteral("|Realizado|%1 (do banco "
                                                   "tolvarena_rst1301)")
                                        .arg(i.dump)),
                 qPrintable(linhas[1]));
    }

    // Local folder, external copy, FTP server: name, where, size and the dump's date, newest
    // first; then the archive that only the server has, fetched into a private folder that goes
    // afterwards, and restored.
    void listsTheThreePlacesAndRestoresFromTheServer() {
        Instalacao i(QStringLiteral("tolvarena_rst1302"), 1302);
        // An older archive, only on the server.
        const QString velho = QStringLiteral("H1302D04012018DB.zip");
        QFile::remove(i.a.remoto(QStringLiteral("web/monitor/bancodados/") + velho));
        QVERIFY(QFile::copy(i.a.remoto(QStringLiteral("web/monitor/bancodados/") + i.envio),
                            i.a.remoto(QStringLiteral("web/monitor/bancodados/") + velho)));
        const Saida lista = tolvrestaurar(i.a, {QStringLiteral("--listar")});
        QVERIFY2(lista.codigo == 0, qPrintable(lista.erros));
        const QStringList linhas =
            lista.saida.split(QLatin1Char('\n')).filter(QStringLiteral("H1302"));
        QCOMPARE(linhas.size(), 4);
        const QString data =
            restauracao::momentoDoDump(i.dump).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
            QStringLiteral(" (%1)").arg(i.dump);
        QVERIFY(data.startsWith(QLatin1String("05/01/2018 09:00")));
        const auto tem = [&](const QString& nome, const QString& onde) {
            for (const QString& l : linhas) {
                const QStringList c = l.simplified().split(QLatin1Char(' '));
                if (c.value(0) == nome && c.value(1) == onde && l.contains(data) &&
                    l.contains(QLatin1String(" MB"))) {
                    return true;
                }
            }
            return false;
        };
        QVERIFY2(tem(i.arquivo, QStringLiteral("local")), qPrintable(lista.saida));
        QVERIFY2(tem(i.arquivo, QStringLiteral("externo")), qPrintable(lista.saida));
        QVERIFY2(tem(i.envio, QStringLiteral("ftp")), qPrintable(lista.saida));
        QVERIFY2(tem(velho, QStringLiteral("ftp")), qPrintable(lista.saida));

        QTemporaryDir temporaria;
        const Saida s =
            tolvrestaurar(i.a, {velho, QStringLiteral("--banco"), QStringLiteral("rst1302_ftp")},
                          {}, temporaria.path());
        QVERIFY2(s.codigo == 0, qPrintable(s.erros));
        auto copia = TestDatabase::existente(QStringLiteral("rst1302_ftp"));
        QCOMPARE(testsupport::retrato(*copia), i.antes);
        QCOMPARE(QDir(temporaria.path())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // An existing database is replaced only with --substituir, and then only once its name is
    // typed again (or with --sim); otherwise it stays as it was.
    void anExistingDatabaseIsReplacedOnlyOnceItsNameIsTyped_data() {
        QTest::addColumn<QStringList>("opcoes");
        QTest::addColumn<QByteArray>("digitado");
        QTest::addColumn<bool>("substituido");
        QTest::newRow("without --substituir")
            << QStringList() << QByteArray("rst1303_alvo\n") << false;
        QTest::newRow("another name typed") << QStringList{QStringLiteral("--substituir")}
                                            << QByteArray("rst1303_outro\n") << false;
        QTest::newRow("nothing typed")
            << QStringList{QStringLiteral("--substituir")} << QByteArray() << false;
        QTest::newRow("its name typed")
            << QStringList{QStringLiteral("--substituir")} << QByteArray("rst1303_alvo\n") << true;
        QTest::newRow("--sim") << QStringList{QStringLiteral("--substituir"),
                                              QStringLiteral("--sim")}
                               << QByteArray() << true;
    }
    void anExistingDatabaseIsReplacedOnlyOnceItsNameIsTyped() {
        QFETCH(QStringList, opcoes);
        QFETCH(QByteArray, digitado);
        QFETCH(bool, substituido);
        Instalacao i(QStringLiteral("tolvarena_rst1303"), 1303);
        TestDatabase alvo(QStringLiteral("rst1303_alvo"), false);
        alvo.exec(
            QStringLiteral("CREATE TABLE so_do_alvo (i INT);\nINSERT INTO so_do_alvo VALUES (7);\n"
                           "CREATE PROCEDURE sp_do_alvo() SELECT 1;"));
        const QStringList antesDoAlvo = testsupport::retrato(alvo);

        const Saida s = tolvrestaurar(
            i.a,
            QStringList{i.local(), QStringLiteral("--banco"), QStringLiteral("rst1303_alvo")} +
                opcoes,
            digitado);
        auto depois = TestDatabase::existente(QStringLiteral("rst1303_alvo"));
        if (substituido) {
            QVERIFY2(s.codigo == 0, qPrintable(s.erros));
            QCOMPARE(testsupport::retrato(*depois), i.antes);
            QCOMPARE(eventosAtivos(*depois), QStringList());
        } else {
            QCOMPARE(s.codigo, 1);
            QVERIFY2(s.erros.contains(QStringLiteral("rst1303_alvo")), qPrintable(s.erros));
            QCOMPARE(testsupport::retrato(*depois), antesDoAlvo);
        }
        QCOMPARE(bancosTemporarios(alvo), QStringList());
    }

    // A damaged archive is refused before anything reaches the server; a dump that does not
    // restore leaves nothing behind (a new database is dropped, an existing one stays); a line
    // that the client would take for its own shell command is only SQL the server refuses.
    void aDamagedArchiveOrABadDumpLeavesTheServerAsItWas_data() {
        QTest::addColumn<QString>("falha");
        QTest::addColumn<bool>("existente");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("damaged archive") << "danificado" << false << "danificad";
        QTest::newRow("bad dump into a new database") << "sql" << false << "foi apagado";
        QTest::newRow("bad dump over an existing database") << "sql" << true << "não foi alterado";
        QTest::newRow("a client's shell command in the dump")
            << "comando" << false << "foi apagado";
    }
    void aDamagedArchiveOrABadDumpLeavesTheServerAsItWas() {
        QFETCH(QString, falha);
        QFETCH(bool, existente);
        QFETCH(QString, motivo);
        AmbienteTarefas a(QStringLiteral("tolvarena_rst1304"), kAgora);
        auto banco = testsupport::bancoErpCompleto(QStringLiteral("tolvarena_rst1304"), 1304);
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("H1304P%1.zip").arg(kMomento));
        const QString dump = pasta.filePath(kMomento + QStringLiteral(".sql"));
        QByteArray texto = "CREATE TABLE `t` (`c` varchar(20));\nINSERT INTO `t` VALUES ";
        for (int n = 0; n < 20000; ++n) {
            texto += "('linha " + QByteArray::number(n) + "'),";
        }
        texto += "('fim');\n";
        const QString marca = pasta.filePath(QStringLiteral("marca"));
        if (falha == QLatin1String("sql")) {
            texto += "ISTO NAO E SQL;\n";
        } else if (falha == QLatin1String("comando")) {
            texto += "\\! touch " + marca.toUtf8() + "\nsystem touch " + marca.toUtf8() + "\n";
        }
        texto += "-- Dump completed on 2018-01-05  9:00:00\n";
        testsupport::gravarArquivo(dump, texto);
        compactacao::criarZip(arquivo, {{dump, kMomento + QStringLiteral(".sql")}});
        if (falha == QLatin1String("danificado")) {
            QFile z(arquivo);
            QVERIFY(z.open(QIODevice::ReadWrite));
            z.seek(z.size() / 3);
            const QByteArray b = z.read(1);
            z.seek(z.size() / 3);
            z.write(QByteArray(1, static_cast<char>(b[0] ^ 0x5A)));
        }
        std::unique_ptr<TestDatabase> alvo;
        if (existente) {
            alvo = std::make_unique<TestDatabase>(QStringLiteral("rst1304_alvo"), false);
            alvo->exec(QStringLiteral("CREATE TABLE so_do_alvo (i INT);"));
        }
        const Saida s =
            tolvrestaurar(a, {arquivo, QStringLiteral("--banco"), QStringLiteral("rst1304_alvo"),
                              QStringLiteral("--substituir"), QStringLiteral("--sim")});
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.erros.contains(motivo), qPrintable(s.erros));
        QVERIFY(!QFile::exists(marca));
        QCOMPARE(existe(*banco, QStringLiteral("rst1304_alvo")), existente);
        if (existente) {
            QCOMPARE(testsupport::retrato(*alvo), QStringList({QStringLiteral("so_do_alvo=0")}));
        }
        QCOMPARE(bancosTemporarios(*banco), QStringList());
        const QStringList linhas = linhasDaRestauracao(1304);
        QVERIFY(!linhas.isEmpty());
        QVERIFY2(linhas.last().contains(QLatin1String("|Erro|")), qPrintable(linhas.last()));
    }

    // After a disk failure the ERP database is gone: the handle must be given, and the message
    // says so.
    void withoutTheErpDatabaseTheHandleMustBeGiven() {
        AmbienteTarefas a(QStringLiteral("tolvarena_rst_nao_existe"), kAgora);
        const Saida sem = tolvrestaurar(a, {QStringLiteral("--listar")});
        QCOMPARE(sem.codigo, 1);
        QVERIFY2(sem.erros.contains(QLatin1String("--handle")), qPrintable(sem.erros));
        const Saida com = tolvrestaurar(
            a, {QStringLiteral("--listar"), QStringLiteral("--handle"), QStringLiteral("1305")});
        QVERIFY2(com.codigo == 0, qPrintable(com.erros));
        QVERIFY(com.saida.contains(QLatin1String("cliente 1305")));
    }

    void argumentsOutsideTheUsageAreRefused_data() {
        QTest::addColumn<QStringList>("argumentos");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("archive without --banco") << QStringList{QStringLiteral("a.zip")};
        QTest::newRow("--sim without --substituir")
            << QStringList{QStringLiteral("a.zip"), QStringLiteral("--banco"), QStringLiteral("b"),
                           QStringLiteral("--sim")};
        QTest::newRow("--banco without a value")
            << QStringList{QStringLiteral("a.zip"), QStringLiteral("--banco")};
        QTest::newRow("a name the server would read as more")
            << QStringList{QStringLiteral("a.zip"), QStringLiteral("--banco"),
                           QStringLiteral("x`; DROP DATABASE y; --")};
        QTest::newRow("one of the server's own databases") << QStringList{
            QStringLiteral("a.zip"), QStringLiteral("--banco"), QStringLiteral("mysql"),
            QStringLiteral("--substituir"), QStringLiteral("--sim")};
        QTest::newRow("a name the tool drops as its leftover")
            << QStringList{QStringLiteral("a.zip"), QStringLiteral("--banco"),
                           QStringLiteral("tolvrestaurar_tmp_1_2_3")};
        QTest::newRow("the service's proof database")
            << QStringList{QStringLiteral("a.zip"), QStringLiteral("--banco"),
                           QStringLiteral("tolvmonitor_prova_restauracao")};
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--listar"), QStringLiteral("-x")};
    }
    void argumentsOutsideTheUsageAreRefused() {
        QFETCH(QStringList, argumentos);
        AmbienteTarefas a(QStringLiteral("tolvarena_rst_nao_existe"), kAgora);
        const Saida s = tolvrestaurar(a, argumentos);
        QCOMPARE(s.codigo, 2);
        QVERIFY2(s.erros.contains(QLatin1String("tolvrestaurar")), qPrintable(s.erros));
    }
};

QTEST_GUILESS_MAIN(TstRestaurar)
#include "tst_restaurar.moc"
