#pragma once

#include "dialogs/Janelas.h"

class QFrame;
class QLabel;
class QPushButton;

// The message form for touch screens: a wrapped text above large "Sim", "OK" and "Não" buttons.
// A message shows "OK" alone; a question shows "Sim" and "Não". "Sim" and "OK" end it with mrOk,
// "Não" and Esc with mrCancel.
class TfrmMensagem : public ui::FormularioModal {
    Q_OBJECT
public:
    explicit TfrmMensagem(QWidget* parent = nullptr);

    QFrame* pnlTop;
    QLabel* lblMensagem;
    QFrame* pnlBottom;
    QPushButton* btnSimMsgDlg;
    QPushButton* btnOKMsgm;
    QPushButton* btnNaoMsgDlg;

    void btnSimMsgDlgClick();
    void btnNaoMsgDlgClick();

protected:
    void showEvent(QShowEvent* evento) override;    // FormShow
    void keyPressEvent(QKeyEvent* evento) override; // FormKeyDown
    void resizeEvent(QResizeEvent* evento) override;

private:
    void alinhar();
};

// The form while exibeMsg shows it; null otherwise.
extern TfrmMensagem* frmMensagem;
