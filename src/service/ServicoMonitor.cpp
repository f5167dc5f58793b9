#include "platform/Error.h"
#include "service/TrabalhadoresServico.h"
#include "service/uThreadServico.h"
#include "settings/uMonitor.h"

namespace servico {

Espera ligarOuDesligar(TdmMonitor& monitor, const QString& nome, Pedido pedido,
                       platform::DeferredErrors& falhaDoLog) {
    const bool ligar = pedido == Pedido::Iniciar;
    const QString acao = ligar ? QStringLiteral("Ligar") : QStringLiteral("Desligar");
    const QString descricao = acao + QStringLiteral(" o Servico");
    // The user-interface thread waits only until the service has left its old state: the worker
    // waits for the new one.
    const int antigo = ligar ? 1 : 4;
    Espera espera;
    try {
        TrabalhadoresServico::iniciar(monitor, nome, pedido);
        espera = aguardar(nome, Alvo{[antigo](int e) { return e != antigo; },
                                     ligar ? QStringLiteral("iniciar") : QStringLiteral("parar"),
                                     false,
                                     {}});
        // Without a state nothing was started: no stamp, no success.
        if (espera.fim != FimDaEspera::Esgotado && espera.estado == 0) {
            espera = {FimDaEspera::Falhou, 0,
                      QStringLiteral("Servico %1 nao instalado ou sem estado").arg(nome)};
        }
        if (ligar && espera.fim == FimDaEspera::Alcancado) {
            monitor.atualizaDataUltimoProcessamento(cUltimaAtivacao);
        }
    } catch (const std::exception& e) {
        espera = {FimDaEspera::Falhou, espera.estado, platform::mensagemDe(e)};
    }
    const bool realizado = espera.fim == FimDaEspera::Alcancado;
    monitor.registrarPasso(falhaDoLog, monitor.gHandle, acao, descricao,
                           realizado ? QStringLiteral("Realizado") : QStringLiteral("Erro"),
                           espera.motivo);
    TrabalhadoresServico::soltar(monitor);
    return espera;
}

void ligarOuDesligar(TdmMonitor& monitor, const QString& nome, Pedido pedido) {
    platform::DeferredErrors falhaDoLog;
    ligarOuDesligar(monitor, nome, pedido, falhaDoLog);
    falhaDoLog.rethrow();
}

} // namespace servico

bool TdmMonitor::servicoExiste(const QString& AServico) const {
    return servico::existe(AServico);
}

int TdmMonitor::estadoServico(const QString& AServico) const {
    return servico::estado(AServico);
}

bool TdmMonitor::servicoRodando(const QString& AServico) const {
    return servico::estado(AServico) == 4;
}

bool TdmMonitor::servicoParado(const QString& AServico) const {
    return servico::estado(AServico) == 1;
}

void TdmMonitor::ligaServico(const QString& AServico) {
    servico::ligarOuDesligar(*this, AServico, servico::Pedido::Iniciar);
}

void TdmMonitor::desligaServico(const QString& AServico) {
    servico::ligarOuDesligar(*this, AServico, servico::Pedido::Parar);
}

// Blocks the caller until the service runs or the attempt fails, and unlike ligaServico reports
// the outcome as its result.
bool TdmMonitor::iniciaServico(const QString& AServico) {
    return servico::controlar(*this, AServico, gHandle, servico::Pedido::Iniciar);
}

bool TdmMonitor::paraServico(const QString& AServico) {
    return servico::controlar(*this, AServico, gHandle, servico::Pedido::Parar);
}
