/*
 * Carries out requests for messages, input, progress and cursor changes with Qt widgets. Message,
 * password and input calls block in a modal loop and return the answer. The progress window lives
 * across calls instead: one request opens it, others move it and a last one closes it, and the
 * global pointer tells whether it is open. Those steps pump events themselves, so the window is
 * redrawn even when the caller does not return to the event loop.
 */
#include "dialogs/QtPresenter.h"

#include "dialogs/Animacao.h"
#include "dialogs/Fontes.h"
#include "dialogs/Janelas.h"
#include "dialogs/fInput.h"
#include "dialogs/fMensagem.h"
#include "dialogs/fProgress.h"
#include "dialogs/fSenhaAdmin.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <memory>

namespace ui {

namespace {

// The core writes line breaks as CR LF; a label wants LF alone.
QString textoDaTela(const QString& texto) {
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

// The global reference of a form holds the form exactly while it is shown, and is reset before
// the form goes, also when the modal loop ends by an exception.
template <typename Form> class FormularioDeUmaVez {
public:
    FormularioDeUmaVez(Form*& global, std::unique_ptr<Form> form)
        : m_global(global), m_form(std::move(form)) {
        m_global = m_form.get();
    }
    // A destructor's body runs before the members are destroyed, so the global is already null
    // when m_form deletes the form.
    ~FormularioDeUmaVez() { m_global = nullptr; }
    FormularioDeUmaVez(const FormularioDeUmaVez&) = delete;
    FormularioDeUmaVez& operator=(const FormularioDeUmaVez&) = delete;
    Form* operator->() const { return m_form.get(); }

private:
    Form*& m_global;
    std::unique_ptr<Form> m_form;
};

// The match is exact, letter case included; an unknown or empty name gives no clip and the
// animation stays blank.
TCommonAVI clipPeloNome(const QString& nome) {
    if (nome == QLatin1String("Copy")) {
        return aviCopyFiles;
    }
    if (nome == QLatin1String("Del")) {
        return aviDeleteFile;
    }
    if (nome == QLatin1String("Find")) {
        return aviFindFolder;
    }
    return aviNone;
}

void darFoco(QWidget* janela) {
    janela->activateWindow();
    janela->setFocus();
}

} // namespace

QtPresenter::QtPresenter(QWidget* janelaPrincipal) : m_janelaPrincipal(janelaPrincipal) {
    garantirTahoma();
}

QtPresenter::~QtPresenter() {
    // Widgets and override cursors need the application object, so nothing is touched once it has
    // gone.
    if (QCoreApplication::instance() != nullptr) {
        fecharProgresso();
    }
}

bool QtPresenter::exibeMsg(const QString& msg, const QString& titulo, bool pergunta, bool touch) {
    return touch ? formularioDeToque(msg, titulo, pergunta) : caixaDoSistema(msg, titulo, pergunta);
}

bool QtPresenter::caixaDoSistema(const QString& msg, const QString& titulo, bool pergunta) {
    // The QPointer turns null by itself when the main window is destroyed, and the active window
    // then takes over as owner.
    QWidget* dono = m_janelaPrincipal ? m_janelaPrincipal.data() : QApplication::activeWindow();
    // Only the end of a job, titled exactly so, is good news; every other message is a warning.
    const QMessageBox::Icon icone =
        pergunta ? QMessageBox::NoIcon
                 : (titulo == QStringLiteral("Concluído") ? QMessageBox::Information
                                                          : QMessageBox::Warning);
    QMessageBox caixa(icone, titulo, textoDaTela(msg),
                      pergunta ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, dono);
    // Without this, Qt could take a message containing tags for rich text and not show it as
    // written.
    caixa.setTextFormat(Qt::PlainText);
    if (pergunta) {
        caixa.button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
        caixa.button(QMessageBox::No)->setText(QStringLiteral("Não"));
    }
    caixa.exec();
    // A plain message answers true however it was closed; a question answers false only when No is
    // the clicked button.
    return !pergunta || caixa.clickedButton() != caixa.button(QMessageBox::No);
}

bool QtPresenter::formularioDeToque(const QString& msg, const QString& titulo, bool pergunta) {
    FormularioDeUmaVez<TfrmMensagem> form(frmMensagem, std::make_unique<TfrmMensagem>());
    form->setWindowTitle(titulo);
    form->lblMensagem->setText(textoDaTela(msg));
    form->btnOKMsgm->setVisible(!pergunta);
    form->btnSimMsgDlg->setVisible(pergunta);
    form->btnNaoMsgDlg->setVisible(pergunta);
    const int resultado = form->exec();
    // Stricter than the system box: a question counts as yes only with mrOk, so any other way of
    // ending the form is a no.
    return !pergunta || resultado == mrOk;
}

std::optional<QString> QtPresenter::pedirSenhaDesenvolvedor(bool touch) {
    FormularioDeUmaVez<TfrmSenhaAdmin> form(frmSenhaAdmin, std::make_unique<TfrmSenhaAdmin>(touch));
    form->Tag = 2;
    // Cancelling gives nullopt, which the caller can tell from a confirmed empty password.
    if (form->exec() != mrOk) {
        return std::nullopt;
    }
    return form->edtSenha->text();
}

QString QtPresenter::inputPassword(const QString& titulo, const QString& mensagem, bool ocultar,
                                   bool touch) {
    FormularioDeUmaVez<TfrmInput> form(frmInput, std::make_unique<TfrmInput>(*this, touch));
    form->setWindowTitle(titulo);
    form->lblInput->setText(mensagem);
    form->lblInput->adjustSize();
    if (ocultar) {
        form->edtInput->setEchoMode(QLineEdit::Password);
        // Character code 42 is the asterisk, used in place of the style's own mask character.
        form->edtInput->setStyleSheet(
            QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    }
    // Cancelling and confirming an empty field both return the empty text, unlike
    // pedirSenhaDesenvolvedor.
    return form->exec() == mrOk ? form->edtInput->text() : QString();
}

void QtPresenter::progressbar(TProgressBar acao, const QString& titulo, const QString& anima,
                              int posicao, int minimo, int maximo, int formato) {
    switch (acao) {
    case pbInicia: {
        // A second start replaces the open window; otherwise the pointer would be overwritten and
        // the old window could no longer be closed here. The cursor is set afterwards because
        // closing resets it.
        fecharProgresso();
        setCursor(Cursor::NaoSoltar);
        frmProgress = new TfrmProgress();
        TfrmProgress* f = frmProgress;
        f->Animate->setCommonAVI(clipPeloNome(anima));
        // Format 0 plays the clip above the bar. Format 1 hides the clip, moves the bar up to 26
        // and shortens the window to 51. Any other value leaves the form's layout as it was built
        // and does not start the clip.
        if (formato == 0) {
            f->Animate->setActive(true);
            f->pgbProgress->move(f->pgbProgress->x(), 90);
            definirAlturaExterna(f, 115);
        } else if (formato == 1) {
            f->Animate->hide();
            f->pgbProgress->move(f->pgbProgress->x(), 26);
            definirAlturaExterna(f, 51);
        }
        f->lblStatus->clear();
        f->lblStatus->setText(titulo);
        f->definirPosicao(posicao);
        f->definirMinimo(minimo);
        f->definirMaximo(maximo);
        // Centred only after the height is final, since the position is computed from the size.
        centralizarNaTela(f);
        f->show();
        processarEventos();
        darFoco(f);
        processarEventos();
        break;
    }
    case pbPos:
    case pbProgrs: {
        TfrmProgress* f = frmProgress;
        // A step before the start or after the end is ignored.
        if (f == nullptr) {
            return;
        }
        // An empty title keeps the text already shown.
        if (!titulo.isEmpty()) {
            f->lblStatus->setText(titulo);
        }
        // pbPos is relative and pbProgrs absolute: with the bar at 40 and posicao 5, the first
        // asks for 45 and the second for 5. Only pbProgrs can change the maximum, and only to a
        // value above 0.
        if (acao == pbPos) {
            f->definirPosicao(f->pgbProgress->value() + posicao);
        } else {
            f->definirPosicao(posicao);
            if (maximo > 0) {
                f->definirMaximo(maximo);
            }
        }
        darFoco(f);
        processarEventos();
        break;
    }
    case pbFim:
        if (frmProgress != nullptr) {
            fecharProgresso();
            processarEventos();
        }
        break;
    }
}

void QtPresenter::fecharProgresso() {
    if (frmProgress == nullptr) {
        return;
    }
    setCursor(Cursor::Padrao);
    // Deletes the window at the end of the function, after the global pointer has been cleared.
    std::unique_ptr<TfrmProgress> janela(frmProgress);
    janela->close();
    frmProgress = nullptr;
}

void QtPresenter::setCursor(Cursor cursor) {
    if (cursor == Cursor::Padrao) {
        // Qt keeps override cursors on a stack, so it is emptied completely, including entries
        // pushed elsewhere in the program.
        while (QGuiApplication::overrideCursor() != nullptr) {
            QGuiApplication::restoreOverrideCursor();
        }
        return;
    }
    const QCursor forma(cursor == Cursor::Ocupado ? Qt::WaitCursor : Qt::ForbiddenCursor);
    // Replacing the top entry instead of pushing another keeps the stack from growing with each
    // change.
    if (QGuiApplication::overrideCursor() != nullptr) {
        QGuiApplication::changeOverrideCursor(forma);
    } else {
        QGuiApplication::setOverrideCursor(forma);
    }
}

void QtPresenter::processarEventos() {
    QCoreApplication::processEvents();
}

void QtPresenter::repintar() {
    // User input stays queued, so a repaint cannot start a click handler in the middle of the
    // caller's work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace ui
