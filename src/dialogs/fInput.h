#pragma once

#include "dialogs/Janelas.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TTecladoNumerico;

namespace ui {
class Presenter;
}

// A one-line input with a decimal comma on its keypad. Enter in the field confirms, Esc in the
// field cancels, and so does the close box. In touch mode it grows and shows the keypad.
class TfrmInput : public ui::FormularioModal {
    Q_OBJECT
public:
    // `avisos` shows the form's one message (a second comma).
    TfrmInput(ui::Presenter& avisos, bool touch, QWidget* parent = nullptr);

    QLabel* lblInput;
    QLineEdit* edtInput;
    QPushButton* btnOk;
    QPushButton* btnCancela;
    TTecladoNumerico* pnlTeclado;

    void btnOkClick();
    void btnCancelaClick();
    void btnVirgulaClick();

protected:
    void showEvent(QShowEvent* evento) override; // FormShow
    void resizeEvent(QResizeEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override; // edtInputKeyPress

private:
    ui::Presenter& m_avisos;
    bool m_touch;
};

// The form while inputPassword shows it; null otherwise.
extern TfrmInput* frmInput;
