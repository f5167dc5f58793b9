#pragma once

#include <QString>
#include <functional>

class TdmMonitor;
class TdmUtils;

// The task batch of "Processar Tarefas": the database backup, the usage statistics, the overview
// and the activity-log upload, in that order, each only when its switch is on at that moment.
// It knows no widgets, so the main window and the companion service run the very same batch:
// the window shows it in its status bar and reads its check boxes, the service shows nothing
// and reads the switches from the settings file.
namespace tarefas {

enum class Tarefa { BancoDeDados, EstatisticaUso, VisaoGeral, LogSistema };

// Whether a task is switched on, asked just before its step: a switch turned off while an
// earlier task runs still counts.
using Chaves = std::function<bool(Tarefa)>;

// The switches as stored in the monitor settings file (GERAL/SOBEBD, SOBEEU, SOBEVG, SOBELS),
// read again at each step; only "0" is off, as the window's check boxes read them.
Chaves chavesDoArquivo(const TdmUtils& AUtils);

// Who follows the run. Every call comes from the thread that runs the batch.
class Acompanhamento {
public:
    virtual ~Acompanhamento() = default;
    // The progress (0 to 100) and the text of the step; an empty text keeps the one shown.
    virtual void exibirStatus(int APosicao, const QString& ATexto) = 0;
    // The last-operation stamps were written: whoever shows them reads them again.
    virtual void carimbosAtualizados() = 0;
    // Every task is over; only the closing stamp and the last status remain.
    virtual void tarefasTerminadas() = 0;
};

// The follower of a run that nobody watches.
class SemAcompanhamento final : public Acompanhamento {
public:
    void exibirStatus(int, const QString&) override {}
    void carimbosAtualizados() override {}
    void tarefasTerminadas() override {}
};

// Runs the batch with AMonitor's state and modules (its ERP module included), switching the
// uploads on (gSubir) for good. True when the batch reached its end, stamped ULTENV and showed
// "Processamento das Tarefas Concluído"; false when an error that no task caught ended it: the
// later tasks and stamps are skipped and one "Tarefas" line holds the error. Raises only when
// that line could not be written. The final status(0, '') is the caller's, after whatever it
// shows at the end. Runs on the calling thread, which must be the only one using AMonitor and
// its ERP module meanwhile and the one their database drivers belong to.
bool processarTarefas(TdmMonitor& AMonitor, const Chaves& AChaves, Acompanhamento& AAcompanhamento);

} // namespace tarefas
