/*
 * Drives the text input form and the developers' password form the way a user would, through their
 * real modal loops. Each test first registers an action with Usuario for the type of form it
 * expects, then calls TdmUtils, which returns once that action has ended the form. The action
 * copies what it sees into local variables, and the checks on them come after the call, when the
 * form is gone. Touch mode is shared state in m_utils: it decides whether the on-screen keypad can
 * be clicked, and init switches it off before each test.
 */
#include "dialogs/QtPresenter.h"
#include "dialogs/TecladoNumerico.h"
#include "dialogs/fInput.h"
#include "dialogs/fMensagem.h"
#include "dialogs/fSenhaAdmin.h"
#include "instalacao/SenhaDesenvolvedor.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "support/Usuario.h"
#include "util/uUtils.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Clicks a visible button of the form; without one, the form is closed so the test goes on.
void clicar(QDialog* form, const QString& nome) {
    // Buttons are found by object name, so the names in the data tables must match those set in
    // the forms. isVisible() is also false for a button inside a hidden panel, such as the keypad
    // outside touch mode.
    auto* botao = form->findChild<QAbstractButton*>(nome);
    if (botao == nullptr || !botao->isVisible()) {
        // qFail records the failure but does not leave the function. The return is needed, or the
        // click below would use a null or hidden button, and done(0) ends the modal loop in which
        // the caller is still waiting.
        QTest::qFail(qPrintable(QStringLiteral("no visible button ") + nome), __FILE__, __LINE__);
        form->done(0);
        return;
    }
    QTest::mouseClick(botao, Qt::LeftButton);
}

} // namespace

// One presenter and one TdmUtils serve all the tests; the forms, the users and the installation
// folders are made anew in each.
class TstSenhaEntrada : public QObject {
    Q_OBJECT

    ui::QtPresenter m_presenter;
    // Declared after the presenter and so destroyed before it, which keeps the pointer set in
    // initTestCase valid for the whole life of m_utils.
    TdmUtils m_utils;

    // The developers' password as the installation keeps it; nothing when `senha` is null.
    static void configurarSenha(const QString& senha) {
        // Null means that no setting is written, which is not the same as an empty password.
        // Callers create their TestRoot first, because the settings path is looked up during this
        // call.
        if (!senha.isNull()) {
            // The digest is made from the lower-case password. "SEGREDO" can therefore match a
            // stored "segredo" only if the typed text is lowered in the same way before the
            // comparison.
            platform::ini::writeValue(
                platform::installSettingsPath(), QStringLiteral("DESENVOLVEDOR"),
                QStringLiteral("SENHAHASH"),
                senhadev::gerarResumo(senha.toLower(), senhadev::kIteracoesMinimas));
        }
    }

private Q_SLOTS:
    void initTestCase() { m_utils.setPresenter(&m_presenter); }
    // Tests switch touch mode on and do not restore it, so it is reset here for each data row.
    void init() { m_utils.gTouch = false; }

    void tecladoDoInput_data() {
        QTest::addColumn<QString>("digitado"); // typed on the keyboard first
        QTest::addColumn<QStringList>("teclas");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<bool>("aviso");
        QTest::newRow("digits and a comma append")
            << "" << QStringList{"btn1", "btn2", "btnVirgula", "btn5"} << "12,5" << false;
        QTest::newRow("comma on 125 appends")
            << "125" << QStringList{"btnVirgula"} << "125," << false;
        // The second comma is not merely refused: the whole "12,5" is lost, and the user starts
        // again from an empty field.
        QTest::newRow("comma on 12,5 empties the field and warns")
            << "12,5" << QStringList{"btnVirgula"} << "" << true;
        QTest::newRow("<- on an empty field") << "" << QStringList{"btnBackSpace"} << "" << false;
        QTest::newRow("<- removes the last character")
            << "12,5" << QStringList{"btnBackSpace"} << "12," << false;
        // After Esc the keys 0 and 9 give "09": the field holds text, so the leading zero stays.
        QTest::newRow("keypad Esc clears and the form stays open")
            << "125" << QStringList{"btnEsc", "btn0", "btn9"} << "09" << false;
    }
    void tecladoDoInput() {
        QFETCH(QString, digitado);
        QFETCH(QStringList, teclas);
        QFETCH(QString, esperado);
        QFETCH(bool, aviso);
        // The keypad is shown in touch mode only, and clicar fails on a hidden button.
        m_utils.gTouch = true;
        Usuario usuario;
        QString tituloDoAviso, textoDoAviso, campo;
        bool abertoDepois = false;
        usuario.quando<TfrmInput>([&](TfrmInput* form) {
            QTest::keyClicks(form->edtInput, digitado);
            if (aviso) {
                // Registered before the keys are clicked, because the click on the comma does not
                // return until the warning has been closed; afterwards it would be too late to
                // answer it.
                usuario.quando<TfrmMensagem>([&](TfrmMensagem* mensagem) {
                    tituloDoAviso = mensagem->windowTitle();
                    textoDoAviso = mensagem->lblMensagem->text();
                    clicar(mensagem, QStringLiteral("btnOKMsgm"));
                });
            }
            for (const QString& tecla : teclas) {
                clicar(form, tecla);
            }
            // Read before OK is clicked, since the form does not outlive the call to
            // inputPassword.
            campo = form->edtInput->text();
            // The form must still be open and also be the active modal window, so a warning left
            // on top of it would be noticed too.
            abertoDepois = form->isVisible() && QApplication::activeModalWidget() == form;
            clicar(form, QStringLiteral("btnOk"));
        });
        const QString resultado =
            m_utils.inputPassword(QStringLiteral("Quantidade"), QStringLiteral("Informe:"), false);
        // Counts the actions that ran: the input form alone, or the form and the warning. An
        // expected warning that does not appear gives 1 instead of 2.
        QCOMPARE(usuario.atos(), aviso ? 2 : 1);
        QCOMPARE(campo, esperado);
        QVERIFY(abertoDepois);
        // OK hands back the field unchanged: "125" and a comma return as "125,", with the comma
        // still at the end.
        QCOMPARE(resultado, esperado);
        QVERIFY(frmInput == nullptr);
        if (aviso) {
            QCOMPARE(tituloDoAviso, QStringLiteral("Atenção"));
            QCOMPARE(textoDoAviso, QStringLiteral("Não é possível inserir 2 vírgulas."));
        }
    }

    void fimDoInput_data() {
        QTest::addColumn<QString>("fim");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("Enter in the field confirms") << "Enter"
                                                     << "12,5";
        QTest::newRow("OK confirms") << "btnOk"
                                     << "12,5";
        // Cancelling discards the "12,5" already typed. The result compares equal to that of an
        // empty field confirmed with OK, so a caller cannot tell the two apart by the text.
        QTest::newRow("Esc in the field cancels") << "Esc"
                                                  << "";
        QTest::newRow("Cancelar cancels") << "btnCancela"
                                          << "";
        QTest::newRow("close box cancels") << "fechar"
                                           << "";
    }
    void fimDoInput() {
        QFETCH(QString, fim);
        QFETCH(QString, esperado);
        Usuario usuario;
        QString titulo, rotulo, mostrado;
        usuario.quando<TfrmInput>([&](TfrmInput* form) {
            titulo = form->windowTitle();
            rotulo = form->lblInput->text();
            QTest::keyClicks(form->edtInput, QStringLiteral("12,5"));
            // displayText() gives what is drawn, text() what was typed. The last argument of
            // inputPassword asks for masking, so the four characters of "12,5" show as four
            // asterisks.
            mostrado = form->edtInput->displayText();
            if (fim == QLatin1String("Enter")) {
                QTest::keyClick(form->edtInput, Qt::Key_Return);
            } else if (fim == QLatin1String("Esc")) {
                QTest::keyClick(form->edtInput, Qt::Key_Escape);
            } else if (fim == QLatin1String("fechar")) {
                // Takes the path of the window's close box, which bypasses both buttons.
                form->close();
            } else {
                clicar(form, fim);
            }
        });
        QCOMPARE(
            m_utils.inputPassword(QStringLiteral("Desconto"), QStringLiteral("Percentual:"), true),
            esperado);
        QCOMPARE(usuario.atos(), 1);
        QCOMPARE(titulo, QStringLiteral("Desconto"));
        QCOMPARE(rotulo, QStringLiteral("Percentual:"));
        QCOMPARE(mostrado, QStringLiteral("****"));
    }

    void portaoDosDesenvolvedores_data() {
        QTest::addColumn<QString>("configurada"); // null: no setting at all
        QTest::addColumn<QString>("digitada");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("typed as stored, OK") << "segredo"
                                             << "segredo"
                                             << "btnOK" << true;
        QTest::newRow("typed in capitals, Enter") << "segredo"
                                                  << "SEGREDO"
                                                  << "Enter" << true;
        QTest::newRow("mixed case") << "segredo"
                                    << "SeGrEdO"
                                    << "btnOK" << true;
        QTest::newRow("wrong password") << "segredo"
                                        << "segred0"
                                        << "btnOK" << false;
        QTest::newRow("blanks are not trimmed") << "segredo"
                                                << " segredo"
                                                << "btnOK" << false;
        // The right password is typed before cancelling, so the refusal comes from the way the
        // form ended.
        QTest::newRow("cancel") << "segredo"
                                << "segredo"
                                << "btnCancel" << false;
        QTest::newRow("empty field") << "segredo"
                                     << ""
                                     << "btnOK" << false;
        // A null QString leaves the setting out. Without a stored password the gate stays shut for
        // a plausible text as well as for an empty one.
        QTest::newRow("no setting refuses the right text") << QString() << "segredo"
                                                           << "btnOK" << false;
        QTest::newRow("no setting refuses the empty text") << QString() << ""
                                                           << "btnOK" << false;
    }
    void portaoDosDesenvolvedores() {
        QFETCH(QString, configurada);
        QFETCH(QString, digitada);
        QFETCH(QString, fim);
        QFETCH(bool, esperado);
        // Each row gets its own root, so the rows without a setting do not find a password written
        // by an earlier row.
        testsupport::TestRoot raiz;
        configurarSenha(configurada);
        Usuario usuario;
        QString titulo, rotulo, mostrado;
        // Starts with the value that fails the check below, so the test cannot pass on a value
        // that was not observed.
        bool tecladoVisivel = true;
        usuario.quando<TfrmSenhaAdmin>([&](TfrmSenhaAdmin* form) {
            titulo = form->windowTitle();
            rotulo = form->lblInfo->text();
            tecladoVisivel = form->pnlTeclado->isVisible();
            QTest::keyClicks(form->edtSenha, digitada);
            mostrado = form->edtSenha->displayText();
            if (fim == QLatin1String("Enter")) {
                QTest::keyClick(form->edtSenha, Qt::Key_Return);
            } else {
                clicar(form, fim);
            }
        });
        QCOMPARE(m_utils.senhaDesenvolvedores(), esperado);
        QCOMPARE(usuario.atos(), 1);
        QVERIFY(frmSenhaAdmin == nullptr);
        QCOMPARE(titulo, QStringLiteral("Senha do Desenvolvimento"));
        QCOMPARE(rotulo, QStringLiteral("Digite a Senha Desenvolvedor:"));
        QVERIFY(!tecladoVisivel);
        // One asterisk is expected for each character typed, the leading blank of " segredo"
        // included: eight in that row.
        QCOMPARE(mostrado, QString(digitada.size(), QLatin1Char('*')));
    }

    void portaoPeloTecladoNaTela() {
        testsupport::TestRoot raiz;
        configurarSenha(QStringLiteral("4711"));
        m_utils.gTouch = true;
        Usuario usuario;
        usuario.quando<TfrmSenhaAdmin>([&](TfrmSenhaAdmin* form) {
            // The keys build 477, the backspace makes it 47, and the two ones complete 4711. A
            // backspace that did nothing would leave a wrong password.
            for (const char* tecla : {"btn4", "btn7", "btn7", "btnBackSpace", "btn1", "btn1"}) {
                clicar(form, QLatin1String(tecla));
            }
            clicar(form, QStringLiteral("btnOK"));
        });
        QVERIFY(m_utils.senhaDesenvolvedores());
        QCOMPARE(usuario.atos(), 1);
    }

    // Unlike in the input form, Esc in this password field neither closes the form nor clears the
    // text.
    void escNaSenhaNaoFazNada() {
        testsupport::TestRoot raiz;
        configurarSenha(QStringLiteral("segredo"));
        Usuario usuario;
        bool abertoDepoisDoEsc = false;
        QString campo;
        usuario.quando<TfrmSenhaAdmin>([&](TfrmSenhaAdmin* form) {
            QTest::keyClicks(form->edtSenha, QStringLiteral("Segredo"));
            QTest::keyClick(form->edtSenha, Qt::Key_Escape);
            // Lets a close that Esc might have queued take effect before the form is examined.
            QCoreApplication::processEvents();
            abertoDepoisDoEsc = form->isVisible() && QApplication::activeModalWidget() == form;
            campo = form->edtSenha->text();
            // This is the Enter key of the numeric keypad, which Qt reports apart from Key_Return.
            // It must confirm too, and the untouched "Segredo" must be accepted.
            QTest::keyClick(form->edtSenha, Qt::Key_Enter);
        });
        QVERIFY(m_utils.senhaDesenvolvedores());
        QVERIFY(abertoDepoisDoEsc);
        QCOMPARE(campo, QStringLiteral("Segredo"));
    }

    void layoutsPeloModoDeToque_data() {
        QTest::addColumn<bool>("senha"); // the password form, else the input form
        QTest::addColumn<bool>("touch");
        QTest::addColumn<int>("larguraExterna"); // 0: the form keeps its client width
        QTest::addColumn<int>("alturaExterna");
        QTest::newRow("password form") << true << false << 282 << 135;
        QTest::newRow("password form, touch") << true << true << 347 << 396;
        QTest::newRow("input form") << false << false << 0 << 115;
        QTest::newRow("input form, touch") << false << true << 0 << 380;
    }
    void layoutsPeloModoDeToque() {
        QFETCH(bool, senha);
        QFETCH(bool, touch);
        QFETCH(int, larguraExterna);
        QFETCH(int, alturaExterna);
        m_utils.gTouch = touch;
        Usuario usuario;
        QSize externo, cliente;
        // Starts as the opposite of the expected value, so the check fails if the form was not
        // observed.
        bool tecladoVisivel = !touch;
        QRect teclado, tecla0, teclaEsc;
        const auto observar = [&](QDialog* form, QPushButton* cancelar) {
            // frameGeometry() includes the window frame while size() is the client area alone, so
            // the outer sizes in the table depend on the platform's frame.
            externo = form->frameGeometry().size();
            cliente = form->size();
            // Both forms name their keypad panel pnlTeclado, which lets one function measure
            // either of them.
            auto* pnl = form->findChild<TTecladoNumerico*>(QStringLiteral("pnlTeclado"));
            tecladoVisivel = pnl->isVisible();
            teclado = pnl->geometry();
            tecla0 = pnl->btn[0]->geometry();
            teclaEsc = pnl->btnEsc->geometry();
            QTest::mouseClick(cancelar, Qt::LeftButton);
        };
        if (senha) {
            usuario.quando<TfrmSenhaAdmin>(
                [&](TfrmSenhaAdmin* form) { observar(form, form->btnCancel); });
            // The return value is of no interest: the form is measured and then cancelled, so no
            // password has to be configured.
            m_utils.senhaDesenvolvedores();
        } else {
            usuario.quando<TfrmInput>([&](TfrmInput* form) { observar(form, form->btnCancela); });
            m_utils.inputPassword(QString(), QString(), false);
        }
        QCOMPARE(usuario.atos(), 1);
        QCOMPARE(externo.height(), alturaExterna);
        if (larguraExterna != 0) {
            QCOMPARE(externo.width(), larguraExterna);
        } else {
            // The input form is held to its client width instead, the same with and without the
            // keypad.
            QCOMPARE(cliente.width(), 358);
        }
        QCOMPARE(tecladoVisivel, touch);
        if (touch) {
            // The keypad lies along the bottom of the client area.
            QCOMPARE(teclado, QRect(0, cliente.height() - 223, cliente.width(), 223));
            // "0" spans the columns the comma key leaves free; "Esc" the three lower rows.
            QCOMPARE(tecla0, senha ? QRect(17, 165, 231, 50) : QRect(21, 165, 152, 50));
            // Esc ends at 59 + 156 = 215, level with the bottom of "0" at 165 + 50. In the
            // password form "0" reaches 17 + 231 = 248, just short of Esc at 254; in the input
            // form it stops at 21 + 152 = 173, which leaves room for the comma key.
            QCOMPARE(teclaEsc, senha ? QRect(254, 59, 73, 156) : QRect(258, 59, 73, 156));
        }
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TstSenhaEntrada)
#include "tst_senha_entrada.moc"
