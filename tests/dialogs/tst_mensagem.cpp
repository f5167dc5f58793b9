/*
 * Drives the message dialogs behind TdmUtils::exibeMsg, which shows a system message box, or the
 * TfrmMensagem form when gTouch is set. The dialog blocks the caller until it is closed, so each
 * test first registers with Usuario a handler that inspects the open dialog and presses something.
 * The handler copies what it saw into local variables, and the test compares them once exibeMsg
 * has returned, together with the result. A handler that never ran shows up in the count from
 * atos().
 */
#include "dialogs/QtPresenter.h"
#include "dialogs/fMensagem.h"
#include "support/Usuario.h"
#include "util/uUtils.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TstMensagem : public QObject {
    Q_OBJECT

    ui::QtPresenter m_presenter;
    TdmUtils m_utils;

private Q_SLOTS:
    void initTestCase() { m_utils.setPresenter(&m_presenter); }
    // The touch tests leave gTouch set, and m_utils is shared, so it is reset before each data
    // row.
    void init() { m_utils.gTouch = false; }

    // The title must match "Concluído" exactly to get the information icon. A different letter
    // case or a missing accent falls back to the warning icon.
    void caixaDoSistemaEscolheIconePeloTitulo_data() {
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<int>("icone");
        QTest::newRow("end of a job") << "Concluído" << int(QMessageBox::Information);
        QTest::newRow("warning") << "Atenção" << int(QMessageBox::Warning);
        QTest::newRow("other letter case") << "concluído" << int(QMessageBox::Warning);
        QTest::newRow("without the accent") << "Concluido" << int(QMessageBox::Warning);
    }
    void caixaDoSistemaEscolheIconePeloTitulo() {
        QFETCH(QString, titulo);
        QFETCH(int, icone);
        Usuario usuario;
        // Starts at a value that neither icon expected by the data rows equals, so an icon that
        // was not read cannot pass.
        QMessageBox::Icon visto = QMessageBox::NoIcon;
        QString tituloVisto, textoVisto;
        qsizetype botoes = 0;
        // The checks stay outside the handler because a failing QCOMPARE returns just from the
        // function it is in, here the lambda, and the box would then stay open.
        usuario.quando<QMessageBox>([&](QMessageBox* caixa) {
            visto = caixa->icon();
            tituloVisto = caixa->windowTitle();
            textoVisto = caixa->text();
            botoes = caixa->buttons().size();
            // Closes the box; without the click exibeMsg would not return.
            QTest::mouseClick(caixa->button(QMessageBox::Ok), Qt::LeftButton);
        });
        QVERIFY(m_utils.exibeMsg(QStringLiteral("Linha 1\r\nLinha 2"), titulo, false));
        QCOMPARE(usuario.atos(), 1);
        QCOMPARE(int(visto), icone);
        QCOMPARE(tituloVisto, titulo);
        // The Windows line break passed in has to reach the box as a single "\n".
        QCOMPARE(textoVisto, QStringLiteral("Linha 1\nLinha 2"));
        QCOMPARE(botoes, 1);
    }

    void perguntaNaCaixaDoSistema_data() {
        QTest::addColumn<int>("botao");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
    }
    void perguntaNaCaixaDoSistema() {
        QFETCH(int, botao);
        QFETCH(bool, esperado);
        Usuario usuario;
        // Starts at Warning because the expected value is NoIcon, which would otherwise match
        // without being read.
        QMessageBox::Icon visto = QMessageBox::Warning;
        QStringList textos;
        usuario.quando<QMessageBox>([&](QMessageBox* caixa) {
            visto = caixa->icon();
            for (QAbstractButton* b : caixa->buttons()) {
                textos << b->text();
            }
            QTest::mouseClick(caixa->button(QMessageBox::StandardButton(botao)), Qt::LeftButton);
        });
        // The title is the one that gives a plain message the information icon, so the missing
        // icon comes from this being a question.
        QCOMPARE(m_utils.exibeMsg(QStringLiteral("Continuar?"), QStringLiteral("Concluído"), true),
                 esperado);
        QCOMPARE(usuario.atos(), 1);
        QCOMPARE(visto, QMessageBox::NoIcon);
        // The order of the buttons depends on the platform's style, so the texts are sorted before
        // comparing.
        textos.sort();
        QCOMPARE(textos, QStringList({QStringLiteral("Não"), QStringLiteral("Sim")}));
    }

    void formularioDeToque_data() {
        QTest::addColumn<bool>("pergunta");
        QTest::addColumn<QString>("acao"); // a button's name, or "Esc"
        QTest::addColumn<bool>("esperado");
        QTest::newRow("question answered Sim") << true << "btnSimMsgDlg" << true;
        QTest::newRow("question answered Não") << true << "btnNaoMsgDlg" << false;
        QTest::newRow("question, Esc counts as Não") << true << "Esc" << false;
        QTest::newRow("message, OK") << false << "btnOKMsgm" << true;
        // Esc means false just for a question. A message has nothing to refuse, so closing it in
        // any of the tested ways returns true.
        QTest::newRow("message closed with Esc is still true") << false << "Esc" << true;
    }
    void formularioDeToque() {
        QFETCH(bool, pergunta);
        QFETCH(QString, acao);
        QFETCH(bool, esperado);
        m_utils.gTouch = true;
        Usuario usuario;
        QString titulo, texto, foco;
        QStringList visiveis;
        bool globalDuranteExibicao = false;
        usuario.quando<TfrmMensagem>([&](TfrmMensagem* form) {
            // The global pointer must refer to the form while it is shown and be null again after
            // exibeMsg returns. Both are checked below.
            globalDuranteExibicao = frmMensagem == form;
            titulo = form->windowTitle();
            texto = form->findChild<QLabel*>(QStringLiteral("lblMensagem"))->text();
            // The order of this list fixes the order of the names in visiveis, which is compared
            // without sorting.
            for (const char* nome : {"btnSimMsgDlg", "btnOKMsgm", "btnNaoMsgDlg"}) {
                if (form->findChild<QPushButton*>(QLatin1String(nome))->isVisible()) {
                    visiveis << QLatin1String(nome);
                }
            }
            QWidget* focado = form->focusWidget();
            foco = focado != nullptr ? focado->objectName() : QString();
            if (acao == QLatin1String("Esc")) {
                // The key goes to the focused button, as it would from a keyboard, so the form
                // must handle Esc even when a child has the focus.
                QTest::keyClick(focado != nullptr ? focado : form, Qt::Key_Escape);
            } else {
                QTest::mouseClick(form->findChild<QPushButton*>(acao), Qt::LeftButton);
            }
        });
        QCOMPARE(
            m_utils.exibeMsg(QStringLiteral("Deseja enviar?"), QStringLiteral("Envio"), pergunta),
            esperado);
        QCOMPARE(usuario.atos(), 1);
        QVERIFY(globalDuranteExibicao);
        QVERIFY(frmMensagem == nullptr);
        QCOMPARE(titulo, QStringLiteral("Envio"));
        QCOMPARE(texto, QStringLiteral("Deseja enviar?"));
        if (pergunta) {
            QCOMPARE(visiveis, QStringList({"btnSimMsgDlg", "btnNaoMsgDlg"}));
            // The focus starts on the affirmative button: Sim for a question, OK for a message.
            QCOMPARE(foco, QStringLiteral("btnSimMsgDlg"));
        } else {
            QCOMPARE(visiveis, QStringList({"btnOKMsgm"}));
            QCOMPARE(foco, QStringLiteral("btnOKMsgm"));
        }
    }

    void formularioDeToqueCresceComOTexto() {
        m_utils.gTouch = true;
        // Shows one message and returns its outer height, label height, button top and inner
        // height. Each call has its own Usuario, and the sizes are read before the click closes
        // the form.
        const auto medir = [this](const QString& texto) {
            Usuario usuario;
            int alturaExterna = 0, alturaRotulo = 0, topoDosBotoes = 0, fundo = 0;
            usuario.quando<TfrmMensagem>([&](TfrmMensagem* form) {
                alturaExterna = form->frameGeometry().height();
                alturaRotulo = form->lblMensagem->height();
                // Mapped to the form's coordinates, since y() would be relative to the button's
                // own parent widget.
                topoDosBotoes = form->btnOKMsgm->mapTo(form, QPoint(0, 0)).y();
                fundo = form->height();
                form->btnOKMsgm->click();
            });
            m_utils.exibeMsg(texto, QStringLiteral("Atenção"), false);
            return std::tuple(alturaExterna, alturaRotulo, topoDosBotoes, fundo);
        };
        const auto [umaLinha, rotuloUma, botoesUma, fundoUma] = medir(QStringLiteral("Feito."));
        const auto [tresLinhas, rotuloTres, botoesTres, fundoTres] =
            medir(QStringLiteral("Primeira\r\nSegunda\r\nTerceira"));
        // The outer height is the label's height plus a constant 100, so a label 40 high would
        // give a form 140 high. The same sum has to hold for one line and for three.
        QCOMPARE(umaLinha, rotuloUma + 100);
        QCOMPARE(tresLinhas, rotuloTres + 100);
        QVERIFY(tresLinhas > umaLinha);
        // The buttons stay at the bottom edge, below the text.
        QCOMPARE(fundoUma - botoesUma, fundoTres - botoesTres);
        QVERIFY(botoesTres > rotuloTres);
    }
};

// Creates a full QApplication, which the widgets shown here need.
QTEST_MAIN(TstMensagem)
#include "tst_mensagem.moc"
