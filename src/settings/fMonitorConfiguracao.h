#pragma once

#include "dialogs/Janelas.h"

#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class TdmMonitor;
class TdmUtils;

// The settings dialog: the two daily backup times, the backup folders, the alert mail account
// and the client's own FTP server, as kept in the monitor settings file. "Gravar" writes every
// key and ends the dialog with ui::mrOk, after which the main window reinstalls the companion
// service; "Sair" ends it with ui::mrCancel and writes nothing.
class TfrmMonitorConfiguracao : public ui::FormularioModal {
    Q_OBJECT

public:
    TfrmMonitorConfiguracao(TdmMonitor& monitor, TdmUtils& utils, QWidget* parent = nullptr);

    // The folder picker of the three folder buttons: the folder chosen starting from `inicial`,
    // or an empty text when the user cancels. The system's own picker unless replaced (tests
    // put the user's choice here).
    using SeletorDePasta = std::function<QString(QWidget* dono, const QString& inicial)>;
    SeletorDePasta fddPasta;

    // --- handlers ---
    void FormShow();
    void btnPastaLocalClick();
    void btnPastaExternaClick();
    void btnDataLocalClick();
    void btnGravarClick();
    void btnSairClick();

    // --- controls ---
    QLabel* lblManha;
    QTimeEdit* dteManha;
    QLabel* lblTarde;
    QTimeEdit* dteTarde;

    QGroupBox* grbBase;
    QLabel* lblPastaLocal;
    QLineEdit* edtPastaLocal;
    QPushButton* btnPastaLocal;
    QLabel* lblPastaExterna;
    QLineEdit* edtPastaExterna;
    QPushButton* btnPastaExterna;
    QLabel* Label2;
    QLineEdit* edtDataLocal;
    QPushButton* btnDataLocal;

    QLabel* lblIntervalo;
    QLabel* lblIntervalo2;
    QLineEdit* edtTimePop;

    QTabWidget* pgcConfiguracao;
    QWidget* tbsEmail;
    QLabel* lblNomeExib;
    QLineEdit* edtNomeExib;
    QLabel* lblUsuario;
    QLineEdit* edtUsuario;
    QLabel* lblEmail;
    QLineEdit* edtEmail;
    QLabel* lblSenha;
    QLineEdit* edtSenha;
    QLabel* lblHost;
    QLineEdit* edtHost;
    QLabel* lblProtocolo;
    QComboBox* cmbProtocolo;
    QLabel* lblPorta;
    QLineEdit* edtPorta;
    QCheckBox* chkAutenticacao;
    QLabel* lblDestinatario;
    QPlainTextEdit* memDestinatario;

    QWidget* tbsFTP;
    QLabel* lblDiretorioFTP;
    QLineEdit* edtDiretorioFTP;
    QLabel* lblUserNameFTP;
    QLineEdit* edtUserNameFTP;
    QLabel* lblHostFTP;
    QLineEdit* edtHostFTP;
    QLabel* lblSenhaFTP;
    QLineEdit* edtSenhaFTP;
    QLabel* lblPortaFTP;
    QLineEdit* edtPortaFTP;
    QCheckBox* chkPassivoFTP;
    QCheckBox* chkVisaoGeral;
    QCheckBox* chkSobrescreverBancoFTP;

    QFrame* pnlBotoes;
    QPushButton* btnGravar;
    QPushButton* btnSair;

public Q_SLOTS:
    // Every way of closing the window but "Gravar" is "Sair": nothing is written and the
    // service is left alone.
    void reject() override;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void criarControles();
    void escolherPasta(QLineEdit* edit);

    TdmMonitor& m_monitor;
    TdmUtils& m_utils;
};

// The dialog while it is shown, else nullptr.
extern TfrmMonitorConfiguracao* frmMonitorConfiguracao;
