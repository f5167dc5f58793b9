#pragma once

#include "db/uDM.h"
#include "mail/uEmail.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tarefas {

// The modules as the window has them, without the window: the batch needs the ERP module for its
// database listing, and the alerts the mail module, which reads the signature from the ERP
// database. A connection belongs to the thread that made it: each thread of the service makes
// its own set.
struct ModulosDoServico {
    TdmUtils utils;
    TdmMonitor monitor{utils};
    TDM dm{utils};
    TdmEmail email{utils, &dm};

    ModulosDoServico() {
        monitor.setDM(&dm);
        monitor.emailAlertas = &email;
    }
    ModulosDoServico(const ModulosDoServico&) = delete;
    ModulosDoServico& operator=(const ModulosDoServico&) = delete;

    // The monitor state as each scheduled time loads it: settings, handle, mail account, and the
    // main connection (the signature of the alerts, the database listing of the statistics).
    void carregar();
};

// The alert when no backup has reached the FTP server (stamp GERAL/ULTUPL) for longer than
// [BACKUP] ALERTA_HORAS hours, at most one a day (SERVICO/ULTALERTA). It watches on a thread of
// its own, whatever the schedule does: with times that are no times, or a batch that hangs, the
// batch it watches never ends, and the alert is what must still go out.
class VigiaBackup {
public:
    // A look every few minutes: the stamps are read from two small files, and a look that finds
    // the alert due sends at most one a day.
    static constexpr int kIntervaloPadraoMs = 5 * 60 * 1000;

    // `carregar` loads a look's modules before an alert is sent (ModulosDoServico::carregar
    // unless a test gives its own).
    explicit VigiaBackup(int AIntervaloMs = kIntervaloPadraoMs,
                         std::function<void(ModulosDoServico&)> ACarregar = {});
    ~VigiaBackup(); // parar()
    VigiaBackup(const VigiaBackup&) = delete;
    VigiaBackup& operator=(const VigiaBackup&) = delete;

    // Starts the thread: a first look at once, then one every interval (real time: a clock set
    // back must not stop the looks).
    void iniciar();
    // Ends the thread after the look it may be in (a mail send is bounded by its timeouts).
    void parar();

    // One look, on the calling thread with `AModulos`. Never raises: what goes wrong goes to the
    // activity log, or to standard error when even that fails.
    void verificar(ModulosDoServico& AModulos);

private:
    void executar();

    int m_intervaloMs;
    std::function<void(ModulosDoServico&)> m_carregar;
    // The day of the last alert as this process knows it: a settings file that cannot be written
    // must not turn one alert a day into one a look.
    QString m_ultimoAlerta;
    std::mutex m_mutex;
    std::condition_variable m_acordar;
    bool m_parar = false;
    std::thread m_thread;
};

// An activity-log line of the service itself. Best-effort: a line that cannot be written goes to
// standard error and stops nothing, since the service's work does not depend on its log.
void logDoServico(TdmMonitor& AMonitor, const QString& ADescricao, const QString& AResultado,
                  const QString& AExcecao);

} // namespace tarefas
