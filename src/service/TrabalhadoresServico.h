#pragma once

#include "service/uThreadServico.h"

#include <memory>
#include <vector>

namespace servico {

// The service workers a monitor has started, behind the monitor's m_trabalhadoresServico. A
// worker that has finished is freed when the next one is started; at the end the running ones
// are told to stop waiting and are waited for, so that no worker outlives the monitor whose log
// and state it uses.
class TrabalhadoresServico {
public:
    TrabalhadoresServico() = default;
    ~TrabalhadoresServico(); // each worker waits for itself
    TrabalhadoresServico(const TrabalhadoresServico&) = delete;
    TrabalhadoresServico& operator=(const TrabalhadoresServico&) = delete;

    // Starts a worker that asks for `pedido` of `nome`; the monitor's fthreadServ refers to it
    // until soltar().
    static void iniciar(TdmMonitor& monitor, const QString& nome, Pedido pedido);
    static void soltar(TdmMonitor& monitor);
    // Returns once every worker of `monitor` has finished.
    static void aguardar(TdmMonitor& monitor);

private:
    std::vector<std::unique_ptr<ThreadServico>> m_trabalhadores;
};

} // namespace servico
