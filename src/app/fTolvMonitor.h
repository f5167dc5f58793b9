#pragma once

#include "platform/Result.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;
class TdmMonitor;
class TdmUtils;

namespace app {
class Launcher;
}
namespace ui {
class TrabalhoEmSegundoPlano;
}

// The program's single main window: the companion service's buttons, the task and settings
// buttons, the upload check boxes, the last-operations panel and the status display.
// The service flows run on the user-interface thread and stay responsive only through
// exibirStatus, which lets pending events through at each step; the task batch runs on a
// thread of its own while the window keeps painting and takes no input.
// Its source is split by what it does: fTolvMonitor.cpp (construction and display),
// fTolvMonitor_servico.cpp (the service flows), fTolvMonitor_tarefas.cpp (the task batch and
// the developers' upload).
class TfrmTolvMonitor : public QWidget {
    Q_OBJECT

public:
    TfrmTolvMonitor(TdmMonitor& monitor, TdmUtils& utils, QWidget* parent = nullptr);
    ~TfrmTolvMonitor() override;

    // --- seams ---
    // Who opens files and starts programs; nullptr restores the desktop's.
    void setLauncher(app::Launcher* launcher);
    // The companion program, beside this one unless set otherwise.
    QString caminhoTolvarenaSVC() const;
    void setCaminhoTolvarenaSVC(const QString& caminho);

    // --- operations shared by the flows ---
    void FormShow();
    void exibirStatus(int APosicao, const QString& ATexto);
    void carregarUltimasOperacoes();
    void atualizarBotoes();
    QString textoStatus() const;

    // --- handlers ---
    void chkBDClick();
    void chkEUClick();
    void chkVGClick();
    void chkLSClick();
    void btnInstalarClick();
    void btnDesinstalarClick();
    void btnAtivarClick();
    void btnPararClick();
    // Opens the settings dialog; after a save the companion service is uninstalled and
    // installed again, so that it starts with the new settings.
    void btnConfiguracoesClick();
    // The task batch, with the boxes read at each step; returns when it has ended.
    void btnProcessarClick();
    // Sends one file chosen by a developer to the maker's FTP server, behind the developers'
    // password; a failure reaches the caller with the connection closed.
    void btnEnviaFTPClick();
    void btnChamarServiceClick();
    void btnAbriLogClick();

    // Runs a handler the way the application's default error display would: an error that
    // leaves it is shown in a message and goes no further.
    void executarProtegido(const std::function<void()>& acao);

    // --- controls ---
    QGroupBox* grbServico;
    QPushButton* btnInstalar;
    QPushButton* btnDesinstalar;
    QPushButton* btnProcessar;
    QPushButton* btnEnviaFTP;
    QToolButton* btnConfiguracoes;
    QPushButton* btnAtivar;
    QPushButton* btnParar;
    QPushButton* btnChamarService;
    QPushButton* btnAbriLog;

    QGroupBox* grbProcessar;
    QCheckBox* chkBD;
    QCheckBox* chkEU;
    QCheckBox* chkVG;
    QCheckBox* chkLS;

    QGroupBox* grbOperacoes;
    QLabel* lblBackupRealizado;
    QLabel* lblDataBackupRealizado;
    QLabel* lblBackupEnviado;
    QLabel* lblDataBackupEnviado;
    QLabel* lblInstalacao;
    QLabel* lblDataInstalacao;
    QLabel* lblAtivacao;
    QLabel* lblDataAtivacao;
    QLabel* lblUltAtu;
    QLabel* lblDataUltAtu;
    QLabel* lblDesinstalacao;
    QLabel* lblDataDesinstalacao;
    QLabel* lblParada;
    QLabel* lblDataParada;
    QLabel* lblEstatistica;
    QLabel* lblDataEstatistica;
    QLabel* lblEnvioTotal;
    QLabel* lblDataEnvioTotal;

    QProgressBar* pgbStatus;
    QStatusBar* stbStatus;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class CursorDoFluxo;
    class AcompanhamentoNaJanela;

    void criarControles();
    // A service flow started by a click. While one runs, clicks on the service buttons are
    // ignored: exibirStatus lets events through, and a second Instalar started from inside the
    // first would run the companion twice.
    void executarFluxo(const std::function<void()>& fluxo);
    void ligarCaixa(QCheckBox* caixa, void (TfrmTolvMonitor::*handler)());
    void gravarCaixa(const QCheckBox* caixa, const QString& chave);
    // The screen cursor, through the presenter like every module's: one cursor for the whole
    // program, set rather than stacked.
    void cursorOcupado();
    void cursorPadrao();
    void processarEventos();
    // The display of exibirStatus without its pause.
    void mostrarStatus(int APosicao, const QString& ATexto);
    // Work on a thread of its own for this window, the monitor's database connections going
    // with it (see ui::TrabalhoEmSegundoPlano for what it guarantees).
    ui::TrabalhoEmSegundoPlano emSegundoPlano();
    // Repeats a 1 s pause until `pronto` holds, for at most servico::kLimiteEsperaMs; when
    // that runs out, tempoEsgotado with `motivo` (its %1: the seconds waited).
    void esperarAte(const std::function<bool()>& pronto, const QString& textoNaTela,
                    const QString& motivo);
    // Whether a task batch (the service's) holds the batch lock now.
    bool processamentoEmAndamento() const;
    // Shows "Já existe um processamento..." and returns true when a batch runs: the service
    // flows that would stop the service in the middle of it refuse.
    bool recusarDuranteProcessamento();
    // Waits, the window painting and the status bar saying so, until the running batch has
    // ended; false when it outlasted the dump's own bound of no progress.
    bool aguardarFimDoProcessamento();
    // A wait for the service ended without the service getting there: says so in the status bar
    // and raises an error whose message is `motivo`, for the flow's error path and its log line.
    [[noreturn]] void tempoEsgotado(const QString& textoNaTela, const QString& motivo);
    // The companion could not be started (not found, or in a place others may change): the
    // status bar says so and the flow's error path logs why, instead of waiting for nothing.
    void exigirInicio(const platform::Status& inicio);
    void logMonitor(const QString& acao, const QString& descricao, const QString& resultado,
                    const QString& excecao);

    TdmMonitor& m_monitor;
    TdmUtils& m_utils;
    std::unique_ptr<app::Launcher> m_launcherPadrao;
    app::Launcher* m_launcher;
    QString m_caminhoTolvarenaSVC;
    QLabel* m_painelStatus = nullptr;
    bool m_cursorOcupado = false;
    bool m_fluxoEmAndamento = false;
};

extern TfrmTolvMonitor* frmTolvMonitor;
