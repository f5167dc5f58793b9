#include "tarefas/VigiaBackup.h"

#include "instalacao/Instalacao.h"
#include "mail/Alertas.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "tarefas/AgendaTarefas.h"

#include <cstdio>

namespace tarefas {

namespace {

void relatarErro(const QString& AOnde, const std::exception& e) {
    fprintf(stderr, "TolvarenaSVC: %s: %s\n", qPrintable(AOnde),
            qPrintable(platform::mensagemDe(e)));
}

} // namespace

void logDoServico(TdmMonitor& AMonitor, const QString& ADescricao, const QString& AResultado,
                  const QString& AExcecao) {
    try {
        AMonitor.logSistemaMonitor(AMonitor.gHandle, QStringLiteral("Servico"), ADescricao,
                                   AResultado, AExcecao);
    } catch (const std::exception& e) {
        fprintf(stderr, "TolvarenaSVC: %s|%s|%s (linha nao gravada no log: %s)\n",
                qPrintable(ADescricao), qPrintable(AResultado), qPrintable(AExcecao),
                qPrintable(platform::mensagemDe(e)));
    }
}

void ModulosDoServico::carregar() {
    try {
        monitor.preencherVarGlobais();
    } catch (const std::exception& e) {
        // Its failed steps are in the log already, or the log is what failed; what did load
        // is used.
        relatarErro(QStringLiteral("carregar as configuracoes"), e);
    }
    dm.abrirConexaoPrincipal();
}

VigiaBackup::VigiaBackup(int AIntervaloMs, std::function<void(ModulosDoServico&)> ACarregar)
    : m_intervaloMs(AIntervaloMs), m_carregar(std::move(ACarregar)) {
    if (!m_carregar) {
        m_carregar = [](ModulosDoServico& m) { m.carregar(); };
    }
}

VigiaBackup::~VigiaBackup() {
    parar();
}

void VigiaBackup::iniciar() {
    if (m_thread.joinable()) {
        return;
    }
    {
        const std::lock_guard trava(m_mutex);
        m_parar = false;
    }
    m_thread = std::thread([this] { executar(); });
}

void VigiaBackup::parar() {
    {
        const std::lock_guard trava(m_mutex);
        m_parar = true;
    }
    m_acordar.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void VigiaBackup::executar() {
    // Made here: the connection of the ERP module belongs to this thread.
    ModulosDoServico modulos;
    std::unique_lock trava(m_mutex);
    while (!m_parar) {
        trava.unlock();
        verificar(modulos);
        trava.lock();
        m_acordar.wait_for(trava, std::chrono::milliseconds(m_intervaloMs),
                           [this] { return m_parar; });
    }
}

void VigiaBackup::verificar(ModulosDoServico& AModulos) {
    try {
        // Read from the files at every look: a look that finds nothing due touches no database.
        const int horas = ConfigInstalacao::ler(platform::installSettingsPath()).backupAlertaHoras;
        if (horas <= 0) {
            return;
        }
        TdmUtils& utils = AModulos.utils;
        const QString arquivo = platform::monitorSettingsPath();
        const QDateTime agora = platform::clock().now();
        const QString hoje = platform::dateText(agora.date());
        const QString secao = QString::fromLatin1(AgendaTarefas::kSecao);
        const QString chaveAlerta = QString::fromLatin1(AgendaTarefas::kChaveUltimoAlerta);
        if (m_ultimoAlerta == hoje || utils.getFromConfig(secao, chaveAlerta, arquivo) == hoje) {
            return;
        }
        const auto carimbo = [&utils, &arquivo](int ACodigo) {
            return utils.getFromConfig(QStringLiteral("GERAL"), chaveDoCarimbo(ACodigo), arquivo)
                .trimmed();
        };
        const auto momento = [](const QString& ATexto) {
            return QDateTime::fromString(ATexto, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        };
        const QString ultimoEnvio = carimbo(cUltimoUpload);
        // With no backup sent yet, the hours count from the service's installation: a service
        // installed a minute ago has had no chance to send one.
        QDateTime desde = momento(ultimoEnvio);
        if (!desde.isValid()) {
            desde = momento(carimbo(cUltimaInstalacao));
        }
        if (desde.isValid() && desde.secsTo(agora) <= qint64(horas) * 3600) {
            return;
        }

        // Due: the handle, the mail account and the connection the signature is read from.
        m_carregar(AModulos);
        TdmMonitor& monitor = AModulos.monitor;
        // Stored first: one alert a day even when sending it fails.
        m_ultimoAlerta = hoje;
        try {
            utils.setToConfig(secao, chaveAlerta, hoje, arquivo);
        } catch (const std::exception& e) {
            logDoServico(monitor, QStringLiteral("Alerta de Backup"), QStringLiteral("Erro"),
                         QStringLiteral("O dia do alerta nao pode ser gravado: ") +
                             platform::mensagemDe(e));
        }
        logDoServico(
            monitor, QStringLiteral("Alerta de Backup"), QStringLiteral("Erro"),
            QStringLiteral("Nenhum backup enviado ao FTP nas ultimas %1 horas (ultimo envio: %2)")
                .arg(QString::number(horas),
                     ultimoEnvio.isEmpty() ? QStringLiteral("nenhum") : ultimoEnvio));
        monitor.enviarAlerta(alertas::backupAtrasado(monitor.gHandle, horas));
    } catch (const std::exception& e) {
        relatarErro(QStringLiteral("alerta de backup"), e);
    }
}

} // namespace tarefas
