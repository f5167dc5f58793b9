/*
 * Carries out the task batch and turns an error that escapes a step into one log line.
 * processarTarefas wraps passos, which asks the switches just before each step, calls the monitor
 * to do the work and reports progress to the follower. chavesDoArquivo builds switches backed by
 * the settings file, for a caller without check boxes. The steps share the monitor's state, so
 * their order matters.
 */
#include "tarefas/ProcessamentoTarefas.h"

#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

namespace tarefas {

namespace {

// Holds no error handling of its own: an exception from a step leaves at once, so the closing
// stamp is reached only when every earlier call returned.
void passos(TdmMonitor& m, const Chaves& ligada, Acompanhamento& a) {
    m.gSubir = true;
    a.exibirStatus(0, QStringLiteral("Inicializando Processamento das Tarefas..."));

    if (ligada(Tarefa::BancoDeDados)) {
        a.exibirStatus(5, QStringLiteral("Fazendo Backup Local do Banco de Dados..."));
        if (m.gBackupDestino.isEmpty()) {
            m.logSistemaMonitor(m.gHandle, QStringLiteral("Dump"),
                                QStringLiteral("Criacao do Dump"), QStringLiteral("Erro"),
                                QStringLiteral("Erro ao tentar criar o Dump do Banco de Dados, "
                                               "Pasta Backup Local nao esta preenchida."));
        } else {
            m.executarBackupTolvarena(0, m.gBackupDestino, false);
        }
        m.atualizaDataUltimoProcessamento(cUltimoBackup);
        a.exibirStatus(20, QStringLiteral("Finalizando Envio do Banco de Dados..."));
    } else {
        // A skipped task still moves the position: with every switch off the follower gets 0, 20,
        // 40, 60, 80, 90, 100.
        a.exibirStatus(20, {});
    }

    if (ligada(Tarefa::EstatisticaUso)) {
        a.exibirStatus(40, QStringLiteral("Gerando e Enviando Estatísticas à Tolvarena..."));
        m.sendEstatisticaUsotoFTP();
    } else {
        a.exibirStatus(40, {});
    }

    // With gVisaoGeral false the switch is not even asked.
    if (m.gVisaoGeral && ligada(Tarefa::VisaoGeral)) {
        platform::clock().sleep(1000);
        a.exibirStatus(60, QStringLiteral("Gerando e Enviando Visão Geral ao FTP..."));
        m.sendVisaoGeraltoFTP(1, platform::clock().today());
    } else {
        a.exibirStatus(60, {});
    }

    if (ligada(Tarefa::LogSistema)) {
        a.exibirStatus(80, QStringLiteral("Gerando e enviando Log de Sistema à Tolvarena"));
        m.sendLogtoFTP();
    } else {
        a.exibirStatus(80, {});
    }

    a.exibirStatus(90, QStringLiteral("Finalizando Processamento das Tarefas..."));
    a.carimbosAtualizados();
    a.tarefasTerminadas();
    m.atualizaDataUltimoProcessamento(cUltimoEnvioTotal);
    // Second notice, because the closing stamp was written after the first one.
    a.carimbosAtualizados();
    a.exibirStatus(100, QStringLiteral("Processamento das Tarefas Concluído"));
}

} // namespace

// The result keeps a reference to AUtils, which must outlive it.
Chaves chavesDoArquivo(const TdmUtils& AUtils) {
    return [&AUtils](Tarefa ATarefa) {
        const char* chave = "SOBELS";
        switch (ATarefa) {
        case Tarefa::BancoDeDados:
            chave = "SOBEBD";
            break;
        case Tarefa::EstatisticaUso:
            chave = "SOBEEU";
            break;
        case Tarefa::VisaoGeral:
            chave = "SOBEVG";
            break;
        case Tarefa::LogSistema:
            break;
        }
        // Compared as text, so "1", "00" or an empty value all count as on.
        return AUtils.getFromConfig(QStringLiteral("GERAL"), QString::fromLatin1(chave),
                                    platform::monitorSettingsPath()) != QLatin1String("0");
    };
}

bool processarTarefas(TdmMonitor& AMonitor, const Chaves& AChaves,
                      Acompanhamento& AAcompanhamento) {
    try {
        passos(AMonitor, AChaves, AAcompanhamento);
        return true;
    } catch (const std::exception& e) {
        platform::DeferredErrors falhaDoLog;
        AMonitor.registrarPasso(falhaDoLog, AMonitor.gHandle, QStringLiteral("Tarefas"),
                                QStringLiteral("Processar Tarefas pelo Aplicativo"),
                                QStringLiteral("Erro"), platform::mensagemDe(e));
        // Raises here if writing the line failed; otherwise control falls through to false.
        falhaDoLog.rethrow();
    }
    return false;
}

} // namespace tarefas
