#include "app/Launcher.h"
#include "app/fTolvMonitor.h"
#include "app/fTolvMonitor_p.h"
#include "dialogs/TrabalhoEmSegundoPlano.h"
#include "instalacao/Instalacao.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"
#include "service/uThreadServico.h"
#include "settings/fMonitorConfiguracao.h"
#include "settings/uMonitor.h"
#include "tarefas/AgendaTarefas.h"
#include "util/uUtils.h"

#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>

// The companion service's flows: install, uninstall, start and stop, the reinstall after the
// settings, and their waits for the service. They run on the user-interface thread, which
// exibirStatus keeps painting; those that would stop the service in the middle of a task batch
// refuse or wait for it.

namespace {

using app::janela::kAtencao;

// What the status bar says when a wait for the service ran out.
const QString kNaoIniciou = QStringLiteral("Tempo esgotado: o Serviço não iniciou.");
const QString kNaoParou = QStringLiteral("Tempo esgotado: o Serviço não parou.");

// The services console of Windows has no single counterpart here. A terminal (Debian's
// x-terminal-emulator) lists every service of the manager the monitor itself uses - runit's
// service folder when $TOLVMONITOR_SVDIR names one or systemd does not run the machine, else
// systemd - and stays open until Enter is pressed. Only a listing: starting and stopping belong
// to this window's buttons, and no shell is left open.
const QString kListarServicos = QStringLiteral(
    "if [ -z \"${TOLVMONITOR_SVDIR:-}\" ] && { [ \"$(cat /proc/1/comm 2>/dev/null)\" = systemd ] "
    "|| [ -d /run/systemd/system ]; }; then systemctl list-units --type=service --all --no-pager; "
    "else sv status \"${TOLVMONITOR_SVDIR:-/etc/service}\"/*; fi; "
    "printf '\\nPressione Enter para fechar. '; read -r resposta");

} // namespace

void TfrmTolvMonitor::btnInstalarClick() {
    const CursorDoFluxo cursor(*this);
    if (m_monitor.servicoExiste(kServicoMonitor)) {
        exibirStatus(0, QStringLiteral("Serviço do Tolvarena já Instalado!"));
        exibirStatus(0, {});
        return;
    }
    // A log line that cannot be written is shown once the flow has ended, not half way.
    platform::DeferredErrors falhasDoLog;
    try {
        exibirStatus(10, QStringLiteral("Preparando Instalação..."));
        exigirInicio(m_launcher->startDetached(
            caminhoTolvarenaSVC(), {QStringLiteral("/install"), QStringLiteral("/silent")}));
        exibirStatus(30, {});
        cursorOcupado();
        processarEventos();
        exibirStatus(40, QStringLiteral("Verificando Serviço..."));
        processarEventos();
        esperarAte([this] { return m_monitor.servicoExiste(kServicoMonitor); },
                   QStringLiteral("Tempo esgotado: o Serviço não foi instalado."),
                   QStringLiteral("o servico nao foi registrado em %1 segundos"));
        exibirStatus(70, QStringLiteral("Instalando Serviço.."));
        if (!m_monitor.servicoRodando(kServicoMonitor)) {
            const servico::Espera espera = servico::ligarOuDesligar(
                m_monitor, kServicoMonitor, servico::Pedido::Iniciar, falhasDoLog);
            if (espera.fim == servico::FimDaEspera::Esgotado) {
                tempoEsgotado(kNaoIniciou, QStringLiteral("o servico nao iniciou em %1 segundos")
                                               .arg(servico::kLimiteEsperaMs / 1000));
            }
        }
        exibirStatus(80, QStringLiteral("Ligando Serviço..."));
        m_monitor.atualizaDataUltimoProcessamento(cUltimaInstalacao);
        logMonitor(QStringLiteral("Instalacao"), QStringLiteral("Instalacao do Servico"),
                   QStringLiteral("Realizado"), {});
        carregarUltimasOperacoes();
        exibirStatus(90, QStringLiteral("Finalizando Instalação..."));
        cursorPadrao();
        atualizarBotoes();
        exibirStatus(100, QStringLiteral("Serviço Instalado!"));
    } catch (const std::exception& e) {
        m_monitor.registrarPasso(falhasDoLog, m_monitor.gHandle, QStringLiteral("Instalacao"),
                                 QStringLiteral("Instalacao do Servico"), QStringLiteral("Erro"),
                                 QStringLiteral("Erro ao tentar Instalar o Servico: ") +
                                     platform::mensagemDe(e));
        cursorPadrao();
        atualizarBotoes();
    }
    exibirStatus(0, {});
    falhasDoLog.rethrow();
}

void TfrmTolvMonitor::btnDesinstalarClick() {
    const CursorDoFluxo cursor(*this);
    if (!m_monitor.servicoExiste(kServicoMonitor)) {
        exibirStatus(0, QStringLiteral("Serviço não Instalado!"));
        atualizarBotoes();
        return;
    }
    // Refused rather than waited for: an uninstall is never urgent, and refusing leaves the
    // service and its batch exactly as they were (the companion program refuses too).
    if (recusarDuranteProcessamento()) {
        return;
    }
    platform::DeferredErrors falhasDoLog;
    try {
        exibirStatus(20, QStringLiteral("Preparando Desinstalação..."));
        cursorOcupado();
        processarEventos();
        // paraServico waits for the stop itself; when it gave up on a service that still runs,
        // a second wait below would only double the time the window stands still.
        bool parou = true;
        if (m_monitor.servicoRodando(kServicoMonitor)) {
            parou = false;
            falhasDoLog.run([this, &parou] { parou = m_monitor.paraServico(kServicoMonitor); });
        }
        if (!parou && m_monitor.servicoRodando(kServicoMonitor)) {
            tempoEsgotado(QStringLiteral("Não foi possível parar o Serviço."),
                          QStringLiteral("o servico nao parou"));
        }
        exibirStatus(40, QStringLiteral("Verificando Serviço..."));
        esperarAte([this] { return !m_monitor.servicoRodando(kServicoMonitor); }, kNaoParou,
                   QStringLiteral("o servico nao parou em %1 segundos"));
        exibirStatus(60, QStringLiteral("Parando Serviço..."));
        exigirInicio(m_launcher->startDetached(
            caminhoTolvarenaSVC(), {QStringLiteral("/uninstall"), QStringLiteral("/silent")}));
        exibirStatus(80, QStringLiteral("Desinstalando Serviço..."));
        esperarAte([this] { return !m_monitor.servicoExiste(kServicoMonitor); },
                   QStringLiteral("Tempo esgotado: o Serviço não foi desinstalado."),
                   QStringLiteral("o servico nao foi removido em %1 segundos"));
        exibirStatus(90, QStringLiteral("Finalizando Desinstalação..."));
        logMonitor(QStringLiteral("Desinstalacao"), QStringLiteral("Desinstalacao do Servico"),
                   QStringLiteral("Realizado"), {});
        m_monitor.atualizaDataUltimoProcessamento(cUltimaDesinstalacao);
        carregarUltimasOperacoes();
        atualizarBotoes();
        exibirStatus(100, QStringLiteral("Serviço do Tolvarena desinstalado com Sucesso!"));
        cursorPadrao();
        processarEventos();
    } catch (const std::exception& e) {
        m_monitor.registrarPasso(falhasDoLog, m_monitor.gHandle, QStringLiteral("Desinstalacao"),
                                 QStringLiteral("Desinstalacao do Servico"), QStringLiteral("Erro"),
                                 QStringLiteral("Erro ao tentar Desinstalar o Servico: ") +
                                     platform::mensagemDe(e));
        cursorPadrao();
        atualizarBotoes();
    }
    exibirStatus(0, {});
    falhasDoLog.rethrow();
}

void TfrmTolvMonitor::btnAtivarClick() {
    const CursorDoFluxo cursor(*this);
    exibirStatus(20, QStringLiteral("Preparando Ativação..."));
    cursorOcupado();
    processarEventos();
    exibirStatus(40, QStringLiteral("Verificando Serviço Instalado..."));
    // A failed write of the log or the stamp is shown once the flow has ended, not half way.
    platform::DeferredErrors falhas;
    bool esgotado = false;
    if (!m_monitor.servicoRodando(kServicoMonitor)) {
        esgotado =
            servico::ligarOuDesligar(m_monitor, kServicoMonitor, servico::Pedido::Iniciar, falhas)
                .fim == servico::FimDaEspera::Esgotado;
    }
    exibirStatus(70, QStringLiteral("Inicializando Serviço..."));
    if (m_monitor.servicoRodando(kServicoMonitor)) {
        exibirStatus(100, QStringLiteral("Serviço Iniciado com Sucesso!"));
        falhas.run([this] {
            m_monitor.atualizaDataUltimoProcessamento(cUltimaAtivacao);
            carregarUltimasOperacoes();
        });
    } else if (esgotado) {
        exibirStatus(100, kNaoIniciou);
    } else if (m_monitor.servicoExiste(kServicoMonitor)) {
        exibirStatus(100, QStringLiteral("Serviço Parado!"));
    } else {
        exibirStatus(100, QStringLiteral("Serviço não Instalado!"));
    }
    atualizarBotoes();
    cursorPadrao();
    processarEventos();
    exibirStatus(0, {});
    falhas.rethrow();
}

void TfrmTolvMonitor::btnPararClick() {
    const CursorDoFluxo cursor(*this);
    exibirStatus(30, QStringLiteral("Preparando para Parar..."));
    cursorOcupado();
    processarEventos();
    // A failed write of the log or the stamp is shown once the flow has ended, not half way.
    platform::DeferredErrors falhas;
    bool esgotado = false;
    // A stop asked for is a stop wanted: the batch the service is running ends first, and the
    // service then stops at once. The service would take the stop only after the batch anyway.
    if (m_monitor.servicoRodando(kServicoMonitor) && !aguardarFimDoProcessamento()) {
        falhas.run([this] {
            logMonitor(QStringLiteral("Desligar"), QStringLiteral("Desligar o Servico"),
                       QStringLiteral("Erro"),
                       QStringLiteral("O processamento de tarefas em andamento nao terminou"));
        });
        atualizarBotoes();
        cursorPadrao();
        exibirStatus(0, {});
        falhas.rethrow();
        return;
    }
    if (m_monitor.servicoRodando(kServicoMonitor)) {
        esgotado =
            servico::ligarOuDesligar(m_monitor, kServicoMonitor, servico::Pedido::Parar, falhas)
                .fim == servico::FimDaEspera::Esgotado;
    }
    exibirStatus(60, QStringLiteral("Parando Serviço..."));
    if (m_monitor.servicoRodando(kServicoMonitor)) {
        exibirStatus(100,
                     esgotado ? kNaoParou : QStringLiteral("Não foi possível parar o Serviço."));
    } else if (m_monitor.servicoExiste(kServicoMonitor)) {
        falhas.run([this] {
            m_monitor.atualizaDataUltimoProcessamento(cUltimaParada);
            carregarUltimasOperacoes();
        });
        exibirStatus(100, QStringLiteral("Serviço Parado com Sucesso."));
    } else {
        exibirStatus(100, QStringLiteral("Serviço não Instalado."));
    }
    atualizarBotoes();
    cursorPadrao();
    processarEventos();
    exibirStatus(0, {});
    falhas.rethrow();
}

void TfrmTolvMonitor::btnConfiguracoesClick() {
    // "Gravar" reinstalls the service, which stops it: refused before anything is typed, so that
    // no settings are saved for a reinstall that cannot happen now.
    if (recusarDuranteProcessamento()) {
        return;
    }
    int resultado = ui::mrCancel;
    {
        TfrmMonitorConfiguracao dialogo(m_monitor, m_utils);
        frmMonitorConfiguracao = &dialogo;
        const auto limpar = qScopeGuard([] { frmMonitorConfiguracao = nullptr; });
        resultado = dialogo.exec();
    }
    if (resultado != ui::mrOk) {
        return;
    }
    // A batch that started while the dialog was open: the settings are saved and reach the
    // service at its next time (it reads them there); only the reinstall is refused.
    if (recusarDuranteProcessamento()) {
        return;
    }
    // Called directly, not clicked: the dialog reinstalls whatever the buttons allow.
    btnDesinstalarClick();
    btnInstalarClick();
}

void TfrmTolvMonitor::btnChamarServiceClick() {
    const platform::Status inicio = m_launcher->startDetached(
        QStringLiteral("x-terminal-emulator"),
        {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), kListarServicos});
    if (!inicio) {
        m_painelStatus->setText(QStringLiteral("Terminal não aberto: ") + inicio.error());
    }
}

bool TfrmTolvMonitor::processamentoEmAndamento() const {
    platform::FileLock trava(tarefas::arquivoDaTrava());
    const platform::Result<bool> tomada = trava.tryLock();
    return tomada && !*tomada;
}

bool TfrmTolvMonitor::recusarDuranteProcessamento() {
    if (!processamentoEmAndamento()) {
        return false;
    }
    m_utils.exibeMsg(tarefas::kMsgProcessamentoEmAndamento, kAtencao, false);
    return true;
}

bool TfrmTolvMonitor::aguardarFimDoProcessamento() {
    if (!processamentoEmAndamento()) {
        return true;
    }
    // The batch bounds itself: a dump that sends nothing for [BACKUP] DUMP_PARADO_MIN minutes is
    // ended, and the other steps have network time-outs. Waited for on the system clock: it is
    // another program's run.
    const double minutos =
        ConfigInstalacao::ler(platform::installSettingsPath()).backupDumpParadoMin;
    mostrarStatus(
        pgbStatus->value(),
        QStringLiteral("Aguardando o término do processamento de tarefas em andamento..."));
    bool terminou = false;
    emSegundoPlano().executar([this, minutos, &terminou] {
        terminou = platform::pollUntil(platform::systemClock(),
                                       qint64(minutos * 60 * 1000) + servico::kLimiteEsperaMs, 1000,
                                       [this] { return !processamentoEmAndamento(); });
    });
    if (!terminou) {
        mostrarStatus(pgbStatus->value(),
                      QStringLiteral("Tempo esgotado: o processamento de tarefas não terminou."));
    }
    return terminou;
}

void TfrmTolvMonitor::esperarAte(const std::function<bool()>& pronto, const QString& textoNaTela,
                                 const QString& motivo) {
    if (!platform::pollUntil(platform::clock(), servico::kLimiteEsperaMs, 1000, pronto,
                             platform::FirstLook::AfterAPause)) {
        tempoEsgotado(textoNaTela, motivo.arg(servico::kLimiteEsperaMs / 1000));
    }
}

void TfrmTolvMonitor::tempoEsgotado(const QString& textoNaTela, const QString& motivo) {
    m_painelStatus->setText(textoNaTela);
    throw platform::Error(motivo);
}

void TfrmTolvMonitor::exigirInicio(const platform::Status& inicio) {
    if (!inicio) {
        m_painelStatus->setText(QStringLiteral("Não foi possível executar o TolvarenaSVC."));
        throw platform::Error(inicio.error());
    }
}

void TfrmTolvMonitor::logMonitor(const QString& acao, const QString& descricao,
                                 const QString& resultado, const QString& excecao) {
    m_monitor.logSistemaMonitor(m_monitor.gHandle, acao, descricao, resultado, excecao);
}
