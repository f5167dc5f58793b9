/*
 * Asks for a password in a modal form and reports only whether it was confirmed or cancelled. The
 * form does not judge what was typed: OK ends it with mrOk even for an empty field, and the text
 * stays in edtSenha for the code that opened it. The constructor builds the controls once, and
 * showEvent then adapts texts, sizes and keypad to Tag and to touch mode. Enter in the field goes
 * through the OK button, so both ways of confirming share one path.
 */
#include "dialogs/fSenhaAdmin.h"

#include "dialogs/Fontes.h"
#include "dialogs/TecladoNumerico.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmSenhaAdmin* frmSenhaAdmin = nullptr;

namespace {

// Changes a copy of the control's own font, so family and weight stay as they are.
void tamanhoDaFonte(QWidget* controle, int pontos) {
    QFont fonte = controle->font();
    fonte.setPointSize(pontos);
    controle->setFont(fonte);
}

} // namespace

TfrmSenhaAdmin::TfrmSenhaAdmin(bool touch, QWidget* parent)
    : ui::FormularioModal(parent), m_touch(touch) {
    setObjectName(QStringLiteral("frmSenhaAdmin"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Acesso Restrito"));
    setFont(ui::tahoma(11));
    setFixedSize(343, 319);

    lblInfo = new QLabel(QStringLiteral("Digite a Senha do Administrador: "), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->move(17, 14);
    lblInfo->adjustSize();

    edtSenha = new QLineEdit(this);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setGeometry(17, 30, 241, 21);
    edtSenha->setMaxLength(255);
    edtSenha->setEchoMode(QLineEdit::Password);
    // 42 is the character code of the asterisk, which masks the typed text in place of the style's
    // own symbol.
    edtSenha->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    edtSenha->installEventFilter(this);

    btnOK = ui::criarBotao(this, "btnOK", QStringLiteral("OK"), QRect(59, 62, 75, 25));
    btnCancel =
        ui::criarBotao(this, "btnCancel", QStringLiteral("Cancelar"), QRect(141, 62, 75, 25));
    connect(btnOK, &QPushButton::clicked, this, &TfrmSenhaAdmin::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSenhaAdmin::btnCancelClick);

    // The keypad is bound to edtSenha, so the field has to exist first.
    pnlTeclado = new TTecladoNumerico(edtSenha, 17, false, this);

    setTabOrder(edtSenha, btnOK);
    setTabOrder(btnOK, btnCancel);
    edtSenha->setFocus();
}

void TfrmSenhaAdmin::btnOKClick() {
    done(ui::mrOk);
}

void TfrmSenhaAdmin::btnCancelClick() {
    done(ui::mrCancel);
}

void TfrmSenhaAdmin::showEvent(QShowEvent* evento) {
    ui::FormularioModal::showEvent(evento);
    // Tag is read only here: it has to be set before the form is shown, and a later change has no
    // effect until the next show.
    if (Tag == 1) {
        setWindowTitle(QStringLiteral("Senha do Administrador"));
    } else if (Tag == 2) {
        setWindowTitle(QStringLiteral("Senha do Desenvolvimento"));
        lblInfo->setText(QStringLiteral("Digite a Senha Desenvolvedor:"));
    }
    if (m_touch) {
        ui::definirTamanhoExterno(this, 347, 396);
        lblInfo->move(17, 8);
        tamanhoDaFonte(lblInfo, 12);
        tamanhoDaFonte(edtSenha, 16);
        // The larger font may need more than the designed 21 pixels, so the field takes its size
        // hint when that is higher.
        edtSenha->setGeometry(17, 30, 309, qMax(21, edtSenha->sizeHint().height()));
        for (QPushButton* b : {btnOK, btnCancel}) {
            tamanhoDaFonte(b, 14);
        }
        btnOK->setGeometry(17, 75, 90, 62);
        btnCancel->setGeometry(237, 75, 90, 62);
        pnlTeclado->show();
    } else {
        ui::definirTamanhoExterno(this, 282, 135);
        pnlTeclado->hide();
    }
    // Runs after the text and the font are final, as either can change the width the label needs.
    lblInfo->adjustSize();
    ui::centralizarNaTela(this);
}

void TfrmSenhaAdmin::resizeEvent(QResizeEvent* evento) {
    ui::FormularioModal::resizeEvent(evento);
    // Docks the keypad to the bottom edge at full width, whatever size showEvent gave the form.
    pnlTeclado->setGeometry(0, height() - TTecladoNumerico::kAltura, width(),
                            TTecladoNumerico::kAltura);
}

bool TfrmSenhaAdmin::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == edtSenha && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            btnOK->click();
        }
        // Esc is no key of this form: it neither cancels nor closes.
    }
    return ui::FormularioModal::eventFilter(objeto, evento);
}
