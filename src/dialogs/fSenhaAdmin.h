#pragma once

#include "dialogs/Janelas.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TTecladoNumerico;

// The restricted-access password prompt. `Tag` picks its texts when it is shown: 1 the
// administrator's password, 2 the developers' password, anything else the general texts. In
// touch mode it grows and shows the keypad; otherwise only the field and the two buttons.
class TfrmSenhaAdmin : public ui::FormularioModal {
    Q_OBJECT
public:
    explicit TfrmSenhaAdmin(bool touch, QWidget* parent = nullptr);

    int Tag = 0;

    QLabel* lblInfo;
    QLineEdit* edtSenha;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    TTecladoNumerico* pnlTeclado;

    void btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* evento) override; // FormShow
    void resizeEvent(QResizeEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override; // edtSenhaKeyPress

private:
    bool m_touch;
};

// The form while senhaDesenvolvedores shows it; null otherwise.
extern TfrmSenhaAdmin* frmSenhaAdmin;
