/*
 * Drives TfrmOpcEmail with synthetic keys and clicks, then checks what it shows, which addresses
 * it lets through and what ends up in the database. init() gives each test a freshly seeded
 * database and data module, and mostrar() opens the dialog on top of them. Messages go to a
 * recorder that lives for the whole run, so the tests can compare the exact texts shown. The last
 * test instead reaches the dialog through its modal entry point, in the middle of sending an
 * e-mail, and also needs an SMTP server described by environment variables.
 */
#include "db/uDM.h"
#include "dialogs/QtPresenter.h"
#include "mail/fOpcEmail.h"
#include "mail/uEmail.h"
#include "net/SmtpClient.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/SmtpTestServer.h"
#include "support/TestSupport.h"
#include "support/Usuario.h"
#include "util/uUtils.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

using testsupport::SmtpServer;

namespace {

// Compared as the whole text, so a change of wording in the dialog has to be repeated here.
const QString kInvalido = QStringLiteral("E-mail inválido.");

} // namespace

// The recipient dialog, clicked on the offscreen platform, with the ERP database behind it.
class TstOpcEmail : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestRoot> m_raiz;
    std::unique_ptr<testsupport::TestDatabase> m_banco;
    // m_utils keeps a pointer to this recorder from initTestCase() on, so the object has to stay
    // at the same address for the whole run.
    testsupport::RecordingPresenter m_tela;
    TdmUtils m_utils;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TfrmOpcEmail> m_dialogo;

    void sql(const QString& texto) { m_banco->exec(texto); }

    // Gives the first column of the first row as text. A failed query, no row, NULL and an empty
    // string all come back as an empty QString, so a comparison with QString() cannot tell them
    // apart.
    QString valor(const QString& consulta) {
        QSqlQuery q(m_banco->connection());
        return q.exec(consulta) && q.next() ? q.value(0).toString() : QString();
    }

    // Shows the dialog as its caller does and waits until it has the keyboard.
    void mostrar(int tag, qint32 codigo) {
        m_dialogo = std::make_unique<TfrmOpcEmail>(*m_dm, m_utils);
        // tag selects the mode (0 free entry, 1 client, 2 supplier) and gIntAux carries the code
        // of the record; both are set before show().
        m_dialogo->tag = tag;
        m_dialogo->gIntAux = codigo;
        m_dialogo->show();
        // Focus checks and typed keys mean nothing until the window is active, so the tests may
        // only start after this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_dialogo.get()));
    }

    // Keeps the order in which the messages appeared, so one comparison with a list checks their
    // number, order and wording.
    QStringList textosMostrados() const {
        QStringList textos;
        for (const auto& m : m_tela.mensagens) {
            textos << m.texto;
        }
        return textos;
    }

private Q_SLOTS:
    void initTestCase() {
        // An empty result means that no variable is missing. A failure here makes Qt Test skip all
        // the test functions, which could not run without the database server.
        const QString faltando = testsupport::missingEnv(testsupport::MySqlServer::variables());
        if (!faltando.isEmpty()) {
            QFAIL(qPrintable(faltando));
        }
        m_utils.setPresenter(&m_tela);
    }

    void init() {
        m_raiz = std::make_unique<testsupport::TestRoot>();
        m_banco = std::make_unique<testsupport::TestDatabase>(QStringLiteral("tolv_opc_email"));
        // The database name has to be in place before the data module opens its main connection
        // further down.
        m_raiz->configureDatabase(m_banco->name());
        // User 3 has an address, clients 1 and 5 have none, supplier 8 has one and supplier 9 has
        // none. The data rows of the tests refer to these codes, and the storing tests rely on the
        // empty addresses to notice a write.
        sql(QStringLiteral("INSERT INTO tabsenha (CODIGO, USUARIO, EMAIL) VALUES (3, 'ana', "
                           "'ana@loja.test');\n"
                           "INSERT INTO tabclientes (CODCLI, NOME, EMAIL) VALUES (1, 'Consumidor', "
                           "''), (5, 'Cliente', '');\n"
                           "INSERT INTO tabfornecedores (CODFOR, EMAIL) VALUES (8, "
                           "'vendas@fabrica.test'), (9, '');"));
        // Assigning over the object drops the messages of the previous test but keeps the address
        // that m_utils points to.
        m_tela = testsupport::RecordingPresenter();
        m_dm = std::make_unique<TDM>(m_utils);
        m_dm->abrirConexaoPrincipal();
        // Makes the seeded user 'ana' the current one; free entry is expected to offer her address
        // as the copy.
        m_dm->gCodUsuario = 3;
    }

    void cleanup() {
        // Taken down in the reverse of the order they were built: the dialog was created on the
        // data module, and the data module is connected to the database.
        m_dialogo.reset();
        m_dm.reset();
        m_banco.reset();
        m_raiz.reset();
    }

    void modes_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<QString>("endereco");
        QTest::addColumn<QString>("copia");
        QTest::addColumn<bool>("copiaVisivel");
        QTest::newRow("free entry: the user's own address as copy")
            << 0 << 0 << QStringLiteral("Informe o Email:") << QString()
            << QStringLiteral("ana@loja.test") << true;
        QTest::newRow("client") << 1 << 5 << QStringLiteral("Informe o E-mail do Cliente:")
                                << QString() << QString() << false;
        QTest::newRow("supplier with an address")
            << 2 << 8 << QStringLiteral("Informe o E-mail do Fornecedor:")
            << QStringLiteral("vendas@fabrica.test") << QString() << false;
        QTest::newRow("supplier without an address")
            << 2 << 9 << QStringLiteral("Informe o E-mail do Fornecedor:") << QString() << QString()
            << false;
    }
    void modes() {
        QFETCH(int, tag);
        QFETCH(int, codigo);
        QFETCH(QString, rotulo);
        QFETCH(QString, endereco);
        QFETCH(QString, copia);
        QFETCH(bool, copiaVisivel);
        mostrar(tag, codigo);

        QCOMPARE(m_dialogo->lblInfo->text(), rotulo);
        QCOMPARE(m_dialogo->edtEmail->text(), endereco);
        QCOMPARE(m_dialogo->edtEmailCC->text(), copia);
        QCOMPARE(m_dialogo->edtEmailCC->isVisible(), copiaVisivel);
        // Compares two booleans: the client and supplier modes must be exactly 115 high, and free
        // entry may have any height except 115.
        QCOMPARE(m_dialogo->height() == 115, tag != 0);
        QVERIFY(m_dialogo->btnOK->isVisible());
        QVERIFY(m_dialogo->edtEmail->hasFocus());
        QVERIFY(!(m_dialogo->windowFlags() & Qt::WindowCloseButtonHint));
    }

    void leavingAnEditChecksTheAddress_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("empty passes") << QString() << true;
        QTest::newRow("valid address passes") << QStringLiteral("compras@cliente.test") << true;
        QTest::newRow("no dot is refused") << QStringLiteral("compras@cliente") << false;
    }
    void leavingAnEditChecksTheAddress() {
        QFETCH(QString, texto);
        QFETCH(bool, aceito);
        // Free entry is the mode that shows the copy field, which the test needs in order to give
        // it focus.
        mostrar(0, 0);
        m_dialogo->edtEmailCC->setFocus();
        // Free entry starts with the user's own address in this field; without clearing it, the
        // typed text would be joined to that address.
        m_dialogo->edtEmailCC->clear();
        QTest::keyClicks(m_dialogo->edtEmailCC, texto);

        QTest::keyClick(m_dialogo->edtEmailCC, Qt::Key_Tab);

        // A refused address keeps the focus where it was and an accepted one lets it go. The list
        // comparison below also fails if an accepted address raises a message.
        QCOMPARE(m_dialogo->edtEmailCC->hasFocus(), !aceito);
        QCOMPARE(textosMostrados(), aceito ? QStringList() : QStringList{kInvalido});
    }

    // Leaving a refused address is checked every time, not only the first: just the focus
    // changes that the refusal itself causes (the message box taking the focus and giving it
    // back) go unchecked.
    void everyAttemptToLeaveARefusedAddressIsChecked_data() {
        QTest::addColumn<bool>("caixaReal");
        QTest::newRow("recorded messages") << false;
        QTest::newRow("the real message box, which takes the focus") << true;
    }
    void everyAttemptToLeaveARefusedAddressIsChecked() {
        QFETCH(bool, caixaReal);
        ui::QtPresenter real;
        if (caixaReal) {
            m_utils.setPresenter(&real);
        }
        Usuario usuario;
        mostrar(0, 0);
        m_dialogo->edtEmailCC->setFocus();
        QTest::keyClicks(m_dialogo->edtEmailCC, QStringLiteral("compras@cliente"));

        for (int tentativa = 1; tentativa <= 3; ++tentativa) {
            if (caixaReal) {
                // Registered before the Tab because the box opens while that key is still being
                // handled. It is registered again on each attempt, as one box is expected per
                // attempt.
                usuario.quando<QMessageBox>([](QMessageBox* caixa) {
                    QCOMPARE(caixa->text(), kInvalido);
                    caixa->accept();
                });
            }
            QTest::keyClick(m_dialogo->edtEmailCC, Qt::Key_Tab);
            // What a window manager does when a message box closes; the offscreen one does not.
            m_dialogo->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_dialogo.get()));

            // focusWidget() names the child that holds the focus within the dialog, whichever
            // window is active at that moment.
            QCOMPARE(m_dialogo->focusWidget(), m_dialogo->edtEmailCC);
            // The count must grow by exactly one per attempt. After the second Tab it has to be 2:
            // a skipped check would leave 1, and a message repeated by the returning focus would
            // give 3.
            QCOMPARE(caixaReal ? usuario.atos() : int(m_tela.mensagens.size()), tentativa);
        }
        // The real presenter is a local object, so the recorder has to be back before it is
        // destroyed.
        m_utils.setPresenter(&m_tela);
    }

    // Both keys differ from what QDialog does by default, where Enter presses the default button
    // and Escape closes the dialog. Here Enter goes to the next field and Escape only moves the
    // focus to the cancel button.
    void enterMovesOnAndEscapeGoesToCancel() {
        mostrar(0, 0);
        QTest::keyClick(m_dialogo->edtEmail, Qt::Key_Return);
        QVERIFY(m_dialogo->edtEmailCC->hasFocus());
        QTest::keyClick(m_dialogo->edtEmailCC, Qt::Key_Escape);
        QVERIFY(m_dialogo->btnCancelar->hasFocus());
        QVERIFY(m_dialogo->isVisible());
    }

    void okNeedsARecipient() {
        // Client 5 has no stored address, so the field starts empty.
        mostrar(1, 5);
        QTest::mouseClick(m_dialogo->btnOK, Qt::LeftButton);

        QVERIFY(m_dialogo->isVisible());
        QCOMPARE(textosMostrados(),
                 QStringList{QStringLiteral("Digite o e-mail do destinatário.")});
        QVERIFY(m_dialogo->edtEmail->hasFocus());
    }

    void okWithARefusedAddressStaysOpen() {
        mostrar(1, 5);
        QTest::keyClicks(m_dialogo->edtEmail, QStringLiteral("compras@@cliente.test"));
        QTest::mouseClick(m_dialogo->btnOK, Qt::LeftButton);

        QVERIFY(m_dialogo->isVisible());
        // The click on OK may both take the focus from the field and ask to accept, yet the
        // message must appear just once.
        QCOMPARE(textosMostrados(), QStringList{kInvalido});
        QCOMPARE(valor(QStringLiteral("SELECT EMAIL FROM tabclientes WHERE CODCLI = 5")),
                 QString());
    }

    void okStoresTheAddressOnTheRecord_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<bool>("gravado");
        QTest::newRow("client") << 1 << 5
                                << QStringLiteral("SELECT EMAIL FROM tabclientes WHERE CODCLI = 5")
                                << true;
        // Client 1 is seeded like client 5, with an empty address, so only its code explains why
        // the typed address is not stored.
        QTest::newRow("client code 1 or below: used, never stored")
            << 1 << 1 << QStringLiteral("SELECT EMAIL FROM tabclientes WHERE CODCLI = 1") << false;
        QTest::newRow("supplier") << 2 << 9
                                  << QStringLiteral(
                                         "SELECT EMAIL FROM tabfornecedores WHERE CODFOR = 9")
                                  << true;
        // The code belongs to an existing client, so a write that ignored the mode would show up
        // in that row.
        QTest::newRow("free entry stores nothing")
            << 0 << 5 << QStringLiteral("SELECT EMAIL FROM tabclientes WHERE CODCLI = 5") << false;
    }
    void okStoresTheAddressOnTheRecord() {
        QFETCH(int, tag);
        QFETCH(int, codigo);
        QFETCH(QString, consulta);
        QFETCH(bool, gravado);
        mostrar(tag, codigo);
        QTest::keyClicks(m_dialogo->edtEmail, QStringLiteral("novo@cliente.test"));
        QTest::mouseClick(m_dialogo->btnOK, Qt::LeftButton);

        QCOMPARE(m_dialogo->result(), int(QDialog::Accepted));
        QVERIFY(!m_dialogo->isVisible());
        QCOMPARE(valor(consulta), gravado ? QStringLiteral("novo@cliente.test") : QString());
        QCOMPARE(m_tela.mensagens.size(), 0);
    }

    // The document e-mail to a supplier without an address: the dialog asks, the typed address
    // is stored on the supplier and joins the copies.
    void supplierAddressAskedDuringTheDocumentEmail() {
        // Checked here and not in initTestCase(), so the other tests still run when there is no
        // SMTP server.
        const QString faltando = testsupport::missingEnv(SmtpServer::variables());
        if (!faltando.isEmpty()) {
            QFAIL(qPrintable(faltando));
        }
        net::inicializarCurl();
        const SmtpServer smtp = SmtpServer::fromEnv();
        platform::ini::writeValue(platform::installSettingsPath(), QStringLiteral("EMAIL"),
                                  QStringLiteral("CAFILE"), smtp.ca);
        // Completes the row of user 3, the current user, with an account on the test server.
        sql(QStringLiteral("UPDATE tabsenha SET NOMEEXIB = 'Ana', USUARIO_EMAIL = 'ana', "
                           "SENHA_EMAIL = 's', HOST = '%1', PORTA = %2, EMAIL_PROTOCOLO = 2 "
                           "WHERE CODIGO = 3;")
                .arg(smtp.host)
                .arg(smtp.portPlain));
        // Addresses unique to this run keep messages left by earlier runs out of the search by
        // recipient below.
        const QString dest = testsupport::enderecoUnico(QStringLiteral("cliente"));
        const QString fornecedor = testsupport::enderecoUnico(QStringLiteral("fornecedor"));
        platform::TestClock relogio;
        platform::ScopedClock comRelogio(relogio);
        TdmEmail email(m_utils, m_dm.get());
        email.setPerguntaEmail([this](int modo, qint32 codigo) {
            return TfrmOpcEmail::perguntar(*m_dm, m_utils, modo, codigo);
        });
        QString rotulo;
        // Queued before the sending call, which blocks while the modal dialog is open. The timer
        // fires inside the dialog's own event loop, and there the address is typed and OK is
        // clicked.
        QTimer::singleShot(0, this, [&] {
            auto* dialogo = qobject_cast<TfrmOpcEmail*>(QApplication::activeModalWidget());
            QVERIFY(dialogo != nullptr);
            QVERIFY(QTest::qWaitForWindowActive(dialogo));
            // Copied now and compared after the sending, when the dialog is no longer there to
            // ask.
            rotulo = dialogo->lblInfo->text();
            QTest::keyClicks(dialogo->edtEmail, fornecedor);
            QTest::mouseClick(dialogo->btnOK, Qt::LeftButton);
        });

        QVERIFY(email.enviarPropostaEmailVendaOrca({}, dest, {}, QStringLiteral("Pedido"),
                                                   QStringLiteral("Segue"), 9, 0, 1, false, true,
                                                   false, {}));

        QCOMPARE(rotulo, QStringLiteral("Informe o E-mail do Fornecedor:"));
        QCOMPARE(valor(QStringLiteral("SELECT EMAIL FROM tabfornecedores WHERE CODFOR = 9")),
                 fornecedor);
        const QList<QJsonObject> recebidas = testsupport::mensagensRecebidas(dest);
        QCOMPARE(recebidas.size(), 1);
        QCOMPARE(recebidas[0][QStringLiteral("cc")].toArray().size(), 1);
        // The address is the second element of the copy entry, hence index 1 after index 0.
        QCOMPARE(recebidas[0][QStringLiteral("cc")][0][1].toString(), fornecedor);
    }
};

// Widgets need a QApplication, which this macro creates. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstOpcEmail)
#include "tst_opc_email.moc"
