/*
 * Asks for one line of text, with a numeric keypad below it for touch use. The constructor builds
 * all controls; the show event then picks the touch or the compact layout, and the resize event
 * keeps the keypad at the bottom edge. Enter and Esc in the edit field become clicks on the two
 * buttons, so keyboard and mouse end the form through the same handlers. The caller reads the text
 * from the field after the modal loop.
 */
#include "dialogs/fInput.h"

#include "dialogs/Fontes.h"
#include "dialogs/TecladoNumerico.h"
#include "util/Presenter.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

TfrmInput* frmInput = nullptr;

namespace {

// Changes a copy of the control's current font, so the family and weight stay.
void tamanhoDaFonte(QWidget* controle, int pontos) {
    QFont fonte = controle->font();
    fonte.setPointSize(pontos);
    controle->setFont(fonte);
}

} // namespace

TfrmInput::TfrmInput(ui::Presenter& avisos, bool touch, QWidget* parent)
    : ui::FormularioModal(parent), m_avisos(avisos), m_touch(touch) {
    setObjectName(QStringLiteral("frmInput"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(ui::tahoma(11));
    // Qt holds back the resize event of a hidden window until it is shown, so resizeEvent does not
    // run before the keypad exists.
    setFixedSize(358, 307);

    lblInput = new QLabel(QStringLiteral("lblInput"), this);
    lblInput->setObjectName(QStringLiteral("lblInput"));
    lblInput->setTextFormat(Qt::PlainText);
    lblInput->move(6, 9);
    lblInput->adjustSize();

    edtInput = new QLineEdit(this);
    edtInput->setObjectName(QStringLiteral("edtInput"));
    edtInput->setGeometry(6, 24, 347, 21);
    edtInput->installEventFilter(this);

    btnOk = ui::criarBotao(this, "btnOk", QStringLiteral("OK"), QRect(221, 53, 60, 24));
    btnCancela =
        ui::criarBotao(this, "btnCancela", QStringLiteral("Cancelar"), QRect(293, 53, 60, 24));
    connect(btnOk, &QPushButton::clicked, this, &TfrmInput::btnOkClick);
    connect(btnCancela, &QPushButton::clicked, this, &TfrmInput::btnCancelaClick);

    // Created without touch as well, because resizeEvent and showEvent use it in both layouts.
    pnlTeclado = new TTecladoNumerico(edtInput, 21, true, this);
    connect(pnlTeclado->btnVirgula, &QToolButton::clicked, this, &TfrmInput::btnVirgulaClick);

    setTabOrder(edtInput, btnOk);
    setTabOrder(btnOk, btnCancela);
    edtInput->setFocus();
}

void TfrmInput::btnOkClick() {
    done(ui::mrOk);
}

void TfrmInput::btnCancelaClick() {
    done(ui::mrCancel);
}

void TfrmInput::btnVirgulaClick() {
    // A second comma empties the whole field before the warning: with 12,5 entered, another press
    // leaves nothing.
    if (!edtInput->text().contains(QLatin1Char(','))) {
        edtInput->setText(edtInput->text() + QLatin1Char(','));
        return;
    }
    edtInput->clear();
    m_avisos.exibeMsg(QStringLiteral("Não é possível inserir 2 vírgulas."),
                      QStringLiteral("Atenção"), false, m_touch);
}

void TfrmInput::showEvent(QShowEvent* evento) {
    ui::FormularioModal::showEvent(evento);
    if (m_touch) {
        ui::definirAlturaExterna(this, 380);
        // Moved up from 9 to 4 to make room for the larger font, as the field below stays at 24.
        lblInput->move(lblInput->x(), 4);
        tamanhoDaFonte(lblInput, 12);
        tamanhoDaFonte(edtInput, 16);
        edtInput->setGeometry(edtInput->x(), 24, edtInput->width(), 33);
        btnOk->setGeometry(6, 63, 75, 62);
        btnCancela->setGeometry(278, 63, 75, 62);
        pnlTeclado->show();
    } else {
        pnlTeclado->hide();
        ui::definirAlturaExterna(this, 115);
    }
    // Measured after the branches, because the touch layout changes the label's font; the centring
    // comes last since it needs the final height.
    lblInput->adjustSize();
    ui::centralizarNaTela(this);
}

void TfrmInput::resizeEvent(QResizeEvent* evento) {
    ui::FormularioModal::resizeEvent(evento);
    // With a client height of 350, for example, the keypad starts at 350 - 223 = 127, just below
    // the touch buttons, which end at 63 + 62 = 125.
    pnlTeclado->setGeometry(0, height() - TTecladoNumerico::kAltura, width(),
                            TTecladoNumerico::kAltura);
}

bool TfrmInput::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == edtInput && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            btnOk->click();
        } else if (tecla == Qt::Key_Escape) {
            btnCancela->click();
        }
    }
    // The key is not swallowed: it goes on to the field and, if ignored there, to keyPressEvent,
    // which clicks nothing while the field has the focus.
    return ui::FormularioModal::eventFilter(objeto, evento);
}
