// The companion service as installed on a client's machine: the real TolvarenaSVC under the
// test runsvdir, installed for a root folder of its own, backs up the ERP databases at its
// scheduled time against the test MariaDB and FTP servers. It lists every database of the test
// server: it runs under the lock "mariadb_databases". Handles 75xx are this test's own.
#include "net/Curl.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/ServiceManager.h"
#include "settings/uMonitor.h"
#include "support/AmbienteTarefas.h"
#include "support/FtpTestServer.h"
#include "support/LogSupport.h"
#include "support/Runit.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QtTest>

namespace {

const QString kPrograma = QStringLiteral(TOLV_BIN_DIR "/TolvarenaSVC");

int executar(const QStringList& argumentos, const QString& raiz) {
    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("TOLVARENA_ROOT"), raiz);
    p.setProcessEnvironment(ambiente);
    p.start(kPrograma, argumentos);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

class TstServicoAgendado : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(testsupport::runitVariables() +
                                                         testsupport::AmbienteTarefas::variaveis());
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        QVERIFY2(QFileInfo(kPrograma).isExecutable(), qPrintable(kPrograma));
        net::inicializarCurl();
    }

    void theServiceRunsTheBatchAtItsTime() {
        const int handle = 7501;
        testsupport::TestDatabase banco(QStringLiteral("tolvarena_servico"));
        banco.exec(QStringLiteral("INSERT INTO tabdollar (HANDLE, NOMEEMPRESARIO) VALUES (%1, "
                                  "'Ana');")
                       .arg(handle));
        // The service keeps the real time; this process's test clock is not the service's.
        testsupport::AmbienteTarefas a(banco.name(), QDateTime::currentDateTime());
        testsupport::criarPastaRemota(a.ftp.root, QStringLiteral("web/monitor/bancodados"));
        const QString raiz = a.raiz.path();
        const QString ini = platform::monitorSettingsPath();
        const auto gravar = [&ini](const char* secao, const char* chave, const QString& valor) {
            platform::ini::writeValue(ini, QString::fromLatin1(secao), QString::fromLatin1(chave),
                                      valor);
        };
        gravar("GERAL", "SOBEBD", QStringLiteral("1"));
        gravar("GERAL", "SOBEEU", QStringLiteral("0"));
        gravar("GERAL", "SOBEVG", QStringLiteral("0"));
        gravar("GERAL", "SOBELS", QStringLiteral("0"));
        gravar("EMAIL", "HOST", a.smtp.host);
        gravar("EMAIL", "PORTA", QString::number(a.smtp.portPlain));
        gravar("EMAIL", "EMAIL", QStringLiteral("monitor@cliente.test"));
        gravar("EMAIL", "PROTOCOLO", QStringLiteral("sslvSSLv23"));
        gravar("EMAIL", "DESTINATARIO", a.destinatario);

        const QString svdir = testsupport::serviceDir();
        testsupport::RemoveService removerAoFinal(svdir, kServicoMonitor);
        QCOMPARE(executar({QStringLiteral("/install"), QStringLiteral("/silent")}, raiz), 0);
        // The supervisor starts the service with its own environment: only the definition
        // tells it where the installation lies.
        QVERIFY(platform::serviceManager().start(kServicoMonitor));
        const QString pronto =
            svdir + QLatin1Char('/') + kServicoMonitor + QStringLiteral("/ready");
        QVERIFY(testsupport::waitFor([&] { return QFileInfo(pronto).size() > 0; }, 30000));
        // Its first look has passed once it stored the time it starts from.
        QVERIFY(testsupport::waitFor(
            [&] {
                return !platform::ini::readValue(ini, QStringLiteral("SERVICO"),
                                                 QStringLiteral("ULTAGENDA"))
                            .isEmpty();
            },
            60000));

        // A time a few seconds ahead, saved as the settings dialog saves it.
        const QDateTime hora = QDateTime::currentDateTime().addSecs(3);
        const QString h = QString::number(handle);
        const QString remoto =
            a.remoto(QStringLiteral("web/monitor/bancodados/H") + h + QStringLiteral("D") +
                     hora.date().toString("ddMMyyyy") + QStringLiteral("DB.zip"));
        QFile::remove(remoto); // an earlier run's, on servers kept between runs
        gravar("GERAL", "BKPM", platform::timeText(hora.time()));
        gravar("GERAL", "BKPT", platform::timeText(hora.time()));

        QVERIFY2(testsupport::waitFor([&] { return QFile::exists(remoto); }, 120000),
                 qPrintable(testsupport::logLines().join(QLatin1Char('\n'))));
        QVERIFY(testsupport::waitFor(
            [&] {
                return testsupport::logLines()
                    .join(QLatin1Char('\n'))
                    .contains(
                        QStringLiteral("|Servico|Processamento Agendado das Tarefas|Realizado|"));
            },
            60000));
        const QString log = testsupport::logLines().join(QLatin1Char('\n'));
        QVERIFY2(log.contains(h +
                              QStringLiteral("|Servico|Processamento Agendado das Tarefas|"
                                             "Inicio|Horario ") +
                              platform::dateText(hora.date()) + QLatin1Char(' ') +
                              platform::timeText(hora.time())),
                 qPrintable(log));
        QCOMPARE(log.count(QStringLiteral("|Servico|Processamento Agendado das Tarefas|Inicio|")),
                 1);
        // The whole archive arrived (the upload had ended before the run's last line) and holds
        // this installation's dump.
        const QList<testsupport::EntradaZip> arquivo = testsupport::lerZip(remoto);
        QCOMPARE(arquivo.size(), 1);
        QVERIFY2(arquivo[0].nome.endsWith(QStringLiteral(".sql")), qPrintable(arquivo[0].nome));
        QVERIFY(arquivo[0].dados.contains("7501"));

        QCOMPARE(executar({QStringLiteral("/uninstall"), QStringLiteral("/silent")}, raiz), 0);
    }

    // A batch running when the service is told to stop runs to its end: the stop (what Parar and
    // an upgrade's restart send) is taken afterwards, and the uninstall (Desinstalar, the
    // package's removal) is refused meanwhile. The batch is held at its upload by an FTP server
    // that never greets (bounded by the FTP connect time-out).
    void noStopEndsARunningBatch() {
        const int handle = 7502;
        testsupport::TestDatabase banco(QStringLiteral("tolvarena_servico_parada"));
        banco.exec(QStringLiteral("INSERT INTO tabdollar (HANDLE, NOMEEMPRESARIO) VALUES (%1, "
                                  "'Ana');")
                       .arg(handle));
        testsupport::AmbienteTarefas a(banco.name(), QDateTime::currentDateTime());
        testsupport::ServidorMudo mudo;
        platform::ini::writeValue(platform::installSettingsPath(), QStringLiteral("FTP"),
                                  QStringLiteral("PORTA"), QString::number(mudo.port()));
        const QString raiz = a.raiz.path();
        const QString ini = platform::monitorSettingsPath();
        const auto gravar = [&ini](const char* secao, const char* chave, const QString& valor) {
            platform::ini::writeValue(ini, QString::fromLatin1(secao), QString::fromLatin1(chave),
                                      valor);
        };
        gravar("GERAL", "SOBEBD", QStringLiteral("1"));
        gravar("GERAL", "SOBEEU", QStringLiteral("0"));
        gravar("GERAL", "SOBEVG", QStringLiteral("0"));
        gravar("GERAL", "SOBELS", QStringLiteral("0"));
        gravar("BACKUP", "DESTINO", a.raiz.path(QStringLiteral("locais")));
        QVERIFY(QDir().mkpath(a.raiz.path(QStringLiteral("locais"))));

        const QString svdir = testsupport::serviceDir();
        testsupport::RemoveService removerAoFinal(svdir, kServicoMonitor);
        QCOMPARE(executar({QStringLiteral("/install"), QStringLiteral("/silent")}, raiz), 0);
        QVERIFY(platform::serviceManager().start(kServicoMonitor));
        const QString pasta = svdir + QLatin1Char('/') + kServicoMonitor;
        QVERIFY(testsupport::waitFor(
            [&] { return QFileInfo(pasta + QStringLiteral("/ready")).size() > 0; }, 30000));
        QVERIFY(testsupport::waitFor(
            [&] {
                return !platform::ini::readValue(ini, QStringLiteral("SERVICO"),
                                                 QStringLiteral("ULTAGENDA"))
                            .isEmpty();
            },
            60000));
        const QString pid = QString::fromLatin1(
            testsupport::lerArquivo(pasta + QStringLiteral("/supervise/pid")).trimmed());

        const QDateTime hora = QDateTime::currentDateTime().addSecs(3);
        gravar("GERAL", "BKPM", platform::timeText(hora.time()));
        gravar("GERAL", "BKPT", platform::timeText(hora.time()));
        const auto log = [] { return testsupport::logLines().join(QLatin1Char('\n')); };
        const QString agendado = QStringLiteral("|Servico|Processamento Agendado das Tarefas|");
        QVERIFY2(testsupport::waitFor(
                     [&] { return log().contains(agendado + QStringLiteral("Inicio|")); }, 60000),
                 qPrintable(log()));

        QProcess desinstalar;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.remove(QStringLiteral("TOLVARENA_ROOT"));
        desinstalar.setProcessEnvironment(ambiente);
        desinstalar.start(kPrograma, {QStringLiteral("/uninstall"), QStringLiteral("/silent")});
        QVERIFY(desinstalar.waitForFinished(60000));
        QCOMPARE(desinstalar.exitCode(), 3);
        QVERIFY(QString::fromUtf8(desinstalar.readAllStandardError())
                    .contains(QStringLiteral("Já existe um processamento de tarefas em andamento. "
                                             "Aguarde o término.")));
        QVERIFY(platform::serviceManager().exists(kServicoMonitor).value());

        QVERIFY(platform::serviceManager().stop(kServicoMonitor));
        // Longer than any stop bound of the supervisor's tools: the batch is still at its upload.
        QTest::qWait(12000);
        QVERIFY2(QFileInfo::exists(QStringLiteral("/proc/") + pid), qPrintable(log()));
        QVERIFY(!log().contains(agendado + QStringLiteral("Realizado|")) &&
                !log().contains(agendado + QStringLiteral("Erro|")));

        // The batch ends on its own, its last line written, and only then the service.
        QVERIFY2(testsupport::waitFor(
                     [&] { return !QFileInfo::exists(QStringLiteral("/proc/") + pid); }, 180000),
                 qPrintable(log()));
        QVERIFY2(log().contains(agendado + QStringLiteral("Realizado|")) ||
                     log().contains(agendado + QStringLiteral("Erro|")),
                 qPrintable(log()));
        QVERIFY(testsupport::waitRecord(pasta, [](const testsupport::RunitRecord& r) {
            return r.want == 'd' && r.state == 0;
        }));
        // The backup that was running is whole in the local folder.
        QVERIFY2(!QDir(a.raiz.path(QStringLiteral("locais")))
                      .entryList({QStringLiteral("*.zip")}, QDir::Files)
                      .isEmpty(),
                 qPrintable(log()));

        QCOMPARE(executar({QStringLiteral("/uninstall"), QStringLiteral("/silent")}, raiz), 0);
    }
};

QTEST_GUILESS_MAIN(TstServicoAgendado)
#include "tst_servico_agendado.moc"
