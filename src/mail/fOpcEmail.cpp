#include "mail/fOpcEmail.h"

#include "db/uDM.h"
#include "platform/Error.h"
#include "util/uUtils.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>

namespace {

const QString kAtencao = QStringLiteral("Atenção");
constexpr int kLargura = 380;
constexpr int kAlturaCompleta = 170;
constexpr int kAlturaUmEndereco = 115; // only the first address line and the buttons
constexpr int kAlturaBotoes = 45;

// What the application shows for an error no one caught: its text in a message box. Errors do
// not travel through Qt's event loop, so the dialog's handlers stop them here.
template <typename Passo> void comErroExibido(const TdmUtils& utils, Passo&& passo) {
    try {
        passo();
    } catch (const std::exception& e) {
        const QString titulo = QCoreApplication::applicationName();
        utils.exibeMsg(platform::mensagemDe(e),
                       titulo.isEmpty() ? QStringLiteral("TolvMonitor") : titulo, false);
    }
}

QFont negrito(QFont fonte) {
    fonte.setBold(true);
    return fonte;
}

} // namespace

TfrmOpcEmail::TfrmOpcEmail(TDM& dm, TdmUtils& utils, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_dm(dm),
      m_utils(utils) {
    setWindowTitle(QStringLiteral("E-mail"));
    setFixedSize(kLargura, kAlturaCompleta);

    pnlEmails = new QFrame(this);
    lblInfo = new QLabel(QStringLiteral("Informe o Email:"), pnlEmails);
    lblInfo->setFont(negrito(lblInfo->font()));
    lblInfo->setGeometry(8, 8, kLargura - 16, 18);
    edtEmail = new QLineEdit(pnlEmails);
    edtEmail->setToolTip(QStringLiteral("Digite o Email do Destinatário"));
    edtEmail->setGeometry(8, 28, kLargura - 16, 24);
    lblEmailCC = new QLabel(QStringLiteral("Email Cópia:"), pnlEmails);
    lblEmailCC->setFont(negrito(lblEmailCC->font()));
    lblEmailCC->setGeometry(8, 72, kLargura - 16, 18);
    edtEmailCC = new QLineEdit(pnlEmails);
    edtEmailCC->setGeometry(8, 92, kLargura - 16, 24);

    pnlBotoes = new QFrame(this);
    btnOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"),
                            pnlBotoes);
    btnOK->setGeometry(kLargura - 2 * 110 - 8, 8, 100, 30);
    btnCancelar = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                  QStringLiteral("Cancelar"), pnlBotoes);
    btnCancelar->setToolTip(QStringLiteral("Cancelar Localiza Produtos"));
    btnCancelar->setGeometry(kLargura - 110, 8, 100, 30);
    // Enter in an edit moves on to the next control; it never presses a button by default.
    btnOK->setAutoDefault(false);
    btnCancelar->setAutoDefault(false);
    setTabOrder(edtEmail, edtEmailCC);
    setTabOrder(edtEmailCC, btnOK);
    setTabOrder(btnOK, btnCancelar);

    for (QLineEdit* edit : {edtEmail, edtEmailCC}) {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, [this, edit] {
            if (m_recusado == edit) {
                m_recusado = nullptr;
            }
        });
    }
    connect(btnOK, &QPushButton::clicked, this, &TfrmOpcEmail::btnOKClick);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmOpcEmail::perguntar(TDM& dm, TdmUtils& utils, int tag, qint32 codigo) {
    TfrmOpcEmail dialogo(dm, utils, QApplication::activeWindow());
    dialogo.tag = tag;
    dialogo.gIntAux = codigo;
    dialogo.exec();
    return dialogo.edtEmail->text();
}

void TfrmOpcEmail::resizeEvent(QResizeEvent* evento) {
    QDialog::resizeEvent(evento);
    pnlEmails->setGeometry(0, 0, width(), height() - kAlturaBotoes);
    pnlBotoes->setGeometry(0, height() - kAlturaBotoes, width(), kAlturaBotoes);
}

void TfrmOpcEmail::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    edtEmail->clear();
    m_recusado = nullptr;
    if (tag != 0) {
        setFixedSize(kLargura, kAlturaUmEndereco);
        lblEmailCC->hide();
        edtEmailCC->hide();
        if (tag == 1) {
            lblInfo->setText(QStringLiteral("Informe o E-mail do Cliente:"));
        } else if (tag == 2) {
            comErroExibido(m_utils, [this] { edtEmail->setText(m_dm.emailFornecedor(gIntAux)); });
            lblInfo->setText(QStringLiteral("Informe o E-mail do Fornecedor:"));
        }
    } else {
        comErroExibido(m_utils, [this] {
            const QString doUsuario = m_dm.tabSenhaString(QStringLiteral("EMAIL"));
            if (!doUsuario.isEmpty()) {
                edtEmailCC->setText(doUsuario);
            }
        });
    }
    edtEmail->setFocus();
}

bool TfrmOpcEmail::conferirAoSair(QLineEdit* edit) {
    if (edit->text().isEmpty() || TdmUtils::validaEMail(edit->text())) {
        return true;
    }
    m_recusado = edit;
    // The message box takes the focus and gives it back, and the edit takes it again: those
    // focus changes are ours, not the user's leaving an edit, and must not check again.
    const QScopedValueRollback recusando(m_recusando, true);
    m_utils.exibeMsg(QStringLiteral("E-mail inválido."), kAtencao, false);
    edit->setFocus();
    return false;
}

bool TfrmOpcEmail::eventFilter(QObject* objeto, QEvent* evento) {
    auto* edit = qobject_cast<QLineEdit*>(objeto);
    if (edit == nullptr || !isVisible()) {
        return QDialog::eventFilter(objeto, evento);
    }
    if (evento->type() == QEvent::FocusOut && !m_recusando) {
        conferirAoSair(edit);
    } else if (evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        if (tecla == Qt::Key_Escape) {
            btnCancelar->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmOpcEmail::btnOKClick() {
    const QString texto = edtEmail->text();
    if (texto.isEmpty()) {
        m_utils.exibeMsg(QStringLiteral("Digite o e-mail do destinatário."), kAtencao, false);
        edtEmail->setFocus();
        return;
    }
    // A text refused on leaving its edit never closes the dialog: on Windows the refusal takes
    // the click away; here the click still arrives, after the refusal its own press caused, and
    // is dropped.
    for (QLineEdit* edit : {edtEmail, edtEmailCC}) {
        if (!edit->text().isEmpty() && !TdmUtils::validaEMail(edit->text())) {
            if (m_recusado != edit) {
                conferirAoSair(edit);
            } else {
                edit->setFocus();
            }
            m_recusado = nullptr;
            return;
        }
    }
    bool gravado = true;
    if (tag > 0 && !texto.trimmed().isEmpty()) {
        gravado = false;
        comErroExibido(m_utils, [this, &texto, &gravado] {
            if (tag == 1 && gIntAux > 1) {
                m_dm.gravarEmailCliente(gIntAux, texto);
            } else if (tag == 2 && gIntAux > 0) {
                m_dm.gravarEmailFornecedor(gIntAux, texto);
            }
            gravado = true;
        });
    }
    // A failed store leaves the dialog open, as the error ended the click.
    if (gravado) {
        accept();
    }
}
