#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

class TdmMonitor;

// What the companion service does all day: the task batch at the two daily backup times of the
// monitor settings (GERAL/BKPM and GERAL/BKPT), one batch at a time across the monitor and the
// service. The alert when no backup has reached the FTP server for too long watches apart
// (VigiaBackup), so that nothing here can silence it.
namespace tarefas {

// The lock file every task batch holds for its whole run, in the root folder.
QString arquivoDaTrava();

// What the window shows when its run is refused because a batch is running.
inline const QString kMsgProcessamentoEmAndamento =
    QStringLiteral("Já existe um processamento de tarefas em andamento. Aguarde o término.");

// The latest moment of `horarios` (times of any day) in (`depois`, `ate`]; invalid when none.
// With an invalid `depois` every moment up to `ate` counts, looking back one day.
QDateTime ultimoHorario(const QList<QTime>& horarios, const QDateTime& depois,
                        const QDateTime& ate);

class AgendaTarefas {
public:
    struct Acoes {
        // Loads the monitor state (settings, handle) before each scheduled time.
        std::function<void()> carregarEstado;
        // The task batch; an exception is logged and the service goes on.
        std::function<void()> lote;
    };

    AgendaTarefas(TdmMonitor& AMonitor, Acoes AAcoes);

    // One look at the clock. The first look after start runs a scheduled time that passed
    // while the service was not running (one, however many passed); later looks run a time
    // that came since the previous look. A time already handled, as persisted in the monitor
    // settings file, never runs twice, also across restarts: with the clock set back, a time
    // handled today is not run again today; a handled time of a later day not yet come (stored
    // while the clock ran ahead) blocks nothing. Never raises: the service's own log lines are
    // best-effort (standard error when the log cannot be written).
    //
    // A scheduled time that finds the window's run going waits for its end and is then let go
    // ("Ignorado"), without holding the caller: the look notes it and returns, and the following
    // looks try the lock again; they run no other time meanwhile.
    void verificar();
    // At the service's stop: a time still waiting for the window's run is let go, as the wait
    // for that run would have let it go (that run does what the time would do). Never raises.
    void encerrar();

    // The monitor settings file's keys: the last scheduled time handled, and the day of the last
    // stale-backup alert.
    static constexpr const char* kSecao = "SERVICO";
    static constexpr const char* kChaveUltimoHorario = "ULTAGENDA";
    static constexpr const char* kChaveUltimoAlerta = "ULTALERTA";

private:
    QList<QTime> lerHorarios();
    QDateTime lerUltimoHorario() const;
    void gravarUltimoHorario(const QDateTime& AHorario);
    void executar(const QDateTime& AHorario, bool AAtrasado);
    // True while a time still waits for the window's run.
    bool aguardandoJanela();
    void deixarPassar();
    void log(const QString& ADescricao, const QString& AResultado, const QString& AExcecao);

    TdmMonitor& m_monitor;
    Acoes m_acoes;
    bool m_iniciada = false;
    QDateTime m_ultimaVerificacao;
    QDateTime m_ultimoHorario;
    QString m_horarioInvalido;
    // The time waiting for the window's run, and how its lines name it.
    struct Pendente {
        QDateTime horario;
        QString quando;
    };
    std::optional<Pendente> m_pendente;
};

} // namespace tarefas
