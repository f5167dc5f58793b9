#pragma once

#include <QString>
#include <QThread>
#include <functional>

class TdmMonitor;

namespace platform {
class DeferredErrors;
}

// The short-lived worker that asks the service manager to start or stop a service while the
// user-interface thread watches the service's state. The monitor that starts it owns it (see
// servico::TrabalhadoresServico): it is freed after it has finished, and never outlives that
// monitor.
class ThreadServico : public QThread {
public:
    explicit ThreadServico(const TdmMonitor& monitor);
    // Tells a running worker to stop waiting, and waits for it.
    ~ThreadServico() override;

    qint32 gTipoSVC = 0; // 1: start the service; any other value: stop it
    QString gNomeSVC;

protected:
    void run() override;
    // iniciaServico or paraServico of gNomeSVC; the result is not used.
    virtual void Execute();

private:
    const TdmMonitor& m_monitor;
    // The client handle when the worker was made: the log lines carry it without reading the
    // monitor's state while the user-interface thread may change it.
    qint32 m_handle;
};

// The companion service as the monitor sees it: the queries, the start and stop, and the waits
// on its state.
namespace servico {

// Every wait on the service, in the worker and in the window's flows, ends after this long
// (measured on platform::clock()); the step then takes its error path with the reason.
inline constexpr int kLimiteEsperaMs = 30000;
// The pause between two looks of the user-interface waits.
inline constexpr int kIntervaloEsperaMs = 100;

enum class Pedido { Iniciar, Parar };

// The state of the service as the monitor's queries give it; they never raise. A service the
// manager cannot tell about does not exist and has the state 0.
bool existe(const QString& nome);
int estado(const QString& nome);

// How a wait on the service's state ended: it got there, its bound passed, or it cannot get
// there any more (the state cannot be read, the change stopped progressing, the monitor ends).
enum class FimDaEspera { Alcancado, Esgotado, Falhou };
struct Espera {
    FimDaEspera fim = FimDaEspera::Falhou;
    int estado = 0; // the last state read, 0 when none was
    QString motivo; // why it did not get there, as the log line says it
};

// What a wait is for and how it reads when it does not get there.
struct Alvo {
    std::function<bool(int estado)> alcancado;
    // "Tempo esgotado aguardando o servico <aguardando> (30 s)"
    QString aguardando;
    // The worker paces itself by the manager's wait hint and gives up when the checkpoint goes
    // back ("O servico <semProgresso> (estado N)"); the user-interface waits look every
    // kIntervaloEsperaMs.
    bool comoOGerenciador = false;
    QString semProgresso;
};

// The one bounded wait on the service's state: looks until alvo.alcancado holds, at most
// kLimiteEsperaMs of platform::clock(). A worker whose interruption was asked gives up.
Espera aguardar(const QString& nome, const Alvo& alvo);

// Asks the service manager to start (or stop) the service, waits as its checkpoint and wait
// hint tell until it runs (or is stopped), and logs "Iniciar"/"Parar" with `handle`: "Realizado"
// when it got there, else "Erro" with the reason. True when it got there. Raises only when the
// log itself cannot be written.
bool controlar(const TdmMonitor& monitor, const QString& nome, qint32 handle, Pedido pedido);

// ligaServico (Pedido::Iniciar) or desligaServico (Pedido::Parar) with how its wait ended: a
// worker asks for the change while this thread waits until the service has left its old state,
// then writes the "Ligar" ("Desligar") line; Alcancado when it says "Realizado", else the reason
// it gives. A line that cannot be written goes to falhaDoLog.
Espera ligarOuDesligar(TdmMonitor& monitor, const QString& nome, Pedido pedido,
                       platform::DeferredErrors& falhaDoLog);
// The same, raising that failure once done, as ligaServico and desligaServico do.
void ligarOuDesligar(TdmMonitor& monitor, const QString& nome, Pedido pedido);

// Returns once the workers started for `monitor` have finished (their waits are bounded).
void aguardarTrabalhadores(TdmMonitor& monitor);

} // namespace servico
