// The batch as the companion service runs it: no window, the switches from the settings file.
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "support/LogSupport.h"
#include "support/TestSupport.h"
#include "tarefas/ProcessamentoTarefas.h"
#include "util/uUtils.h"

#include <QtTest>

using tarefas::Tarefa;

namespace {

void gravar(const char* chave, const char* valor) {
    platform::ini::writeValue(platform::monitorSettingsPath(), QStringLiteral("GERAL"),
                              QString::fromLatin1(chave), QString::fromLatin1(valor));
}

// Runs `aoMostrar` at every status call, with the step's progress.
class Anotador final : public tarefas::Acompanhamento {
public:
    void exibirStatus(int APosicao, const QString&) override {
        posicoes << APosicao;
        if (aoMostrar) {
            aoMostrar(APosicao);
        }
    }
    void carimbosAtualizados() override { ++recargas; }
    void tarefasTerminadas() override {}

    std::function<void(int)> aoMostrar;
    QList<int> posicoes;
    int recargas = 0;
};

} // namespace

class TstProcessamentoTarefas : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void switchesOfTheSettingsFile_data() {
        QTest::addColumn<QByteArray>("linha");
        QTest::addColumn<bool>("ligada");
        QTest::newRow("absent is on") << QByteArray() << true;
        QTest::newRow("0 is off") << QByteArray("SOBEEU=0\r\n") << false;
        QTest::newRow("1 is on") << QByteArray("SOBEEU=1\r\n") << true;
        QTest::newRow("any other text is on") << QByteArray("SOBEEU=nao\r\n") << true;
    }
    void switchesOfTheSettingsFile() {
        QFETCH(QByteArray, linha);
        QFETCH(bool, ligada);
        testsupport::TestRoot raiz;
        raiz.write(QStringLiteral("TolvarenaMon.ini"), "[GERAL]\r\nSOBEBD=0\r\n" + linha);
        TdmUtils utils;
        const tarefas::Chaves chaves = tarefas::chavesDoArquivo(utils);

        QCOMPARE(chaves(Tarefa::EstatisticaUso), ligada);
        QVERIFY(!chaves(Tarefa::BancoDeDados));
    }

    // A switch turned off in the file while the batch runs counts from the next step on, as a
    // settings dialog saved meanwhile would have it.
    void theFileIsReadAtEachStep() {
        testsupport::TestRoot raiz;
        raiz.write(QStringLiteral("TolvarenaMon.ini"),
                   "[GERAL]\r\nSOBEBD=1\r\nSOBEEU=0\r\nSOBEVG=0\r\nSOBELS=0\r\n");
        platform::TestClock relogio;
        const platform::ScopedClock usarRelogio(relogio);
        TdmUtils utils;
        TdmMonitor monitor(utils);
        monitor.gBackupDestino.clear();
        Anotador anotador;
        anotador.aoMostrar = [](int posicao) {
            if (posicao == 0) {
                gravar("SOBEBD", "0");
            }
        };

        QVERIFY(tarefas::processarTarefas(monitor, tarefas::chavesDoArquivo(utils), anotador));

        QCOMPARE(anotador.posicoes, (QList<int>{0, 20, 40, 60, 80, 90, 100}));
        QCOMPARE(anotador.recargas, 2);
        QVERIFY(testsupport::logLines().isEmpty());
        QVERIFY(monitor.gSubir);
        QVERIFY(!platform::ini::readValue(platform::monitorSettingsPath(), QStringLiteral("GERAL"),
                                          QStringLiteral("ULTENV"))
                     .isEmpty());
        // Nobody watching: the batch pauses only where its own sequence says so.
        QCOMPARE(relogio.sleeps(), QList<int>());
    }

    // The only error the batch lets out: its own "Tarefas" line could not be written.
    void anUnwritableLogIsRaisedAfterTheBatchStopped() {
        testsupport::TestRoot raiz;
        raiz.write(QStringLiteral("TolvarenaMon.ini"),
                   "[GERAL]\r\nSOBEBD=0\r\nSOBEEU=1\r\nSOBEVG=0\r\nSOBELS=0\r\n");
        QDir(platform::backupDir()).removeRecursively();
        QFile bloqueio(platform::backupDir());
        QVERIFY(bloqueio.open(QIODevice::WriteOnly));
        TdmUtils utils;
        TdmMonitor monitor(utils);
        tarefas::SemAcompanhamento ninguem;

        QVERIFY_THROWS_EXCEPTION(
            platform::Error,
            tarefas::processarTarefas(monitor, tarefas::chavesDoArquivo(utils), ninguem));
        QVERIFY(platform::ini::readValue(platform::monitorSettingsPath(), QStringLiteral("GERAL"),
                                         QStringLiteral("ULTENV"))
                    .isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstProcessamentoTarefas)
#include "tst_processamento_tarefas.moc"
