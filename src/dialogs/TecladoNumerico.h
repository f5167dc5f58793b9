#pragma once

#include <QFrame>

class QLineEdit;
class QToolButton;

// The on-screen numeric keypad of the password and input forms, for touch screens. Its keys never
// take the focus, so they type into the form's edit field as a finger expects:
//
//   7 8 9 <-
//   4 5 6 Esc
//   1 2 3 Esc
//   0 0 ,  Esc     (0 spans three columns when there is no comma key)
class TTecladoNumerico : public QFrame {
    Q_OBJECT
public:
    static constexpr int kAltura = 223;

    // `esquerda` is where the first column starts. The comma key only exists with `comVirgula`;
    // its click is the form's business.
    TTecladoNumerico(QLineEdit* campo, int esquerda, bool comVirgula, QWidget* pai);

    QToolButton* btn[10];
    QToolButton* btnBackSpace;
    QToolButton* btnEsc;
    QToolButton* btnVirgula = nullptr;

    void digitoClick(int digito);
    void btnBackSpaceClick();
    void btnEscClick();

private:
    QLineEdit* m_campo;
};
