// The weekly proof that the newest local archive of each client restores, against the real
// MariaDB and SMTP servers of scripts/test. Runs under the lock "mariadb_databases": its backup
// lists every database of the test server. Handles 14xx are this test's own.
#include "compactacao/ArquivoZip.h"
#include "compactacao/LeituraZip.h"
#include "db/BancosErp.h"
#include "net/Curl.h"
#include "platform/Paths.h"
#include "restauracao/ProvaRestauracao.h"
#include "support/AmbienteTarefas.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::AmbienteTarefas;
using testsupport::TestDatabase;

namespace {

const QDateTime kAgora(QDate(2018, 1, 5), QTime(9, 0, 0));

bool existe(TestDatabase& qualquer, const QString& banco) {
    QSqlQuery q(qualquer.connection());
    q.exec(
        QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '%1'")
            .arg(banco));
    return q.next() && q.value(0).toInt() == 1;
}

// The proof's lines of a handle, without their time.
QStringList linhasDaProva(const AmbienteTarefas& a, int handle) {
    return a.linhasDoLog(handle).filter(QStringLiteral("|Teste de Restauracao|"));
}

// An archive in the local backup folder holding `sql` as the dump of `momento`.
void arquivoFeitoAMao(const QString& nome, const QString& momento, const QByteArray& sql) {
    QTemporaryDir pasta;
    const QString dump = pasta.filePath(momento + QStringLiteral(".sql"));
    testsupport::gravarArquivo(dump, sql);
    compactacao::criarZip(QDir(platform::backupDir()).filePath(nome),
                          {{dump, momento + QStringLiteral(".sql")}});
}

// What the tool writes around a table, as far as a restore cares.
QByteArray dumpDeUmaTabela(const QByteArray& corpo) {
    return "CREATE DATABASE /*!32312 IF NOT EXISTS*/ `tolvarena_feito` /*!40100 DEFAULT CHARACTER "
           "SET utf8mb4 COLLATE utf8mb4_unicode_ci */;\nUSE `tolvarena_feito`;\n"
           "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\n" +
           corpo + "-- Dump completed on 2018-01-05  8:00:00\n";
}

} // namespace

class TstProvaRestauracao : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(AmbienteTarefas::variaveis());
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        net::inicializarCurl();
    }

    void cleanup() { restauracao::definirEspacoLivre({}); }

    // The program's own archive restores to what it holds: one "Realizado" line with the time
    // it took, no alert, the time of the proof kept, nothing left on the server.
    void theNewestArchiveRestoresToWhatItHolds() {
        AmbienteTarefas a(QStringLiteral("tolvarena_prv1401"), kAgora);
        a.monitor.gBackupDestino = platform::backupDir();
        auto banco = testsupport::bancoErpCompleto(QStringLiteral("tolvarena_prv1401"), 1401);
        banco->exec(QStringLiteral(
            "CREATE EVENT ev_ativo ON SCHEDULE EVERY 1 HOUR DO DELETE FROM "
            "tolvarena_prv1401.tablog "
            "WHERE 1 = 0;\n"
            "INSERT INTO tabclientes (CODCLI, NOME) SELECT seq + 10, CONCAT('Cliente ', seq) FROM "
            "seq_1_to_5000;"));
        a.monitor.executarBackupTolvarena(0, platform::backupDir(), false);
        const QStringList feitos =
            QDir(platform::backupDir()).entryList({QStringLiteral("H1401P*.zip")});
        QCOMPARE(feitos.size(), 1);

        const QDateTime inicio = a.relogio.now();
        restauracao::testarRestauracaoSeDevido(a.monitor);
        const QStringList linhas = linhasDaProva(a, 1401);
        QCOMPARE(linhas.size(), 2);
        QCOMPARE(linhas[0],
                 QStringLiteral("1401|Teste de Restauracao|Teste de Restauracao do Backup "
                                "%1|Inicio|")
                     .arg(feitos[0]));
        QVERIFY2(QRegularExpression(QStringLiteral("\\|Realizado\\|\\d{14}\\.sql restaurado e "
                                                   "conferido em \\d+ s$"))
                     .match(linhas[1])
                     .hasMatch(),
                 qPrintable(linhas[1]));
        QCOMPARE(a.assuntos(), QStringList());
        QCOMPARE(a.utils.getFromConfig(QStringLiteral("SERVICO"),
                                       QString::fromLatin1(restauracao::kChaveUltimaProva),
                                       platform::monitorSettingsPath()),
                 inicio.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        QVERIFY(!existe(*banco, restauracao::kBancoDeProva));

        // Not due again for a week.
        restauracao::testarRestauracaoSeDevido(a.monitor);
        QCOMPARE(linhasDaProva(a, 1401).size(), 2);
    }

    // Each way an archive fails its proof: the "Erro" line and the alert naming the archive.
    // The newest archive is the one proved, even when it is so damaged that its directory
    // cannot be read and a sound older one lies beside it.
    void aFailedProofRaisesItsAlert_data() {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QString>("dano");
        QTest::addColumn<QString>("motivo");
        const QByteArray linhas = dumpDeUmaTabela("CREATE TABLE `t` (`c` int);\nINSERT INTO `t` "
                                                  "VALUES\n" +
                                                  QByteArray("(1),\n").repeated(20000) + "(2);\n");
        QTest::newRow("damaged archive") << linhas << "byte"
                                         << "danificad";
        QTest::newRow("newest archive cut short, an older sound one beside it")
            << linhas << "cortado"
            << "";
        QTest::newRow("a dump that does not restore")
            << dumpDeUmaTabela("CREATE TABLE `t` (`c` int);\nISTO NAO E SQL;\n") << ""
            << "syntax";
    }
    void aFailedProofRaisesItsAlert() {
        QFETCH(QByteArray, sql);
        QFETCH(QString, dano);
        QFETCH(QString, motivo);
        AmbienteTarefas a(QStringLiteral("tolvarena_prv1402"), kAgora);
        a.monitor.gBackupDestino = platform::backupDir();
        TestDatabase qualquer(QStringLiteral("prv1402_conexao"), false);
        const QString nome = QStringLiteral("H1402P20180105080000.zip");
        const QString caminho = QDir(platform::backupDir()).filePath(nome);
        if (dano == QLatin1String("cortado")) {
            const QString anterior = QStringLiteral("H1402P20180104080000.zip");
            arquivoFeitoAMao(anterior, QStringLiteral("20180104080000"), sql);
            QFile velho(QDir(platform::backupDir()).filePath(anterior));
            QVERIFY(velho.open(QIODevice::ReadWrite));
            QVERIFY(velho.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                      QFileDevice::FileModificationTime));
        }
        arquivoFeitoAMao(nome, QStringLiteral("20180105080000"), sql);
        if (dano == QLatin1String("byte")) {
            QFile z(caminho);
            QVERIFY(z.open(QIODevice::ReadWrite));
            z.seek(z.size() / 2);
            const QByteArray b = z.read(1);
            z.seek(z.size() / 2);
            z.write(QByteArray(1, static_cast<char>(b[0] ^ 0x5A)));
        } else if (dano == QLatin1String("cortado")) {
            QVERIFY(QFile::resize(caminho, QFileInfo(caminho).size() / 2));
        }
        restauracao::testarRestauracaoSeDevido(a.monitor);
        const QStringList linhas = linhasDaProva(a, 1402);
        QCOMPARE(linhas.size(), 2);
        QVERIFY2(linhas[1].startsWith(QStringLiteral("1402|Teste de Restauracao|Teste de "
                                                     "Restauracao do Backup %1|Erro|")
                                          .arg(nome)) &&
                     linhas[1].contains(motivo),
                 qPrintable(linhas[1]));
        QCOMPARE(a.corpos().size(), 1);
        QVERIFY2(a.corpos()[0].startsWith(
                     QStringLiteral("CLIENTE: 1402 ALERTA: o backup %1 não pôde ser restaurado: ")
                         .arg(nome)),
                 qPrintable(a.corpos()[0]));
        QVERIFY(!existe(qualquer, restauracao::kBancoDeProva));
    }

    // Restored without an error, yet not to what it holds: the program's own dump with one value
    // the server cuts short on the way in ('abc' into CHAR(2), which the dump's own SQL_MODE lets
    // through with a warning). The comparison finds the very row.
    void aCopyThatDiffersFromTheArchiveIsCaught() {
        AmbienteTarefas a(QStringLiteral("tolvarena_prv1406"), kAgora);
        a.monitor.gBackupDestino = platform::backupDir();
        auto banco = testsupport::bancoErpCompleto(QStringLiteral("tolvarena_prv1406"), 1406);
        banco->exec(
            QStringLiteral("CREATE TABLE curto (c CHAR(2));\nINSERT INTO curto VALUES ('ab');"));
        a.monitor.executarBackupTolvarena(0, platform::backupDir(), false);
        const QStringList feitos =
            QDir(platform::backupDir()).entryList({QStringLiteral("H1406P*.zip")});
        QCOMPARE(feitos.size(), 1);
        const QString arquivo = QDir(platform::backupDir()).filePath(feitos[0]);
        const QString entrada = compactacao::entradasDoZip(arquivo).value(0);
        QByteArray sql;
        {
            compactacao::LeituraDeEntrada leitura(arquivo, entrada);
            QByteArray pedaco(65536, Qt::Uninitialized);
            for (qint64 n; (n = leitura.ler(pedaco.data(), pedaco.size())) > 0;) {
                sql.append(pedaco.constData(), n);
            }
        }
        QVERIFY(sql.contains("INSERT INTO `curto` VALUES\n('ab');"));
        sql.replace("INSERT INTO `curto` VALUES\n('ab');", "INSERT INTO `curto` VALUES\n('abc');");
        QFile::remove(arquivo);
        arquivoFeitoAMao(feitos[0], entrada.chopped(4), sql);

        restauracao::testarRestauracaoSeDevido(a.monitor);
        const QStringList linhas = linhasDaProva(a, 1406);
        QCOMPARE(linhas.size(), 2);
        QVERIFY2(linhas[1].contains(QStringLiteral("|Erro|conteúdo diferente")) &&
                     linhas[1].contains(QLatin1String("('abc')")) &&
                     linhas[1].contains(QLatin1String("('ab')")),
                 qPrintable(linhas[1]));
        QCOMPARE(a.corpos().size(), 1);
    }

    // Not enough room for the copy on a server of this computer: no proof, a line and an alert
    // saying why.
    void withoutRoomForTheCopyTheProofIsSkipped() {
        AmbienteTarefas a(QStringLiteral("tolvarena_prv1403"), kAgora);
        a.monitor.gBackupDestino = platform::backupDir();
        const QString nome = QStringLiteral("H1403P20180105080000.zip");
        arquivoFeitoAMao(nome, QStringLiteral("20180105080000"),
                         dumpDeUmaTabela("CREATE TABLE `t` (`c` int);\n"));
        restauracao::definirEspacoLivre([](const QString&) { return qint64(10); });
        restauracao::testarRestauracaoSeDevido(a.monitor);
        const QStringList linhas = linhasDaProva(a, 1403);
        QCOMPARE(linhas.size(), 2);
        QVERIFY2(linhas[1].contains(QLatin1String("|Ignorado|espaco livre insuficiente")),
                 qPrintable(linhas[1]));
        QCOMPARE(a.corpos().size(), 1);
        QVERIFY(a.corpos()[0].contains(
            QStringLiteral("o teste de restauração do backup %1 não foi feito").arg(nome)));
    }

    // The setting: 0 never, else every N days from the last proof (a last proof from a day the
    // clock ran ahead holds nothing back).
    void theProofRunsOnlyWhenDue_data() {
        QTest::addColumn<QString>("dias");
        QTest::addColumn<QString>("ultima");
        QTest::addColumn<bool>("roda");
        QTest::newRow("never proved") << ""
                                      << "" << true;
        QTest::newRow("switched off") << "0"
                                      << "" << false;
        QTest::newRow("two days ago of seven") << ""
                                               << "2018-01-03 09:00:00" << false;
        QTest::newRow("eight days ago of seven") << ""
                                                 << "2017-12-28 09:00:00" << true;
        QTest::newRow("two days ago of one") << "1"
                                             << "2018-01-03 09:00:00" << true;
        QTest::newRow("a day still to come") << ""
                                             << "2018-03-01 09:00:00" << true;
    }
    void theProofRunsOnlyWhenDue() {
        QFETCH(QString, dias);
        QFETCH(QString, ultima);
        QFETCH(bool, roda);
        AmbienteTarefas a(QStringLiteral("tolvarena_prv1404"), kAgora);
        a.monitor.gBackupDestino = platform::backupDir();
        arquivoFeitoAMao(QStringLiteral("H1404P20180105080000.zip"),
                         QStringLiteral("20180105080000"),
                         dumpDeUmaTabela("CREATE TABLE `t` (`c` int);\n"));
        if (!dias.isEmpty()) {
            a.raiz.write(QStringLiteral("TolvMonitor.ini"),
                         a.raiz.read(QStringLiteral("TolvMonitor.ini")) +
                             "[BACKUP]\r\nTESTE_RESTAURACAO_DIAS=" + dias.toUtf8() + "\r\n");
            a.monitor.instalacao = ConfigInstalacao::ler(platform::installSettingsPath());
        }
        if (!ultima.isEmpty()) {
            a.utils.setToConfig(QStringLiteral("SERVICO"),
                                QString::fromLatin1(restauracao::kChaveUltimaProva), ultima,
                                platform::monitorSettingsPath());
        }
        restauracao::testarRestauracaoSeDevido(a.monitor);
        QCOMPARE(linhasDaProva(a, 1404).size(), roda ? 2 : 0);
    }

    // The scratch database of a killed proof is no ERP database to the backup and goes at the
    // service's next start (the call it makes).
    void aLeftoverScratchDatabaseIsNeverBackedUpAndGoes() {
        TestDatabase erp(QStringLiteral("tolvarena_prv1405"));
        AmbienteTarefas a(QStringLiteral("tolvarena_prv1405"), kAgora);
        TestDatabase sobra(restauracao::kBancoDeProva);
        sobra.exec(QStringLiteral("INSERT INTO tabdollar (HANDLE) VALUES (1405);"));
        QVERIFY(!db::ehBancoErp(restauracao::kBancoDeProva));
        QVERIFY(!db::bancosErp(a.dm.FDConnection).contains(restauracao::kBancoDeProva));
        const platform::Status descartado = restauracao::descartarBancoDeProva(
            {testsupport::MySqlServer::fromEnv().host, a.monitor.instalacao, {}});
        QVERIFY2(descartado.ok(), qPrintable(descartado.ok() ? QString() : descartado.error()));
        QVERIFY(!existe(sobra, restauracao::kBancoDeProva));
    }
};

QTEST_GUILESS_MAIN(TstProvaRestauracao)
#include "tst_prova_restauracao.moc"
