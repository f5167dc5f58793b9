#include "service/AgendaTarefas.h"

#include "mail/Alertas.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

namespace tarefas {

namespace {

const QString kGeral = QStringLiteral("GERAL");
const QString kDescricao = QStringLiteral("Processamento Agendado das Tarefas");
// Long enough for any run of the window; the wait is cut short only by a stop of the service.
constexpr qint64 kEsperaPelaJanelaMs = qint64(7) * 24 * 3600 * 1000;
constexpr int kIntervaloEsperaMs = 1000;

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
    m_monitor.logSistemaMonitor(m_monitor.gHandle, QStringLiteral("Servico"), ADescricao,
                                AResultado, AExcecao);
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

void AgendaTarefas::gravarUltimoHorario(const QDateTime& AHorario) {
    m_ultimoHorario = AHorario;
    m_monitor.utils().setToConfig(
        QString::fromLatin1(kSecao), QString::fromLatin1(kChaveUltimoHorario),
        AHorario.toString(kFormatoRegistro), platform::monitorSettingsPath());
}

void AgendaTarefas::verificar() {
    const QDateTime agora = platform::clock().now();
    const QList<QTime> horarios = lerHorarios();
    if (!m_iniciada) {
        m_iniciada = true;
        m_ultimaVerificacao = agora;
        m_ultimoHorario = lerUltimoHorario();
        const QDateTime devido = ultimoHorario(horarios, {}, agora);
        if (!devido.isValid()) {
            return;
        }
        // A service that never ran a time has missed none: it was just installed.
        if (!m_ultimoHorario.isValid() || m_ultimoHorario > agora) {
            gravarUltimoHorario(devido);
        } else if (devido > m_ultimoHorario) {
            executar(devido, true);
        }
        return;
    }
    const QDateTime devido = ultimoHorario(horarios, m_ultimaVerificacao, agora);
    m_ultimaVerificacao = agora;
    // The stored time guards against the clock being set back over a time already run.
    if (devido.isValid() &&
        (!m_ultimoHorario.isValid() || m_ultimoHorario > agora || devido > m_ultimoHorario)) {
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
        verificarBackupEnviado();
        return;
    }
    if (!*tomada) {
        // The window's run does what this time would do: wait for it, so that both never
        // write the same files at once, then let this time go.
        platform::pollUntil(platform::systemClock(), kEsperaPelaJanelaMs, kIntervaloEsperaMs,
                            [this, &trava] {
                                if (m_acoes.pararPedido && m_acoes.pararPedido()) {
                                    return true;
                                }
                                const platform::Result<bool> r = trava.tryLock();
                                return !r || *r;
                            });
        gravarUltimoHorario(AHorario);
        trava.unlock();
        log(kDescricao, QStringLiteral("Ignorado"),
            quando + QStringLiteral(": ja havia um processamento de tarefas em andamento"));
        verificarBackupEnviado();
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
    verificarBackupEnviado();
}

void AgendaTarefas::verificarBackupEnviado() {
    const int horas = m_monitor.instalacao.backupAlertaHoras;
    if (horas <= 0) {
        return;
    }
    const QString arquivo = platform::monitorSettingsPath();
    const QDateTime agora = platform::clock().now();
    const QString hoje = platform::dateText(agora.date());
    TdmUtils& utils = m_monitor.utils();
    const QString secao = QString::fromLatin1(kSecao);
    if (utils.getFromConfig(secao, QString::fromLatin1(kChaveUltimoAlerta), arquivo) == hoje) {
        return;
    }
    const QString carimbo =
        utils.getFromConfig(kGeral, chaveDoCarimbo(cUltimoUpload), arquivo).trimmed();
    const QDateTime enviado = QDateTime::fromString(carimbo, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (enviado.isValid() && enviado.secsTo(agora) <= qint64(horas) * 3600) {
        return;
    }
    // Stored first: one alert a day even when sending it fails.
    utils.setToConfig(secao, QString::fromLatin1(kChaveUltimoAlerta), hoje, arquivo);
    log(QStringLiteral("Alerta de Backup"), QStringLiteral("Erro"),
        QStringLiteral("Nenhum backup enviado ao FTP nas ultimas %1 horas (ultimo envio: %2)")
            .arg(QString::number(horas), carimbo.isEmpty() ? QStringLiteral("nenhum") : carimbo));
    m_monitor.enviarAlerta(alertas::backupAtrasado(m_monitor.gHandle, horas));
}

} // namespace tarefas
