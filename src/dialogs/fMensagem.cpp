/*
 * Lays out and runs a modal message box whose height follows its text. The text and the choice of
 * visible buttons must be set before the form is shown, because showEvent measures the label,
 * resizes the form, picks the button that gets the focus and centres the result. alinhar places
 * the children from the current sizes and runs at construction, on show and after a resize. The
 * buttons and Esc end the form through done, with mrOk or mrCancel.
 */
#include "dialogs/fMensagem.h"

#include "dialogs/Fontes.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TfrmMensagem* frmMensagem = nullptr;

namespace {

constexpr int kAlturaTopo = 5;
constexpr int kAlturaRotuloProjeto = 18;
// The buttons keep their distance from the bottom edge when the form grows with the text.
constexpr int kAlturaBotao = 41;
constexpr int kMargemInferiorBotao = 9;

} // namespace

TfrmMensagem::TfrmMensagem(QWidget* parent) : ui::FormularioModal(parent) {
    setObjectName(QStringLiteral("frmMensagem"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Mensagem"));
    setFont(ui::tahoma(11));
    setFixedSize(630, 89);

    pnlTop = new QFrame(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));

    lblMensagem = new QLabel(QStringLiteral("lblMensagem"), this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblMensagem->setWordWrap(true);
    // Plain text keeps an angle bracket or an ampersand in a message visible instead of letting it
    // be read as markup.
    lblMensagem->setTextFormat(Qt::PlainText);
    lblMensagem->setFont(ui::tahoma(15));

    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));

    const QFont fonteBotao = ui::tahoma(16, true);
    const auto botao = [this, &fonteBotao](const char* nome, const QString& texto, int esquerda,
                                           QStyle::StandardPixmap icone) {
        QPushButton* b = ui::criarBotao(pnlBottom, nome, texto, QRect(esquerda, 16, 105, 41));
        b->setFont(fonteBotao);
        b->setIcon(style()->standardIcon(icone));
        return b;
    };
    btnSimMsgDlg = botao("btnSimMsgDlg", QStringLiteral("Sim"), 119, QStyle::SP_DialogYesButton);
    btnOKMsgm = botao("btnOKMsgm", QStringLiteral("OK"), 262, QStyle::SP_DialogOkButton);
    btnNaoMsgDlg = botao("btnNaoMsgDlg", QStringLiteral("Não"), 406, QStyle::SP_DialogNoButton);

    connect(btnSimMsgDlg, &QPushButton::clicked, this, &TfrmMensagem::btnSimMsgDlgClick);
    connect(btnOKMsgm, &QPushButton::clicked, this, &TfrmMensagem::btnSimMsgDlgClick);
    connect(btnNaoMsgDlg, &QPushButton::clicked, this, &TfrmMensagem::btnNaoMsgDlgClick);

    // With this height alinhar gives the lower panel 89 - 5 - 18 = 66 pixels and puts the buttons
    // at 66 - 9 - 41 = 16, the same top they were created with.
    lblMensagem->setFixedHeight(kAlturaRotuloProjeto);
    alinhar();
}

void TfrmMensagem::btnSimMsgDlgClick() {
    done(ui::mrOk);
}

void TfrmMensagem::btnNaoMsgDlgClick() {
    done(ui::mrCancel);
}

void TfrmMensagem::showEvent(QShowEvent* evento) {
    ui::FormularioModal::showEvent(evento);
    // The label wraps the text at the form's width; the form takes the label's height plus room
    // for the buttons, so a long text makes it taller.
    lblMensagem->setFixedHeight(lblMensagem->heightForWidth(width()));
    // The form's height has to be settled before alinhar runs, since the lower panel takes
    // whatever is left under the text.
    ui::definirAlturaExterna(this, lblMensagem->height() + 100);
    alinhar();
    // isVisibleTo tells whether the button itself was hidden, whatever the state of the windows
    // above the form. If both buttons are visible the later setFocus wins, so "Sim" gets the
    // focus.
    if (btnOKMsgm->isVisibleTo(this)) {
        btnOKMsgm->setFocus();
    }
    if (btnSimMsgDlg->isVisibleTo(this)) {
        btnSimMsgDlg->setFocus();
    }
    ui::centralizarNaTela(this);
}

void TfrmMensagem::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_Escape) {
        btnNaoMsgDlg->click(); // also when the button is hidden: Esc always answers "Não"
        return;
    }
    ui::FormularioModal::keyPressEvent(evento);
}

void TfrmMensagem::resizeEvent(QResizeEvent* evento) {
    ui::FormularioModal::resizeEvent(evento);
    alinhar();
}

void TfrmMensagem::alinhar() {
    const int largura = width();
    pnlTop->setGeometry(0, 0, largura, kAlturaTopo);
    lblMensagem->move(0, kAlturaTopo);
    lblMensagem->setFixedWidth(largura);
    const int topoInferior = kAlturaTopo + lblMensagem->height();
    // The qMax avoids a negative height while the label has already grown and the form has not.
    pnlBottom->setGeometry(0, topoInferior, largura, qMax(0, height() - topoInferior));
    for (QPushButton* b : {btnSimMsgDlg, btnOKMsgm, btnNaoMsgDlg}) {
        b->move(b->x(), pnlBottom->height() - kMargemInferiorBotao - kAlturaBotao);
    }
}
