/*
 * Asks TdmMonitor whether a service exists, what state it is in, and whether it runs or is
 * stopped, with runit supervision behind the answers. The pending-state test registers its
 * services in the shared directory kept in m_svdir, while the test that ends a supervisor starts a
 * private one and points the global service manager at it. Where a service is registered, runit is
 * first given time to reach the wanted condition, so the monitor's answer does not depend on how
 * fast the supervisor is.
 */
#include "platform/RunitServiceManager.h"
#include "platform/ServiceManager.h"
#include "settings/uMonitor.h"
#include "support/Runit.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::RunitRecord;
using testsupport::ServiceFiles;

// The monitor's four questions about a service, asked of the real runit supervisor.
class TstServicoConsultas : public QObject {
    Q_OBJECT

    QString m_svdir;

private Q_SLOTS:
    void initTestCase() {
        // A failure in initTestCase makes Qt Test skip the test functions, so a missing variable
        // is reported once, by name.
        const QString faltando = testsupport::missingEnv(testsupport::runitVariables());
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        m_svdir = testsupport::serviceDir();
    }

    void unregisteredNameIsNotInstalledAndHasNoState() {
        TdmUtils utils;
        TdmMonitor monitor(utils);
        const QString nome = testsupport::uniqueServiceName(QStringLiteral("nao-registrado"));
        QVERIFY(!monitor.servicoExiste(nome));
        // State 0 means there is nothing to read and differs from 1, stopped. That is why
        // servicoParado must be false here as well as servicoRodando.
        QCOMPARE(monitor.estadoServico(nome), 0);
        QVERIFY(!monitor.servicoRodando(nome));
        QVERIFY(!monitor.servicoParado(nome));
    }

    // The supervisor of a registered service has gone, as after it was told to exit: the
    // service is still installed, but there is no state to read.
    void registeredWithoutSupervisorIsInstalledWithStateZero() {
        testsupport::PrivateRunsvdir supervisor;
        QVERIFY(supervisor.running());
        testsupport::TestService servico(supervisor.dir(), kServicoMonitor,
                                         ServiceFiles{{"run", "#!/bin/sh\nexec sleep 1000\n"}});
        QVERIFY(testsupport::waitSupervised(servico.folder()));
        platform::RunitServiceManager gerenciador(supervisor.dir());
        platform::setServiceManager(&gerenciador);
        TdmUtils utils;
        TdmMonitor monitor(utils);
        // Seeing the service run first proves that the later 0 comes from losing the supervisor,
        // not from a service that was never read. The results are kept in variables because a
        // failing QVERIFY returns at once, which would leave the global manager pointing at a
        // destroyed local.
        const bool rodava =
            testsupport::waitFor([&] { return monitor.servicoRodando(kServicoMonitor); });
        supervisor.stop();
        const bool semEstado =
            testsupport::waitFor([&] { return monitor.estadoServico(kServicoMonitor) == 0; });
        const bool existe = monitor.servicoExiste(kServicoMonitor);
        platform::setServiceManager(nullptr);
        QVERIFY(rodava);
        QVERIFY(semEstado);
        QVERIFY(existe);
    }

    void pendingStatesAreNeitherRunningNorStopped_data() {
        QTest::addColumn<ServiceFiles>("arquivos");
        QTest::addColumn<QByteArray>("comandos");
        QTest::addColumn<int>("estado");
        // The run process is up but its check script fails, so the state is 2 and not 4.
        QTest::newRow("start pending: check not passing yet")
            << ServiceFiles{{"run", "#!/bin/sh\nexec sleep 1000\n"},
                            {"check", "#!/bin/sh\nexit 1\n"}}
            << QByteArray() << 2;
        QTest::newRow("stop pending: TERM ignored")
            << ServiceFiles{{"run", testsupport::kRunIgnoringTerm}} << QByteArray("d") << 3;
    }
    void pendingStatesAreNeitherRunningNorStopped() {
        QFETCH(ServiceFiles, arquivos);
        QFETCH(QByteArray, comandos);
        QFETCH(int, estado);
        const QString nome = testsupport::uniqueServiceName(QStringLiteral("tst_consultas"));
        testsupport::TestService servico(m_svdir, nome, arquivos);
        QVERIFY(testsupport::waitSupervised(servico.folder()));
        QVERIFY(testsupport::waitRecord(servico.folder(),
                                        [](const RunitRecord& r) { return r.state == 1; }));
        // Only the row that sends a command needs this wait: a TERM that came before the script
        // ignores it would end the process, giving stopped instead of 3.
        if (!comandos.isEmpty()) {
            QVERIFY(testsupport::waitArmed(servico.folder()));
        }
        for (const char c : comandos) {
            QVERIFY(testsupport::sendControl(servico.folder(), c));
        }
        // The command is taken asynchronously, so the record must show the wanted direction, 'd'
        // after the stop or 'u' without one, before the state is compared.
        QVERIFY(testsupport::waitRecord(servico.folder(), [&comandos](const RunitRecord& r) {
            return r.want == (comandos.isEmpty() ? 'u' : 'd');
        }));

        TdmUtils utils;
        TdmMonitor monitor(utils);
        QVERIFY(monitor.servicoExiste(nome));
        QCOMPARE(monitor.estadoServico(nome), estado);
        QVERIFY(!monitor.servicoRodando(nome));
        QVERIFY(!monitor.servicoParado(nome));

        // Down comes first so that runsv does not start the process again; the kill then ends a
        // script that ignores TERM.
        testsupport::sendControl(servico.folder(), 'd');
        testsupport::sendControl(servico.folder(), 'k');
    }
};

QTEST_GUILESS_MAIN(TstServicoConsultas)
#include "tst_servico_consultas.moc"
