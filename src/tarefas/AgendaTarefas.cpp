#include "tarefas/AgendaTarefas.h"

#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "tarefas/VigiaBackup.h"
#include "util/uUtils.h"

namespace tarefas {

namespace {

const QString kGeral = QStringLiteral("GERAL");
const QString kDescricao = QStringLiteral("Processamento Agendado das Tarefas");

// Kept without the locale: the key is read back by the program only.
const QString kFormatoRegistro = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString textoDoHorario(const QDateTime& AHorario) {
    return platform::dateText(AHorario.date()) + QLatin1Char(' ') +
           platform::timeText(AHorario.time());
}

} // namespace

QString arquivoDaTrava() {
    return platform::joinPath(platform::rootDir(), QStringLiteral("TolvarenaTarefas.lock"));
}

QDateTime ultimoHorario(const QList<QTime>& horarios, const QDateTime& depois,
                        const QDateTime& ate) {
    const QDate primeiro = depois.isValid() ? depois.date() : ate.date().addDays(-1);
    QDateTime ultimo;
    for (QDate dia = primeiro; dia <= ate.date(); dia = dia.addDays(1)) {
        for (const QTime& hora : horarios) {
            const QDateTime momento(dia, hora);
            if ((!depois.isValid() || momento > depois) && momento <= ate &&
                (!ultimo.isValid() || momento > ultimo)) {
                ultimo = momento;
            }
        }
    }
    return ultimo;
}

AgendaTarefas::AgendaTarefas(TdmMonitor& AMonitor, Acoes AAcoes)
    : m_monitor(AMonitor), m_acoes(std::move(AAcoes)) {}

void AgendaTarefas::log(const QString& ADescricao, const QString& AResultado,
                        const QString& AExcecao) {
    logDoServico(m_monitor, ADescricao, AResultado, AExcecao);
}

// Read at every look, so that a time saved in the settings dialog counts from the next look on.
QList<QTime> AgendaTarefas::lerHorarios() {
    QList<QTime> horarios;
    QString invalidos;
    for (const char* chave : {"BKPM", "BKPT"}) {
        QString texto = m_monitor.utils().getFromConfig(kGeral, QString::fromLatin1(chave),
                                                        platform::monitorSettingsPath());
        if (texto.isEmpty()) {
            texto = QStringLiteral("00:00:00");
        }
        const QTime hora = platform::parseTime(texto);
        if (hora.isValid()) {
            horarios.append(hora);
        } else {
            invalidos += QStringLiteral("%1 '%2' ").arg(QString::fromLatin1(chave), texto);
        }
    }
    // Once per wrong value, not at every look.
    if (invalidos != m_horarioInvalido) {
        m_horarioInvalido = invalidos;
        if (!invalidos.isEmpty()) {
            log(QStringLiteral("Horarios do Backup"), QStringLiteral("Erro"),
                invalidos + QStringLiteral("nao e um horario valido; esse horario nao sera "
                                           "executado"));
        }
    }
    return horarios;
}

QDateTime AgendaTarefas::lerUltimoHorario() const {
    return QDateTime::fromString(
        m_monitor.utils().getFromConfig(QString::fromLatin1(kSecao),
                                        QString::fromLatin1(kChaveUltimoHorario),
                                        platform::monitorSettingsPath()),
        kFormatoRegistro);
}

// Kept in memory first: a settings file that cannot be written must neither stop the batch nor
// let this process run the time again; only a restart would.
void AgendaTarefas::gravarUltimoHorario(const QDateTime& AHorario) {
    m_ultimoHorario = AHorario;
    try {
        m_monitor.utils().setToConfig(
            QString::fromLatin1(kSecao), QString::fromLatin1(kChaveUltimoHorario),
            AHorario.toString(kFormatoRegistro), platform::monitorSettingsPath());
    } catch (const std::exception& e) {
        log(kDescricao, QStringLiteral("Erro"),
            QStringLiteral("Horario ") + textoDoHorario(AHorario) +
                QStringLiteral(" nao gravado: ") + platform::mensagemDe(e));
    }
}

namespace {

// A stored time at or after the due one has handled it when both fall on the same day (the
// clock set back within a day, or a restart after that), and whenever the stored time has
// already come: so the clock set back across both times runs neither again that day. A stored
// time of a later day that has not come yet was stored while the clock ran ahead: it blocks
// nothing, or the schedule would stand still until that day.
bool horarioJaTratado(const QDateTime& devido, const QDateTime& registrado,
                      const QDateTime& agora) {
    return registrado.isValid() && devido <= registrado &&
           (devido.date() == registrado.date() || registrado <= agora);
}

} // namespace

void AgendaTarefas::verificar() {
    // Nothing else runs while the window's run goes on: its end is the next thing to handle, and
    // a time that comes meanwhile is found by the first look after it.
    if (aguardandoJanela()) {
        return;
    }
    const QDateTime agora = platform::clock().now();
    const QList<QTime> horarios = lerHorarios();
    if (!m_iniciada) {
        m_iniciada = true;
        m_ultimaVerificacao = agora;
        m_ultimoHorario = lerUltimoHorario();
        const QDateTime devido = ultimoHorario(horarios, {}, agora);
        if (!devido.isValid() || horarioJaTratado(devido, m_ultimoHorario, agora)) {
            return;
        }
        // A service that never ran a time has missed none: it was just installed. Nor has one
        // whose stored time is of a later day: the clock ran ahead, and what was missed is not
        // known.
        if (!m_ultimoHorario.isValid() || m_ultimoHorario > agora) {
            gravarUltimoHorario(devido);
        } else {
            executar(devido, true);
        }
        return;
    }
    const QDateTime devido = ultimoHorario(horarios, m_ultimaVerificacao, agora);
    m_ultimaVerificacao = agora;
    if (devido.isValid() && !horarioJaTratado(devido, m_ultimoHorario, agora)) {
        executar(devido, false);
    }
}

void AgendaTarefas::executar(const QDateTime& AHorario, bool AAtrasado) {
    if (m_acoes.carregarEstado) {
        try {
            m_acoes.carregarEstado();
        } catch (const std::exception& e) {
            log(kDescricao, QStringLiteral("Erro"),
                QStringLiteral("Erro ao carregar as configuracoes: ") + platform::mensagemDe(e));
        }
    }
    const QString quando =
        QStringLiteral("Horario ") + textoDoHorario(AHorario) +
        (AAtrasado ? QStringLiteral(" (perdido enquanto o servico nao rodava)") : QString());

    platform::FileLock trava(arquivoDaTrava());
    const platform::Result<bool> tomada = trava.tryLock();
    if (!tomada) {
        gravarUltimoHorario(AHorario);
        log(kDescricao, QStringLiteral("Erro"), quando + QStringLiteral(": ") + tomada.error());
        return;
    }
    if (!*tomada) {
        // The window's run does what this time would do: wait for it, so that both never
        // write the same files at once, then let this time go. The next looks do the waiting.
        m_pendente = Pendente{AHorario, quando};
        return;
    }

    // Stored before the batch: a batch that brings the service down must not run again at every
    // restart.
    gravarUltimoHorario(AHorario);
    log(kDescricao, QStringLiteral("Inicio"), quando);
    try {
        m_acoes.lote();
        log(kDescricao, QStringLiteral("Realizado"), quando);
    } catch (const std::exception& e) {
        log(kDescricao, QStringLiteral("Erro"),
            quando + QStringLiteral(": ") + platform::mensagemDe(e));
    }
    trava.unlock();
}

bool AgendaTarefas::aguardandoJanela() {
    if (!m_pendente) {
        return false;
    }
    // Held while the time is stored and let go, so that no run starts in between; a lock that
    // cannot be asked about ends the wait as the run's end would.
    platform::FileLock trava(arquivoDaTrava());
    const platform::Result<bool> tomada = trava.tryLock();
    if (tomada && !*tomada) {
        return true;
    }
    deixarPassar();
    return false;
}

void AgendaTarefas::encerrar() {
    if (m_pendente) {
        deixarPassar();
    }
}

void AgendaTarefas::deixarPassar() {
    const Pendente pendente = *std::exchange(m_pendente, std::nullopt);
    gravarUltimoHorario(pendente.horario);
    log(kDescricao, QStringLiteral("Ignorado"),
        pendente.quando + QStringLiteral(": ja havia um processamento de tarefas em andamento"));
}

} // namespace tarefas
