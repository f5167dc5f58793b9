#include "platform/Clock.h"
#include "service/uThreadServico.h"
#include "settings/uMonitor.h"
#include "support/FakeServicos.h"
#include "support/LogSupport.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QtTest>

Q_DECLARE_METATYPE(QList<platform::ServiceStatus>)

namespace {
const QString kNome = QStringLiteral("MonTolvarenaSVC");
}

// The start and stop logic against a service manager that plays a scripted service: what the
// worker ends with and logs, and how the user-interface wait and the worker take turns.
class TstControleServico : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A change that falls back to its old state shows as a checkpoint going down: the worker
    // stops waiting then, instead of after its 30 s bound.
    void theWorkerEndsWhatTheManagerEnds_data() {
        QTest::addColumn<bool>("iniciar");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QList<platform::ServiceStatus>>("roteiro");
        QTest::addColumn<QString>("recusa");
        QTest::addColumn<QString>("linha");
        QTest::addColumn<QList<int>>("pausas");
        QTest::newRow("a start that falls back to stopped")
            << true << 1 << QList<platform::ServiceStatus>{{2, 1, 200}, {2, 2, 200}, {1, 0, 0}}
            << QString()
            << "0|Iniciar|Iniciar o Servico|Erro|O servico nao entrou em execucao (estado 1)"
            << QList<int>{200, 200};
        QTest::newRow("a stop that falls back to running")
            << false << 4 << QList<platform::ServiceStatus>{{3, 1, 200}, {4, 0, 0}} << QString()
            << "0|Parar|Parar o Servico|Erro|O servico nao parou (estado 4)" << QList<int>{200};
        QTest::newRow("a start that gets there")
            << true << 1 << QList<platform::ServiceStatus>{{2, 1, 200}, {2, 2, 200}, {4, 0, 0}}
            << QString() << "0|Iniciar|Iniciar o Servico|Realizado|" << QList<int>{200, 200};
        QTest::newRow("a refused stop, with the manager's reason")
            << false << 4 << QList<platform::ServiceStatus>{} << "Access denied"
            << "0|Parar|Parar o Servico|Erro|O gerenciador de servicos recusou a parada do "
               "servico: Access denied"
            << QList<int>{};
    }
    void theWorkerEndsWhatTheManagerEnds() {
        QFETCH(bool, iniciar);
        QFETCH(int, estado);
        QFETCH(QList<platform::ServiceStatus>, roteiro);
        QFETCH(QString, recusa);
        QFETCH(QString, linha);
        QFETCH(QList<int>, pausas);
        testsupport::TestRoot raiz;
        platform::TestClock relogio;
        const platform::ScopedClock usarRelogio(relogio);
        FakeServiceManager servicos;
        servicos.definir(kNome, estado);
        servicos.roteiroDoPedido(roteiro);
        servicos.recusarPedidos(recusa);
        TdmUtils utils;
        TdmMonitor monitor(utils);

        const bool chegou = iniciar ? monitor.iniciaServico(kNome) : monitor.paraServico(kNome);

        QCOMPARE(chegou, linha.endsWith(QLatin1String("|Realizado|")));
        QCOMPARE(testsupport::logLines(), QStringList{linha});
        QCOMPARE(relogio.sleeps(), pausas);
    }

    // The user-interface wait ends at the first look that sees the service start pending, so
    // "Ligar" is written while the worker still waits for the running state.
    void ligarIsWrittenBeforeIniciar() {
        testsupport::TestRoot raiz;
        FakeServiceManager servicos;
        servicos.definir(kNome, 1);
        servicos.roteiroDoPedido({{2, 1, 100}});
        TdmUtils utils;
        TdmMonitor monitor(utils);

        monitor.ligaServico(kNome);

        QCOMPARE(testsupport::logLines(),
                 QStringList{QStringLiteral("0|Ligar|Ligar o Servico|Realizado|")});
        servicos.definir(kNome, 4);
        servico::aguardarTrabalhadores(monitor);
        QCOMPARE(testsupport::logLines(),
                 QStringList({QStringLiteral("0|Ligar|Ligar o Servico|Realizado|"),
                              QStringLiteral("0|Iniciar|Iniciar o Servico|Realizado|")}));
    }
};

QTEST_GUILESS_MAIN(TstControleServico)
#include "tst_controle_servico.moc"
