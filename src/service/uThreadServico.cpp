/*
 * Carries a start or stop request through to its final state and logs how it ended.
 * servico::controlar does the work, either directly on a caller's thread or inside a
 * ThreadServico, whose run() keeps exceptions from leaving the thread. TrabalhadoresServico owns
 * those threads, frees the finished ones when another is adopted, and waits for the rest at the
 * end.
 */
#include "service/uThreadServico.h"

#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/ServiceManager.h"
#include "service/TrabalhadoresServico.h"
#include "settings/uMonitor.h"

#include <QDebug>
#include <algorithm>

// gTipoSVC and gNomeSVC are not filled in here: the creator must set them before start().
ThreadServico::ThreadServico(const TdmMonitor& monitor)
    : m_monitor(monitor), m_handle(monitor.gHandle) {}

// A QThread must not be destroyed while it runs. The interruption is noticed only between two
// sleeps of controlar, so this can block for the rest of the current sleep.
ThreadServico::~ThreadServico() {
    requestInterruption();
    wait();
}

void ThreadServico::run() {
    try {
        Execute();
    } catch (const std::exception& e) {
        // Nothing may leave a thread; this happens only when even the "Erro" line failed.
        qWarning().noquote() << "ThreadServico:" << gNomeSVC << platform::mensagemDe(e);
    } catch (...) {
        qWarning().noquote() << "ThreadServico:" << gNomeSVC << "erro desconhecido";
    }
}

// A gTipoSVC of 1 starts the service and any other value stops it. The result is dropped: the
// outcome is known from the log and from the service's state.
void ThreadServico::Execute() {
    servico::controlar(m_monitor, gNomeSVC, m_handle,
                       gTipoSVC == 1 ? servico::Pedido::Iniciar : servico::Pedido::Parar);
}

// Defined here, where ThreadServico is a complete type: the header only declares it, and the
// unique_ptr elements need its destructor.
TrabalhadoresServico::TrabalhadoresServico() = default;

TrabalhadoresServico::~TrabalhadoresServico() = default; // each worker waits for itself

ThreadServico* TrabalhadoresServico::adotar(std::unique_ptr<ThreadServico> trabalhador) {
    // Destroying a finished worker does not block. One that still runs is kept, so several can
    // exist at once. The list has no lock: adotar and aguardar belong on one thread.
    std::erase_if(m_trabalhadores, [](const auto& t) { return t->isFinished(); });
    m_trabalhadores.push_back(std::move(trabalhador));
    return m_trabalhadores.back().get();
}

// Unlike the destructor, this does not interrupt the workers: each wait runs to its own end.
// Pointers given out by adotar are invalid afterwards.
void TrabalhadoresServico::aguardar() {
    for (const auto& t : m_trabalhadores) {
        t->wait();
    }
    m_trabalhadores.clear();
}

namespace servico {

namespace {

QString segundos(int ms) {
    return QString::number(ms / 1000) + QStringLiteral(" s");
}

// Asks about the thread controlar runs on, so interrupting a worker does not end a wait made
// directly on a caller's thread.
bool interrompido() {
    return QThread::currentThread()->isInterruptionRequested();
}

} // namespace

bool controlar(const TdmMonitor& monitor, const QString& nome, qint32 handle, Pedido pedido) {
    const bool iniciar = pedido == Pedido::Iniciar;
    const QString acao = iniciar ? QStringLiteral("Iniciar") : QStringLiteral("Parar");
    const QString descricao = acao + QStringLiteral(" o Servico");
    const int alvo = iniciar ? 4 : 1;
    try {
        platform::ServiceManager& gerenciador = platform::serviceManager();
        if (!gerenciador.exists(nome)) {
            throw platform::Error(QStringLiteral("Servico %1 nao instalado").arg(nome));
        }
        // This `pedido` hides the parameter of the same name; from here on, `iniciar` tells which
        // request it was.
        const platform::Status pedido = iniciar ? gerenciador.start(nome) : gerenciador.stop(nome);
        if (!pedido) {
            throw platform::Error(
                (iniciar
                     ? QStringLiteral("O gerenciador de servicos recusou o inicio do servico: ")
                     : QStringLiteral("O gerenciador de servicos recusou a parada do servico: ")) +
                pedido.error());
        }
        platform::Result<platform::ServiceStatus> status = gerenciador.query(nome);
        if (!status) {
            throw platform::Error(QStringLiteral("O estado do servico nao pode ser lido: ") +
                                  status.error());
        }
        // The manager's own measure of progress decides how long to wait; a checkpoint that goes
        // back means the change has stopped progressing.
        platform::Clock& relogio = platform::clock();
        const platform::Deadline prazo(relogio, kLimiteEsperaMs);
        // The loop is skipped when the first query already shows the target state.
        while (status->state != alvo) {
            if (interrompido()) {
                throw platform::Error(
                    QStringLiteral("Espera interrompida pelo encerramento do monitor"));
            }
            if (prazo.passed()) {
                throw platform::Error(
                    (iniciar ? QStringLiteral("Tempo esgotado aguardando o servico ficar em "
                                              "execucao (%1)")
                             : QStringLiteral("Tempo esgotado aguardando o servico ficar parado "
                                              "(%1)"))
                        .arg(segundos(kLimiteEsperaMs)));
            }
            const quint32 anterior = status->checkPoint;
            // The hint is capped while still unsigned, so that a huge one cannot turn negative in
            // the cast to int. The deadline is not looked at during the sleep, so the last sleep
            // may end after it.
            relogio.sleep(static_cast<int>(std::min<quint32>(status->waitHintMs, kLimiteEsperaMs)));
            platform::Result<platform::ServiceStatus> novo = gerenciador.query(nome);
            if (!novo) {
                throw platform::Error(
                    QStringLiteral("O estado do servico deixou de poder ser lido: ") +
                    novo.error());
            }
            status = std::move(novo);
            // An equal checkpoint keeps waiting; only a lower one ends the loop. Going from 3 to 0
            // may also mean that the change is complete, so this is no error yet: the state test
            // after the loop decides.
            if (status->checkPoint < anterior) {
                break;
            }
        }
        if (status->state != alvo) {
            throw platform::Error(
                (iniciar ? QStringLiteral("O servico nao entrou em execucao (estado %1)")
                         : QStringLiteral("O servico nao parou (estado %1)"))
                    .arg(status->state));
        }
        monitor.logSistemaMonitor(handle, acao, descricao, QStringLiteral("Realizado"), {});
        return true;
    } catch (const std::exception& e) {
        // If this line cannot be logged either, the exception leaves controlar: run() catches it
        // on a worker, while a direct caller receives it.
        monitor.logSistemaMonitor(handle, acao, descricao, QStringLiteral("Erro"),
                                  platform::mensagemDe(e));
        return false;
    }
}

} // namespace servico
