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

namespace servico {

void FimDosTrabalhadores::operator()(TrabalhadoresServico* trabalhadores) const {
    delete trabalhadores;
}

TrabalhadoresServico::~TrabalhadoresServico() = default;

void TrabalhadoresServico::iniciar(TdmMonitor& monitor, const QString& nome, Pedido pedido) {
    // Made at the first worker: a monitor that never starts the service keeps none.
    if (!monitor.m_trabalhadoresServico) {
        monitor.m_trabalhadoresServico.reset(new TrabalhadoresServico);
    }
    auto& trabalhadores = monitor.m_trabalhadoresServico->m_trabalhadores;
    std::erase_if(trabalhadores, [](const auto& t) { return t->isFinished(); });
    auto trabalhador = std::make_unique<ThreadServico>(monitor);
    trabalhador->gTipoSVC = pedido == Pedido::Iniciar ? 1 : 0;
    trabalhador->gNomeSVC = nome;
    ThreadServico* t = trabalhadores.emplace_back(std::move(trabalhador)).get();
    monitor.fthreadServ = t;
    t->start(pedido == Pedido::Iniciar ? QThread::HighestPriority : QThread::TimeCriticalPriority);
}

void TrabalhadoresServico::soltar(TdmMonitor& monitor) {
    monitor.fthreadServ = nullptr;
}

void TrabalhadoresServico::aguardar(TdmMonitor& monitor) {
    if (!monitor.m_trabalhadoresServico) {
        return;
    }
    auto& trabalhadores = monitor.m_trabalhadoresServico->m_trabalhadores;
    for (const auto& t : trabalhadores) {
        t->wait();
    }
    trabalhadores.clear();
}

void aguardarTrabalhadores(TdmMonitor& monitor) {
    TrabalhadoresServico::aguardar(monitor);
}

namespace {

QString segundos(int ms) {
    return QString::number(ms / 1000) + QStringLiteral(" s");
}

// Asks about the thread controlar runs on, so interrupting a worker does not end a wait made
// directly on a caller's thread.
bool interrompido() {
    return QThread::currentThread()->isInterruptionRequested();
}

platform::Result<platform::ServiceStatus> consultar(const QString& nome) {
    try {
        return platform::serviceManager().query(nome);
    } catch (const std::exception& e) {
        return platform::failure(platform::mensagemDe(e));
    } catch (...) {
        return platform::failure(QStringLiteral("erro desconhecido"));
    }
}

} // namespace

bool existe(const QString& nome) {
    try {
        const platform::Result<bool> registrado = platform::serviceManager().exists(nome);
        return registrado && *registrado;
    } catch (...) {
        return false;
    }
}

int estado(const QString& nome) {
    const platform::Result<platform::ServiceStatus> status = consultar(nome);
    return status ? status->state : 0;
}

Espera aguardar(const QString& nome, const Alvo& alvo) {
    platform::Clock& relogio = platform::clock();
    const platform::Deadline prazo(relogio, kLimiteEsperaMs);
    std::optional<quint32> checkPointAnterior;
    for (;;) {
        const platform::Result<platform::ServiceStatus> status = consultar(nome);
        if (!status) {
            return {FimDaEspera::Falhou, 0,
                    (checkPointAnterior
                         ? QStringLiteral("O estado do servico deixou de poder ser lido: ")
                         : QStringLiteral("O estado do servico nao pode ser lido: ")) +
                        status.error()};
        }
        const int agora = status->state;
        if (alvo.alcancado(agora)) {
            return {FimDaEspera::Alcancado, agora, {}};
        }
        // The manager's own measure of progress: a checkpoint that goes back means the change
        // has stopped progressing.
        if (alvo.comoOGerenciador && checkPointAnterior &&
            status->checkPoint < *checkPointAnterior) {
            return {FimDaEspera::Falhou, agora,
                    QStringLiteral("O servico %1 (estado %2)").arg(alvo.semProgresso).arg(agora)};
        }
        if (interrompido()) {
            return {FimDaEspera::Falhou, agora,
                    QStringLiteral("Espera interrompida pelo encerramento do monitor")};
        }
        if (prazo.passed()) {
            return {FimDaEspera::Esgotado, agora,
                    QStringLiteral("Tempo esgotado aguardando o servico %1 (%2)")
                        .arg(alvo.aguardando, segundos(kLimiteEsperaMs))};
        }
        checkPointAnterior = status->checkPoint;
        relogio.sleep(alvo.comoOGerenciador
                          ? static_cast<int>(std::min<quint32>(status->waitHintMs, kLimiteEsperaMs))
                          : kIntervaloEsperaMs);
    }
}

bool controlar(const TdmMonitor& monitor, const QString& nome, qint32 handle, Pedido pedido) {
    const bool iniciar = pedido == Pedido::Iniciar;
    const QString acao = iniciar ? QStringLiteral("Iniciar") : QStringLiteral("Parar");
    const QString descricao = acao + QStringLiteral(" o Servico");
    const int alvo = iniciar ? 4 : 1;
    try {
        platform::ServiceManager& gerenciador = platform::serviceManager();
        const platform::Result<bool> registrado = gerenciador.exists(nome);
        if (!registrado) {
            throw platform::Error(
                QStringLiteral("O registro do servico %1 nao pode ser lido: ").arg(nome) +
                registrado.error());
        }
        if (!*registrado) {
            throw platform::Error(QStringLiteral("Servico %1 nao instalado").arg(nome));
        }
        const platform::Status pedido = iniciar ? gerenciador.start(nome) : gerenciador.stop(nome);
        if (!pedido) {
            throw platform::Error(
                (iniciar
                     ? QStringLiteral("O gerenciador de servicos recusou o inicio do servico: ")
                     : QStringLiteral("O gerenciador de servicos recusou a parada do servico: ")) +
                pedido.error());
        }
        const Espera espera = aguardar(
            nome,
            Alvo{[alvo](int e) { return e == alvo; },
                 iniciar ? QStringLiteral("ficar em execucao") : QStringLiteral("ficar parado"),
                 true,
                 iniciar ? QStringLiteral("nao entrou em execucao") : QStringLiteral("nao parou")});
        if (espera.fim != FimDaEspera::Alcancado) {
            throw platform::Error(espera.motivo);
        }
        monitor.logSistemaMonitor(handle, acao, descricao, QStringLiteral("Realizado"), {});
        return true;
    } catch (const std::exception& e) {
        monitor.logSistemaMonitor(handle, acao, descricao, QStringLiteral("Erro"),
                                  platform::mensagemDe(e));
        return false;
    }
}

} // namespace servico
