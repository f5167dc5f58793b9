#pragma once

#include <QString>
#include <QThread>

class TdmMonitor;

// The short-lived worker that asks the service manager to start or stop a service while the
// user-interface thread watches the service's state. The monitor that starts it owns it (see
// TrabalhadoresServico): it is freed after it has finished, and never outlives that monitor.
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

namespace servico {

// Every wait on the service, in the worker and in the window's flows, ends after this long
// (measured on platform::clock()); the step then takes its error path with the reason.
inline constexpr int kLimiteEsperaMs = 30000;
// The pause between two looks of the user-interface waits.
inline constexpr int kIntervaloEsperaMs = 100;

enum class Pedido { Iniciar, Parar };

// Asks the service manager to start (or stop) the service, waits as its checkpoint and wait
// hint tell until it runs (or is stopped), and logs "Iniciar"/"Parar" with `handle`: "Realizado"
// when it got there, else "Erro" with the reason. True when it got there. Raises only when the
// log itself cannot be written.
bool controlar(const TdmMonitor& monitor, const QString& nome, qint32 handle, Pedido pedido);

} // namespace servico
