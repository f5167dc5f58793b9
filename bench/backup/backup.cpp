// One backup run of every ERP database of the server named by the installation under
// $TOLVARENA_ROOT, as the task run makes it, with the specified pauses made instant. Prints
//   wall_ms <run> idle_kb <resident size before the run> peak_kb <peak resident size>
//   readback_ms <time the run spent reading its archives back from the disk>
//   wait_ms <time the archive, following the dump's file, waited for room in its compressor>
// With --opcoes it prints the dump tool's options instead, one per line, so that the baseline
// of bench/backup/run dumps exactly as the program does.
#include "MemoriaDoProcesso.h"
#include "backup/DumpBanco.h"
#include "compactacao/ArquivoZip.h"
#include "compactacao/DeflateParalelo.h"
#include "db/uDM.h"
#include "net/Curl.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// The real time, without the pauses: they would only add the same seconds to every run.
class SemPausas final : public platform::Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    void sleep(int) override {}
    qint64 steadyMs() const override { return platform::systemClock().steadyMs(); }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--opcoes"))) {
        for (const QString& opcao : dump::opcoesDoDump()) {
            std::printf("%s\n", qPrintable(opcao));
        }
        return 0;
    }
    try {
        net::inicializarCurl();
        TdmUtils utils;
        TdmMonitor monitor(utils);
        TDM dm(utils);
        monitor.setDM(&dm);
        monitor.preencherVarGlobais();
        monitor.gSubir = true;
        SemPausas relogio;
        platform::ScopedClock usarRelogio(relogio);

        const long ocioso = campoDeStatus("VmRSS:");
        QElapsedTimer tempo;
        tempo.start();
        monitor.executarBackupTolvarena(0, platform::backupDir(), false);
        const qint64 ms = tempo.elapsed();
        std::printf("wall_ms %lld idle_kb %ld peak_kb %ld readback_ms %lld wait_ms %lld\n",
                    static_cast<long long>(ms), ocioso, campoDeStatus("VmHWM:"),
                    static_cast<long long>(compactacao::tempoDeReleituraMs()),
                    static_cast<long long>(compactacao::tempoDeEsperaDoProdutorMs()));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_backup: %s\n", qPrintable(platform::mensagemDe(e)));
        return 1;
    }
}
