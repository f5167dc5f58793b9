// The restore of one archive into a new database, as tolvrestaurar makes it (the archive read
// whole first, then the dump streamed through the rewriting into the server's client), on the
// installation under $TOLVARENA_ROOT:
//   bench_restore ARCHIVE DATABASE
// prints
//   wall_ms <run> idle_kb <resident size before the run> peak_kb <peak resident size>
#include "MemoriaDoProcesso.h"
#include "compactacao/ArquivoZip.h"
#include "db/Conexao.h"
#include "platform/Error.h"
#include "restauracao/Restauracao.h"
#include "settings/uMonitor.h"
#include "tarefas/VigiaBackup.h"
#include "util/uUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: bench_restore ARCHIVE DATABASE\n");
        return 2;
    }
    try {
        tarefas::ModulosDoServico modulos;
        modulos.monitor.preencherVarGlobais();
        const restauracao::Servidor servidor{db::servidorErp(modulos.utils),
                                             modulos.monitor.instalacao,
                                             modulos.monitor.gCaminhoData};
        restauracao::Pedido pedido;
        pedido.arquivo = args[1];
        pedido.banco = args[2];
        const long ocioso = campoDeStatus("VmRSS:");
        QElapsedTimer tempo;
        tempo.start();
        const platform::Result<restauracao::Resultado> feito =
            restauracao::restaurar(servidor, pedido);
        const qint64 ms = tempo.elapsed();
        if (!feito) {
            std::fprintf(stderr, "bench_restore: %s\n", qPrintable(feito.error()));
            return 1;
        }
        std::printf("wall_ms %lld idle_kb %ld peak_kb %ld\n", static_cast<long long>(ms), ocioso,
                    campoDeStatus("VmHWM:"));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_restore: %s\n", qPrintable(platform::mensagemDe(e)));
        return 1;
    }
}
