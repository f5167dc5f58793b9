/*
 * Queries and changes the state of an installed service for TdmMonitor, through
 * platform::serviceManager(). The queries turn a failure into 0 or false. A change takes one of
 * two routes: ligaServico and desligaServico give the request to a ThreadServico and poll on the
 * calling thread until the old state is gone, while iniciaServico and paraServico run
 * servico::controlar on the calling thread and return its result. State 4 counts as running, 1 as
 * stopped and 0 as no state.
 */
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/ServiceManager.h"
#include "service/uThreadServico.h"
#include "settings/uMonitor.h"

#include <functional>

namespace {

// The state number, 0 for anything that goes wrong: the queries must never raise.
int estadoDe(const QString& nome) {
    try {
        const platform::Result<platform::ServiceStatus> status =
            platform::serviceManager().query(nome);
        return status ? status->state : 0;
    } catch (...) {
        return 0;
    }
}

// Polls every 100 ms while `esperar` holds for the state; the last state read, or nothing when
// the bound was reached first.
std::optional<int> aguardarEnquanto(const QString& nome, const std::function<bool(int)>& esperar) {
    int estado = 0;
    // The lambda leaves each reading in `estado`, so the reading that ends the wait is the one
    // returned. Waiting while the state is 1, the readings 1, 1, 2 give 2. A reading of 0 ends the
    // wait as well, so the callers test for it themselves.
    const bool saiu = platform::pollUntil(platform::clock(), servico::kLimiteEsperaMs,
                                          servico::kIntervaloEsperaMs, [&nome, &esperar, &estado] {
                                              estado = estadoDe(nome);
                                              return !esperar(estado);
                                          });
    return saiu ? std::optional<int>(estado) : std::nullopt;
}

QString limite() {
    return QString::number(servico::kLimiteEsperaMs / 1000) + QStringLiteral(" s");
}

} // namespace

// False also covers a manager that could not be asked, not just a service that is absent.
bool TdmMonitor::servicoExiste(const QString& AServico) const {
    try {
        return platform::serviceManager().exists(AServico);
    } catch (...) {
        return false;
    }
}

int TdmMonitor::estadoServico(const QString& AServico) const {
    return estadoDe(AServico);
}

// Not the opposite of servicoParado: with no readable state, or one between stopped and running,
// both are false.
bool TdmMonitor::servicoRodando(const QString& AServico) const {
    return estadoServico(AServico) == 4;
}

bool TdmMonitor::servicoParado(const QString& AServico) const {
    return estadoServico(AServico) == 1;
}

ThreadServico* TdmMonitor::iniciarThreadServico(const QString& AServico, qint32 ATipo,
                                                int APrioridade) {
    // The fields are set before start(), because the new thread reads them. The worker belongs to
    // m_trabalhadoresServico; the pointer returned does not own it, and must not be used after a
    // later call, which may free a finished worker.
    auto trabalhador = std::make_unique<ThreadServico>(*this);
    trabalhador->gTipoSVC = ATipo;
    trabalhador->gNomeSVC = AServico;
    ThreadServico* t = m_trabalhadoresServico.adotar(std::move(trabalhador));
    t->start(static_cast<QThread::Priority>(APrioridade));
    return t;
}

void TdmMonitor::ligaServico(const QString& AServico) {
    const QString acao = QStringLiteral("Ligar");
    const QString descricao = QStringLiteral("Ligar o Servico");
    // The errors below end as log lines, so this flag is what tells a timeout from the other
    // failures. It is cleared at each call and set only when the bound is reached.
    m_esperaEsgotada = false;
    platform::DeferredErrors falhaDoLog;
    try {
        fthreadServ = iniciarThreadServico(AServico, 1, QThread::HighestPriority);
        // Waits only for the service to leave state 1, not for it to reach 4; the worker follows
        // it that far and logs its own "Iniciar" line. A service already at 4 passes at the first
        // reading.
        const std::optional<int> estado = aguardarEnquanto(AServico, [](int e) { return e == 1; });
        if (!estado) {
            m_esperaEsgotada = true;
            throw platform::Error(
                QStringLiteral("Tempo esgotado aguardando o servico iniciar (%1)").arg(limite()));
        }
        // Without a state nothing was started: no stamp, no success.
        if (*estado == 0) {
            throw platform::Error(
                QStringLiteral("Servico %1 nao instalado ou sem estado").arg(AServico));
        }
        // Stamped before the success line: if the stamp throws, the step is logged as "Erro" and
        // never as "Realizado".
        atualizaDataUltimoProcessamento(cUltimaAtivacao);
        registrarPasso(falhaDoLog, gHandle, acao, descricao, QStringLiteral("Realizado"), {});
    } catch (const std::exception& e) {
        registrarPasso(falhaDoLog, gHandle, acao, descricao, QStringLiteral("Erro"),
                       platform::mensagemDe(e));
    }
    // Drops the pointer only: the worker may still be waiting, and stays with its owner. The
    // rethrow comes last so that a failed log line cannot skip this reset.
    fthreadServ = nullptr;
    falhaDoLog.rethrow();
}

void TdmMonitor::desligaServico(const QString& AServico) {
    const QString acao = QStringLiteral("Desligar");
    const QString descricao = QStringLiteral("Desligar o Servico");
    m_esperaEsgotada = false;
    platform::DeferredErrors falhaDoLog;
    try {
        fthreadServ = iniciarThreadServico(AServico, 0, QThread::TimeCriticalPriority);
        // The mirror of ligaServico: any state but 4 ends the wait, so a service still stopping,
        // or stopped before the call, counts as done. No stamp is written here.
        const std::optional<int> estado = aguardarEnquanto(AServico, [](int e) { return e == 4; });
        if (!estado) {
            m_esperaEsgotada = true;
            throw platform::Error(
                QStringLiteral("Tempo esgotado aguardando o servico parar (%1)").arg(limite()));
        }
        if (*estado == 0) {
            throw platform::Error(
                QStringLiteral("Servico %1 nao instalado ou sem estado").arg(AServico));
        }
        registrarPasso(falhaDoLog, gHandle, acao, descricao, QStringLiteral("Realizado"), {});
    } catch (const std::exception& e) {
        registrarPasso(falhaDoLog, gHandle, acao, descricao, QStringLiteral("Erro"),
                       platform::mensagemDe(e));
    }
    fthreadServ = nullptr;
    falhaDoLog.rethrow();
}

// Blocks the caller until the service runs or the attempt fails, and unlike ligaServico reports
// the outcome as its result.
bool TdmMonitor::iniciaServico(const QString& AServico) {
    return servico::controlar(*this, AServico, gHandle, servico::Pedido::Iniciar);
}

bool TdmMonitor::paraServico(const QString& AServico) {
    return servico::controlar(*this, AServico, gHandle, servico::Pedido::Parar);
}

void TdmMonitor::aguardarThreadServico() {
    m_trabalhadoresServico.aguardar();
}
