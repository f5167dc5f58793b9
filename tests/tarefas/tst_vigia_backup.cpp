// The stale-backup alert of the companion service, watching on its own against the real MariaDB
// (the handle and the signature come from the ERP database) and the SMTP server that reads the
// alert. Handles 76xx are this test's own.
#include "net/Curl.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/AmbienteTarefas.h"
#include "support/LogSupport.h"
#include "support/Runit.h"
#include "support/TestSupport.h"
#include "tarefas/AgendaTarefas.h"
#include "tarefas/VigiaBackup.h"

#include <QtTest>
#include <atomic>
#include <future>
#include <thread>

namespace {

QDateTime momento(const QString& texto) {
    return QDateTime::fromString(texto, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// An installation whose monitor settings send the alerts to the test SMTP server, on a test
// clock; the ERP database gives the handle.
struct Instalacao {
    testsupport::TestDatabase banco;
    testsupport::AmbienteTarefas a;

    Instalacao(int handle, const QString& agora)
        : banco(QStringLiteral("tolvarena_vigia")), a(banco.name(), momento(agora)) {
        banco.exec(QStringLiteral("INSERT INTO tabdollar (HANDLE, NOMEEMPRESARIO) VALUES (%1, "
                                  "'Ana');")
                       .arg(handle));
        gravar("EMAIL", "HOST", a.smtp.host);
        gravar("EMAIL", "PORTA", QString::number(a.smtp.portPlain));
        gravar("EMAIL", "EMAIL", QStringLiteral("monitor@cliente.test"));
        gravar("EMAIL", "PROTOCOLO", QStringLiteral("sslvSSLv23"));
        gravar("EMAIL", "DESTINATARIO", a.destinatario);
    }
    void gravar(const char* secao, const char* chave, const QString& valor) const {
        platform::ini::writeValue(platform::monitorSettingsPath(), QString::fromLatin1(secao),
                                  QString::fromLatin1(chave), valor);
    }
    void horasDoAlerta(int horas) const {
        platform::ini::writeValue(platform::installSettingsPath(), QStringLiteral("BACKUP"),
                                  QStringLiteral("ALERTA_HORAS"), QString::number(horas));
    }
};

const QString kAssunto36 =
    QStringLiteral("CLIENTE: %1 ALERTA: nenhum backup enviado ao FTP nas ultimas 36 horas");

} // namespace

class TstVigiaBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(testsupport::AmbienteTarefas::variaveis());
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        net::inicializarCurl();
    }

    // Looks at the given moments: one alert a day while no backup has reached the FTP server
    // (stamp ULTUPL) for longer than [BACKUP] ALERTA_HORAS hours; with none sent, the hours count
    // from the installation (stamp ULTINS).
    void aStaleBackupIsAlertedOnceADay_data() {
        QTest::addColumn<QString>("enviado");
        QTest::addColumn<QString>("instalado");
        QTest::addColumn<int>("horas");
        QTest::addColumn<QStringList>("olhares");
        QTest::addColumn<int>("alertas");
        const QStringList manha{"05/01/2018 08:00:00"};
        QTest::newRow("sent 40 h ago, 36 allowed") << "03/01/2018 16:00:00"
                                                   << "" << 36 << manha << 1;
        QTest::newRow("sent 12 h ago") << "04/01/2018 20:00:00"
                                       << "" << 36 << manha << 0;
        QTest::newRow("exactly at the limit") << "03/01/2018 20:00:00"
                                              << "" << 36 << manha << 0;
        QTest::newRow("never sent") << ""
                                    << "" << 36 << manha << 1;
        QTest::newRow("never sent, installed 2 h ago") << ""
                                                       << "05/01/2018 06:00:00" << 36 << manha << 0;
        QTest::newRow("never sent, installed 40 h ago")
            << ""
            << "03/01/2018 16:00:00" << 36 << manha << 1;
        QTest::newRow("many looks of a day, one alert")
            << ""
            << "" << 36
            << QStringList{"05/01/2018 08:00:00", "05/01/2018 08:05:00", "05/01/2018 14:00:00"}
            << 1;
        QTest::newRow("again the next day")
            << ""
            << "" << 36 << QStringList{"05/01/2018 08:00:00", "06/01/2018 08:00:00"} << 2;
        QTest::newRow("0 switches it off") << ""
                                           << "" << 0 << manha << 0;
    }
    void aStaleBackupIsAlertedOnceADay() {
        QFETCH(QString, enviado);
        QFETCH(QString, instalado);
        QFETCH(int, horas);
        QFETCH(QStringList, olhares);
        QFETCH(int, alertas);
        const int handle = 7601;
        Instalacao i(handle, olhares.first());
        i.horasDoAlerta(horas);
        if (!enviado.isEmpty()) {
            i.gravar("GERAL", "ULTUPL", enviado);
        }
        if (!instalado.isEmpty()) {
            i.gravar("GERAL", "ULTINS", instalado);
        }
        tarefas::VigiaBackup vigia;
        tarefas::ModulosDoServico modulos;
        for (const QString& olhar : olhares) {
            i.a.relogio.set(momento(olhar));
            vigia.verificar(modulos);
        }

        QCOMPARE(i.a.assuntos().size(), alertas);
        if (alertas > 0) {
            QCOMPARE(i.a.assuntos().first(), kAssunto36.arg(handle));
            QVERIFY(testsupport::logLines().contains(
                QStringLiteral("%1|Servico|Alerta de Backup|Erro|Nenhum backup enviado ao FTP nas "
                               "ultimas 36 horas (ultimo envio: %2)")
                    .arg(QString::number(handle),
                         enviado.isEmpty() ? QStringLiteral("nenhum") : enviado)));
        }
    }

    // The alert watches on a thread of its own, with a connection of its own: neither times that
    // are no times (no batch ever runs) nor a batch that hangs keep it from going out.
    void theAlertGoesOutWhateverTheScheduleDoes_data() {
        QTest::addColumn<bool>("loteParado");
        QTest::newRow("times that are no times") << false;
        QTest::newRow("a batch that hangs") << true;
    }
    void theAlertGoesOutWhateverTheScheduleDoes() {
        QFETCH(bool, loteParado);
        const int handle = 7602;
        Instalacao i(handle, QStringLiteral("05/01/2018 07:59:59"));
        i.gravar("GERAL", "ULTUPL", QStringLiteral("03/01/2018 16:00:00"));
        i.gravar("GERAL", "BKPM", loteParado ? QStringLiteral("08:00:00") : QStringLiteral("8h"));
        i.gravar("GERAL", "BKPT",
                 loteParado ? QStringLiteral("08:00:00") : QStringLiteral("25:61"));

        std::promise<void> liberar;
        std::shared_future<void> liberado = liberar.get_future().share();
        std::atomic<bool> emAndamento{false};
        std::atomic<int> lotes{0};
        tarefas::AgendaTarefas agenda(i.a.monitor,
                                      {[] {},
                                       [&] {
                                           ++lotes;
                                           emAndamento = true;
                                           liberado.wait_for(std::chrono::seconds(120));
                                           emAndamento = false;
                                       }});
        agenda.verificar();
        i.a.relogio.set(momento(QStringLiteral("05/01/2018 08:00:00")));
        // The schedule's look runs where the service runs it, held there by the batch.
        std::thread servico([&agenda] { agenda.verificar(); });
        if (loteParado) {
            QVERIFY(testsupport::waitFor([&] { return emAndamento.load(); }));
        }

        tarefas::VigiaBackup vigia(50);
        vigia.iniciar();
        const bool chegou = testsupport::waitFor([&] { return !i.a.assuntos().isEmpty(); }, 60000);
        const bool aindaParado = emAndamento.load();
        liberar.set_value();
        servico.join();
        vigia.parar();

        QVERIFY(chegou);
        QCOMPARE(aindaParado, loteParado);
        QCOMPARE(lotes.load(), loteParado ? 1 : 0);
        QCOMPARE(i.a.assuntos(), QStringList{kAssunto36.arg(handle)});
    }
};

QTEST_GUILESS_MAIN(TstVigiaBackup)
#include "tst_vigia_backup.moc"
