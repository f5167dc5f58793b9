#pragma once

#include <memory>
#include <vector>

class ThreadServico;

// The service workers a monitor has started. A worker that has finished is freed when the next
// one is adopted; at the end the running ones are told to stop waiting and are waited for, so
// that no worker outlives the monitor whose log and state it uses.
class TrabalhadoresServico {
public:
    TrabalhadoresServico();
    ~TrabalhadoresServico();
    TrabalhadoresServico(const TrabalhadoresServico&) = delete;
    TrabalhadoresServico& operator=(const TrabalhadoresServico&) = delete;

    // Takes a worker that is about to be started.
    ThreadServico* adotar(std::unique_ptr<ThreadServico> trabalhador);
    // Returns once every worker has finished (their waits are bounded).
    void aguardar();

private:
    std::vector<std::unique_ptr<ThreadServico>> m_trabalhadores;
};
