#include "ServicoCompanheiro.h"

#include "db/Conexao.h"
#include "log/LogSistema.h"
#include "platform/Error.h"
#include "platform/PastaRaiz.h"
#include "platform/Paths.h"
#include "restauracao/ProvaRestauracao.h"
#include "settings/uMonitor.h"
#include "tarefas/AgendaTarefas.h"
#include "tarefas/ProcessamentoTarefas.h"
#include "tarefas/VigiaBackup.h"
#include "util/uUtils.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace companheiro {

namespace {

int g_pipeDeSinais[2] = {-1, -1};
// Set by the handler itself: the looks that were due while a batch held the event loop see the
// stop before the event loop has taken it, and start no other batch.
std::atomic<bool> g_pararPedido{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void aoReceberSinal(int sinal) {
    g_pararPedido = true;
    const int salvo = errno;
    const char byte = static_cast<char>(sinal);
    [[maybe_unused]] const ssize_t escrito = ::write(g_pipeDeSinais[1], &byte, 1);
    errno = salvo;
}

bool instalarTratadores() {
    if (::pipe2(g_pipeDeSinais, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    struct sigaction acao {};
    acao.sa_handler = aoReceberSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &acao, nullptr) == 0 && ::sigaction(SIGINT, &acao, nullptr) == 0;
}

// systemd's readiness protocol: one datagram to the socket named in $NOTIFY_SOCKET ("@" starts
// an abstract name).
void avisarSystemd(const char* mensagem) {
    const QByteArray caminho = qgetenv("NOTIFY_SOCKET");
    sockaddr_un endereco{};
    if (caminho.isEmpty() || static_cast<size_t>(caminho.size()) >= sizeof(endereco.sun_path)) {
        return;
    }
    endereco.sun_family = AF_UNIX;
    std::memcpy(endereco.sun_path, caminho.constData(), caminho.size());
    if (endereco.sun_path[0] == '@') {
        endereco.sun_path[0] = '\0';
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    const auto tamanho = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + caminho.size());
    ::sendto(fd, mensagem, std::strlen(mensagem), MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&endereco), tamanho);
    ::close(fd);
}

// runit's readiness: the run script names a file in $TOLV_READY_FILE; our process id in it tells
// the check script that this very process is ready.
bool avisarRunit(const QString& arquivo) {
    QSaveFile pronto(arquivo);
    const QByteArray conteudo = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    return pronto.open(QIODevice::WriteOnly) && pronto.write(conteudo) == conteudo.size() &&
           pronto.commit();
}

void retirarAvisoRunit(const QString& arquivo) {
    QFile pronto(arquivo);
    if (pronto.open(QIODevice::ReadOnly) &&
        pronto.readAll().trimmed() == QByteArray::number(static_cast<qint64>(::getpid()))) {
        pronto.close();
        pronto.remove();
    }
}

void relatarErro(const std::exception& e) {
    fprintf(stderr, "TolvarenaSVC: %s\n", qPrintable(platform::mensagemDe(e)));
}

} // namespace

void executarLote(TdmMonitor& AMonitor) {
    tarefas::SemAcompanhamento ninguem;
    if (!tarefas::processarTarefas(AMonitor, tarefas::chavesDoArquivo(AMonitor.utils()), ninguem)) {
        throw platform::Error(
            QStringLiteral("O processamento das tarefas terminou com erro (linha \"Tarefas\")"));
    }
}

int executarServico(QCoreApplication& app) {
    if (!instalarTratadores()) {
        fprintf(stderr, "TolvarenaSVC: nao foi possivel tratar os sinais de parada: %s\n",
                std::strerror(errno));
        return 1;
    }
    QSocketNotifier avisoDeSinal(g_pipeDeSinais[0], QSocketNotifier::Read);
    QObject::connect(&avisoDeSinal, &QSocketNotifier::activated, &app, [&app] {
        char sinais[16];
        while (::read(g_pipeDeSinais[0], sinais, sizeof(sinais)) > 0) {
        }
        app.exit(0);
    });

    const QString arquivoPronto = qEnvironmentVariable("TOLV_READY_FILE");
    if (!arquivoPronto.isEmpty() && !avisarRunit(arquivoPronto)) {
        fprintf(stderr, "TolvarenaSVC: nao foi possivel gravar \"%s\"\n",
                qPrintable(arquivoPronto));
        return 1;
    }
    avisarSystemd("READY=1");

    // As the window does at start-up: the activity log is written there.
    logsistema::criarPasta();
    tarefas::ModulosDoServico modulos;
    TdmMonitor& monitor = modulos.monitor;
    // The handle of the installation for the service's own lines before the first run.
    try {
        monitor.preencherVarGlobais();
    } catch (const std::exception& e) {
        relatarErro(e);
    }
    // As the window does at its start: a root folder someone besides root may change.
    const QString abertura = platform::aberturaDaPastaRaiz();
    if (!abertura.isEmpty()) {
        platform::DeferredErrors falhaDoLog;
        monitor.registrarPasso(falhaDoLog, monitor.gHandle, QStringLiteral("Seguranca"),
                               QStringLiteral("Pasta raiz"), QStringLiteral("Aviso"), abertura);
        try {
            falhaDoLog.rethrow();
        } catch (const std::exception& e) {
            relatarErro(e);
        }
    }
    // The main connection too: the usage statistics list the databases on it without opening
    // it, counting on a task before them (in the window, a run before) to have done so.
    const auto carregar = [&modulos] {
        modulos.monitor.preencherVarGlobais();
        modulos.dm.abrirConexaoPrincipal();
    };
    // A proof killed with the service left its scratch database: it goes now (and before every
    // proof), so that nothing of it lingers on the client's server.
    if (const platform::Status descartado = restauracao::descartarBancoDeProva(
            {db::servidorErp(monitor.utils()), monitor.instalacao, monitor.gCaminhoData});
        !descartado) {
        fprintf(stderr,
                "TolvarenaSVC: o banco de teste de restauracao nao pode ser conferido: %s\n",
                qPrintable(descartado.error()));
    }
    const auto lote = [&monitor] {
        std::exception_ptr falha;
        try {
            executarLote(monitor);
        } catch (...) {
            falha = std::current_exception();
        }
        // After the batch, under its lock: the window's click meanwhile gets the usual message.
        try {
            restauracao::testarRestauracaoSeDevido(monitor);
        } catch (const std::exception& e) {
            relatarErro(e);
        }
        if (falha) {
            std::rethrow_exception(falha);
        }
    };
    tarefas::AgendaTarefas agenda(monitor, {carregar, lote});
    // On a thread of its own: a batch holds this thread for its whole run, and a hung one for
    // as long as it hangs; the alert must go out all the same.
    tarefas::VigiaBackup vigia;
    vigia.iniciar();
    // A look every second: the times are to the second, and a look reads two keys of one file.
    // A look never waits: a time that finds the window's run going is taken up again by the
    // following looks, so the event loop keeps turning and a stop is taken at once.
    QTimer relogio;
    relogio.setInterval(1000);
    const auto olhar = [&agenda] {
        if (g_pararPedido) {
            return;
        }
        try {
            agenda.verificar();
        } catch (const std::exception& e) {
            // Only the activity log failing gets here; the service keeps its times all the same.
            relatarErro(e);
        }
    };
    QObject::connect(&relogio, &QTimer::timeout, &app, olhar);
    relogio.start();
    QTimer::singleShot(0, &app, olhar);

    // A stop that comes during a batch is taken once the batch has ended: the event loop does not
    // turn meanwhile, and neither runit nor the unit (TimeoutStopSec=infinity, KillMode=mixed)
    // ends a batch that is still making progress.
    const int codigo = app.exec();

    avisarSystemd("STOPPING=1");
    agenda.encerrar();
    vigia.parar();
    if (!arquivoPronto.isEmpty()) {
        retirarAvisoRunit(arquivoPronto);
    }
    return codigo;
}

} // namespace companheiro
