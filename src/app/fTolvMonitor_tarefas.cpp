#include "app/fTolvMonitor.h"
#include "app/fTolvMonitor_p.h"
#include "dialogs/TrabalhoEmSegundoPlano.h"
#include "platform/Clock.h"
#include "platform/FileLock.h"
#include "settings/uMonitor.h"
#include "tarefas/AgendaTarefas.h"
#include "tarefas/ProcessamentoTarefas.h"
#include "util/uUtils.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QScopeGuard>
#include <exception>

// The window's work that runs on a thread of its own: the task batch and the developers' upload
// to the maker's FTP server. The window keeps painting meanwhile and takes no input.

namespace {

using app::janela::kAtencao;

const QString kConcluido = QStringLiteral("Concluído");
// Where developers drop files on the maker's server.
const QString kPastaDesenvolvedores = QStringLiteral("/web/tolvdownloads/temp");

} // namespace

// What the task batch shows, carried to the window's thread. The 500 ms pause stays on the
// batch's thread, so the window keeps painting through it.
class TfrmTolvMonitor::AcompanhamentoNaJanela final : public tarefas::Acompanhamento {
public:
    AcompanhamentoNaJanela(TfrmTolvMonitor& janela, const ui::TrabalhoEmSegundoPlano& trabalho)
        : m_janela(janela), m_trabalho(trabalho) {}
    void exibirStatus(int APosicao, const QString& ATexto) override {
        m_trabalho.naJanela([&] { m_janela.mostrarStatus(APosicao, ATexto); });
        platform::clock().sleep(500);
    }
    void carimbosAtualizados() override {
        m_trabalho.naJanela([this] { m_janela.carregarUltimasOperacoes(); });
    }
    void tarefasTerminadas() override {
        m_trabalho.naJanela([this] { m_janela.cursorPadrao(); });
    }

private:
    TfrmTolvMonitor& m_janela;
    const ui::TrabalhoEmSegundoPlano& m_trabalho;
};

void TfrmTolvMonitor::btnProcessarClick() {
    // Held for the whole run: the companion service must not start its batch meanwhile, nor
    // this one while the service's runs. A lock file that cannot be made (no root folder)
    // leaves nobody to exclude; the run's own steps then report what is missing.
    platform::FileLock trava(tarefas::arquivoDaTrava());
    const platform::Result<bool> tomada = trava.tryLock();
    if (tomada && !*tomada) {
        m_utils.exibeMsg(tarefas::kMsgProcessamentoEmAndamento, kAtencao, false);
        return;
    }
    const CursorDoFluxo cursor(*this);
    std::exception_ptr erro;
    try {
        cursorOcupado();
        ui::TrabalhoEmSegundoPlano trabalho = emSegundoPlano();
        AcompanhamentoNaJanela acompanhamento(*this, trabalho);
        const auto marcada = [this, &trabalho](tarefas::Tarefa ATarefa) {
            QCheckBox* caixa = chkLS;
            switch (ATarefa) {
            case tarefas::Tarefa::BancoDeDados:
                caixa = chkBD;
                break;
            case tarefas::Tarefa::EstatisticaUso:
                caixa = chkEU;
                break;
            case tarefas::Tarefa::VisaoGeral:
                caixa = chkVG;
                break;
            case tarefas::Tarefa::LogSistema:
                break;
            }
            bool ligada = false;
            trabalho.naJanela([&] { ligada = caixa->isChecked(); });
            return ligada;
        };
        bool concluido = false;
        trabalho.executar(
            [&] { concluido = tarefas::processarTarefas(m_monitor, marcada, acompanhamento); });
        if (concluido) {
            m_utils.exibeMsg(QStringLiteral("Processamento das Tarefas Concluído."), kConcluido,
                             false);
        }
    } catch (...) {
        erro = std::current_exception();
        cursorPadrao();
    }
    exibirStatus(0, {});
    if (erro) {
        std::rethrow_exception(erro);
    }
}

void TfrmTolvMonitor::btnEnviaFTPClick() {
    if (!m_utils.senhaDesenvolvedores()) {
        m_utils.exibeMsg(
            QStringLiteral("Somente desenvolvedores Tolvarena podem utilizar esse recurso."),
            kAtencao, false);
        return;
    }
    m_utils.exibeMsg(
        QStringLiteral("Atenção desenvolvedor!\r\nNão utilize nomes muito comuns para o envio do "
                       "arquivo para não subscrever arquivos já existentes. Evite nomes como "
                       "\"Tolvarena.zip\", \"banco.zip\" etc. Utilize nomes bem específicos, "
                       "com preferência de data e hora no nome do arquivo, evitando problemas. "
                       "Procure compactar arquivos para o envio ser mais rápido e o tamanho do "
                       "arquivo ser menor."),
        kAtencao, false);
    QString escolhido;
    {
        QFileDialog dlgSelArq(this);
        dlgSelArq.setFileMode(QFileDialog::ExistingFile);
        if (dlgSelArq.exec() != QDialog::Accepted || dlgSelArq.selectedFiles().isEmpty()) {
            return;
        }
        escolhido = dlgSelArq.selectedFiles().constFirst();
    }
    const QFileInfo arquivo(escolhido);
    const QString nome = arquivo.fileName();
    const QString local = arquivo.absoluteFilePath();
    {
        const CursorDoFluxo cursor(*this);
        const auto fechar = qScopeGuard([this] { m_monitor.idftpAtu.disconnect(); });
        cursorOcupado();
        // A large file takes minutes: the window keeps painting meanwhile.
        emSegundoPlano().executar([this, &local, &nome] {
            m_monitor.conectarFTP(kPastaDesenvolvedores, false);
            m_monitor.idftpAtu.store(local, nome);
        });
    }
    m_utils.exibeMsg(QStringLiteral("Arquivo \"") + nome +
                         QStringLiteral("\" enviado com sucesso!"),
                     kConcluido, false);
}
