#include "db/uDM.h"
#include "mail/uEmail.h"
#include "mail/uForms.h"
#include "net/SmtpClient.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/SmtpTestServer.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QtTest>

using testsupport::SmtpServer;

namespace {

const QString kAtencao = QStringLiteral("Atenção");

// A mailbox comes as an array with the address in its second place. The order is kept, as the copy
// list is compared in order; a header that is not there gives an empty list.
QStringList caixas(const QJsonValue& lista) {
    QStringList saida;
    for (const auto& item : lista.toArray()) {
        saida << item.toArray()[1].toString();
    }
    return saida;
}

} // namespace

// The mail module with the ERP's database: signatures, the document e-mail and its checks.
class TstEmailErp : public QObject {
    Q_OBJECT

    SmtpServer m_smtp;
    std::unique_ptr<testsupport::TestRoot> m_raiz;
    std::unique_ptr<testsupport::TestDatabase> m_banco;
    platform::TestClock m_relogio;
    testsupport::RecordingPresenter m_tela;
    TdmUtils m_utils;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TdmEmail> m_email;

    void sql(const QString& texto) { m_banco->exec(texto); }

    // A failed query or an empty result gives an invalid QVariant; read as a date it is null and
    // never equals today, so it counts as "not dated".
    QVariant valor(const QString& consulta) {
        QSqlQuery q(m_banco->connection());
        if (!q.exec(consulta) || !q.next()) {
            return {};
        }
        return q.value(0);
    }

    // User 3's sender account: the test server's clear-text port, no login.
    void contaDoUsuario() {
        // SENHA_EMAIL is filled even though no login is made, because an account with an empty
        // password is refused, as incompleteSenderAccount() shows.
        sql(QStringLiteral("INSERT INTO tabsenha (CODIGO, USUARIO, NOMEEXIB, EMAIL, USUARIO_EMAIL, "
                           "SENHA_EMAIL, HOST, PORTA, EMAIL_PROTOCOLO, REQUER_AUTENTICACAO) VALUES "
                           "(3, 'ana', 'Ana Vendas', 'ana@loja.test', 'ana', 'segredo', '%1', %2, "
                           "2, 0);")
                .arg(m_smtp.host)
                .arg(m_smtp.portPlain));
        m_dm->gCodUsuario = 3;
    }

private Q_SLOTS:
    void initTestCase() {
        // Without the server and database variables the run fails here instead of skipping, and Qt
        // Test then runs none of the tests.
        const QString faltando = testsupport::missingEnv(SmtpServer::variables() +
                                                         testsupport::MySqlServer::variables());
        if (!faltando.isEmpty()) {
            QFAIL(qPrintable(faltando));
        }
        net::inicializarCurl();
        m_smtp = SmtpServer::fromEnv();
        // The address given here stays valid: init() assigns a new value to m_tela but does not
        // replace the object.
        m_utils.setPresenter(&m_tela);
    }

    void init() {
        m_raiz = std::make_unique<testsupport::TestRoot>();
        m_banco = std::make_unique<testsupport::TestDatabase>(QStringLiteral("tolv_email_erp"));
        // The database name has to be in the settings before abrirConexaoPrincipal() opens the
        // connection.
        m_raiz->configureDatabase(m_banco->name());
        platform::ini::writeValue(platform::installSettingsPath(), QStringLiteral("EMAIL"),
                                  QStringLiteral("CAFILE"), m_smtp.ca);
        platform::setClock(&m_relogio);
        m_tela = testsupport::RecordingPresenter();
        m_dm = std::make_unique<TDM>(m_utils);
        m_dm->abrirConexaoPrincipal();
        m_email = std::make_unique<TdmEmail>(m_utils, m_dm.get());
    }

    void cleanup() {
        // m_email points to m_dm, and m_dm has its connection open on the database, so the users
        // go before what they use.
        m_email.reset();
        m_dm.reset();
        m_banco.reset();
        platform::setClock(nullptr);
        m_raiz.reset();
    }

    // Text and picture are chosen separately. The text is the given user's, or the logged-in
    // user's if that is empty or there is no row; the picture is the given user's or none. User 6
    // therefore gets the text S1, S2 from user 0 together with the picture logo6.jpg from its own
    // row.
    void signatureTextAndPicture_data() {
        QTest::addColumn<int>("codUsuario");
        QTest::addColumn<QString>("linhaDoCorpo");
        QTest::addColumn<QString>("imagem");
        QTest::newRow("logged-in user's signature and picture")
            << 0 << QStringLiteral("A<br>B<br><br>S1<br>S2") << QStringLiteral("logo0.png");
        QTest::newRow("another user's signature, that user's (absent) picture")
            << 5 << QStringLiteral("A<br>B<br><br>T") << QString();
        QTest::newRow("another user without a signature text keeps the logged-in user's")
            << 6 << QStringLiteral("A<br>B<br><br>S1<br>S2") << QStringLiteral("logo6.jpg");
        QTest::newRow("user without a row: the logged-in user's text, no picture")
            << 9 << QStringLiteral("A<br>B<br><br>S1<br>S2") << QString();
    }
    void signatureTextAndPicture() {
        QFETCH(int, codUsuario);
        QFETCH(QString, linhaDoCorpo);
        QFETCH(QString, imagem);
        // Bytes outside ASCII and a line break are included, so a picture treated as text would
        // come back changed.
        const QByteArray logo0 = QByteArray(1500, 'p') + "\x89PNG\r\n";
        const QByteArray logo6 = QByteArray(900, 'j') + "\xff\xd8";
        m_raiz->write(QStringLiteral("logo0.png"), logo0);
        m_raiz->write(QStringLiteral("logo6.jpg"), logo6);
        // The doubled backslashes reach MySQL as \r\n inside the literal, where they become a real
        // line break; in the mail it turns into a br tag.
        sql(QStringLiteral(
                "INSERT INTO tabsenha (CODIGO, USUARIO, ASSINATURA_EMAIL, ASSINATURA_EMAIL_IMG) "
                "VALUES (0, 'logado', 'S1\\r\\nS2', '%1'), (5, 'outro', 'T', ''), "
                "(6, 'sem', '', '%2');")
                .arg(m_raiz->path(QStringLiteral("logo0.png")),
                     m_raiz->path(QStringLiteral("logo6.jpg"))));
        const QString dest = testsupport::enderecoUnico(QStringLiteral("assinatura"));

        QVERIFY(m_email->enviarEmail(m_smtp.host, {}, {}, QStringLiteral("loja@cliente.test"),
                                     QStringLiteral("Loja"), {}, dest, {},
                                     QStringLiteral("Assunto"), QStringLiteral("A\r\nB"), 2,
                                     m_smtp.portPlain, 0, false, {}, codUsuario));

        const QList<QJsonObject> recebidas = testsupport::mensagensRecebidas(dest);
        QCOMPARE(recebidas.size(), 1);
        const QJsonArray partes = recebidas[0][QStringLiteral("parts")].toArray();
        // The body is the fourth line of the HTML part. The break in "A\r\nB" becomes one br tag
        // and two more set the signature apart, so user 5 gets A, B, an empty line and T.
        QCOMPARE(partes[0][QStringLiteral("text")].toString().split(QStringLiteral("\r\n"))[3],
                 linhaDoCorpo);
        if (imagem.isEmpty()) {
            QCOMPARE(partes.size(), 1);
            return;
        }
        QCOMPARE(partes.size(), 2);
        const QJsonValue figura = partes[1];
        // The subtype follows the file's extension as it stands: .jpg goes out as image/jpg.
        QCOMPARE(figura[QStringLiteral("content_type")].toString(),
                 imagem.endsWith(QLatin1String("png")) ? QStringLiteral("image/png")
                                                       : QStringLiteral("image/jpg"));
        QCOMPARE(figura[QStringLiteral("disposition")].toString(), QStringLiteral("inline"));
        // An HTML body refers to an inline picture by its Content-ID, so this value and the one in
        // the body's image link must agree.
        QCOMPARE(figura[QStringLiteral("content_id")].toString(), QStringLiteral("<sigfile>"));
        QCOMPARE(QByteArray::fromBase64(figura[QStringLiteral("data_b64")].toString().toLatin1()),
                 imagem.endsWith(QLatin1String("png")) ? logo0 : logo6);
        QVERIFY(QFile::exists(m_raiz->path(imagem))); // the picture is not deleted
    }

    // COPIA stands for an address made at run time, which the test body puts in its place. The
    // order is fixed: given copy, company, supplier.
    void proposalCopyList_data() {
        QTest::addColumn<QString>("copiaInformada");
        QTest::addColumn<int>("flagEmpresa");
        QTest::addColumn<bool>("fornecedorEmCopia");
        QTest::addColumn<QStringList>("copias");
        QTest::newRow("company flag with its address, nothing else")
            << QString() << 1 << false << QStringList{QStringLiteral("empresa@loja.test")};
        QTest::newRow("given copy, company address, supplier address")
            << QStringLiteral("COPIA") << 1 << true
            << QStringList{QStringLiteral("COPIA"), QStringLiteral("empresa@loja.test"),
                           QStringLiteral("fornecedor@fabrica.test")};
        QTest::newRow("company flag off")
            << QStringLiteral("COPIA") << 0 << false << QStringList{QStringLiteral("COPIA")};
    }
    void proposalCopyList() {
        QFETCH(QString, copiaInformada);
        QFETCH(int, flagEmpresa);
        QFETCH(bool, fornecedorEmCopia);
        QFETCH(QStringList, copias);
        const QString copia = testsupport::enderecoUnico(QStringLiteral("copia"));
        copiaInformada.replace(QStringLiteral("COPIA"), copia);
        copias.replaceInStrings(QStringLiteral("COPIA"), copia);
        contaDoUsuario();
        m_dm->gCodEmpresa = 1;
        sql(QStringLiteral("INSERT INTO tabdollar (CODIGO, HANDLE, EMAIL, "
                           "UTILIZA_ENVIAR_EMAIL_PARA_PROPRIA_EMPRESA) VALUES (1, 77, "
                           "'empresa@loja.test', %1);\n"
                           "INSERT INTO tabfornecedores (CODFOR, EMAIL) VALUES (9, "
                           "'fornecedor@fabrica.test');")
                .arg(flagEmpresa));
        const QString dest = testsupport::enderecoUnico(QStringLiteral("cliente"));

        // The 9 is the CODFOR inserted above; the first and last rows pass it as well, but without
        // fornecedorEmCopia the supplier gets no copy.
        QVERIFY(m_email->enviarPropostaEmailVendaOrca(
            {}, dest, copiaInformada, QStringLiteral("Proposta"), QStringLiteral("Segue"), 9, 0, 1,
            false, fornecedorEmCopia, false, {}));

        const QList<QJsonObject> recebidas = testsupport::mensagensRecebidas(dest);
        QCOMPARE(recebidas.size(), 1);
        QCOMPARE(caixas(recebidas[0][QStringLiteral("cc")]), copias);
        QCOMPARE(caixas(recebidas[0][QStringLiteral("from")]),
                 QStringList{QStringLiteral("ana@loja.test")});
        QCOMPARE(m_tela.mensagens.size(), 0);
    }

    // `vazio` is the SET clause that spoils one column. The proposal and the validation word the
    // first two faults differently and the other columns alike. "CODIGO = 4" moves the row away
    // from user 3; of all the values then absent, only the display name is reported.
    void incompleteSenderAccount_data() {
        QTest::addColumn<QString>("vazio");
        QTest::addColumn<QString>("mensagemProposta");
        QTest::addColumn<QString>("mensagemValidacao");
        QTest::newRow("display name") << "NOMEEXIB = ''"
                                      << "Nome de Exibição do Email inválido."
                                      << "Nome de Exibição do Emitente inválido.";
        QTest::newRow("user") << "USUARIO_EMAIL = ''"
                              << "Usuário do Email inválido."
                              << "Usuário do Emitente inválido.";
        QTest::newRow("address") << "EMAIL = ''"
                                 << "E-mail do Emitente inválido."
                                 << "E-mail do Emitente inválido.";
        QTest::newRow("password") << "SENHA_EMAIL = ''"
                                  << "Senha do E-mail do Emitente inválida."
                                  << "Senha do E-mail do Emitente inválida.";
        QTest::newRow("port 0") << "PORTA = 0"
                                << "Porta do E-mail do Emitente não pode ser 0."
                                << "Porta do E-mail do Emitente não pode ser 0.";
        QTest::newRow("host") << "HOST = ''"
                              << "Host do E-mail do Emitente inválido."
                              << "Host do E-mail do Emitente inválido.";
        QTest::newRow("no row at all") << "CODIGO = 4"
                                       << "Nome de Exibição do Email inválido."
                                       << "Nome de Exibição do Emitente inválido.";
    }
    void incompleteSenderAccount() {
        QFETCH(QString, vazio);
        QFETCH(QString, mensagemProposta);
        QFETCH(QString, mensagemValidacao);
        contaDoUsuario();
        sql(QStringLiteral("UPDATE tabsenha SET %1 WHERE CODIGO = 3;").arg(vazio));
        const QString dest = testsupport::enderecoUnico(QStringLiteral("incompleta"));

        // Three calls, one message each: the proposal check, validaEmailUsuario(), and
        // retornaEmailEnvio(), which reports the same as the validation and returns an empty text.
        QVERIFY(!m_email->enviarPropostaEmailVendaOrca({}, dest, {}, QStringLiteral("Proposta"),
                                                       QStringLiteral("Segue"), 0, 10, 1, true,
                                                       false, true, {}));
        QVERIFY(!m_email->validaEmailUsuario());
        QCOMPARE(m_email->retornaEmailEnvio(1, 2, 3), QString());

        QCOMPARE(m_tela.mensagens.size(), 3);
        QCOMPARE(m_tela.mensagens[0].texto, mensagemProposta);
        QCOMPARE(m_tela.mensagens[1].texto, mensagemValidacao);
        QCOMPARE(m_tela.mensagens[2].texto, mensagemValidacao);
        QCOMPARE(m_tela.mensagens[0].titulo, kAtencao);
        // The refusal comes before anything is sent.
        QCOMPARE(testsupport::mensagensRecebidas(dest).size(), 0);
    }

    void completeAccountHandsOverToTheFormsModule() {
        contaDoUsuario();
        TdmForms forms(m_utils);
        // Set before retornaEmailEnvio(), which passes on to this module once the account is
        // complete. The single message recorded comes from that call; validaEmailUsuario() stays
        // silent on success.
        m_email->setForms(&forms);

        QVERIFY(m_email->validaEmailUsuario());
        QCOMPARE(m_email->retornaEmailEnvio(1, 2, 3), QString());

        QCOMPARE(m_tela.mensagens.size(), 1);
        QCOMPARE(m_tela.mensagens[0].texto,
                 QStringLiteral("Para utilizar o Envio de Email utilize o Sistema Gerencial"));
        QCOMPARE(m_tela.mensagens[0].titulo, kAtencao);
    }

    // Kind 1 dates the sale, kind 2 the quotation. Both tables hold a number 10, so an update of
    // the wrong one would be seen.
    void sentDateByOperationKind_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("recusado");
        QTest::addColumn<bool>("vendaDatada");
        QTest::addColumn<bool>("orcamentoDatado");
        QTest::newRow("sale") << 1 << false << true << false;
        QTest::newRow("quotation") << 2 << false << false << true;
        QTest::newRow("another kind: sent, nothing dated") << 3 << false << false << false;
        // The return value does not tell whether the mail went out: a refused recipient still
        // gives true, with one message on the screen and the date left alone.
        QTest::newRow("sale whose send failed: not dated, still true")
            << 1 << true << false << false;
    }
    void sentDateByOperationKind() {
        QFETCH(int, tipo);
        QFETCH(bool, recusado);
        QFETCH(bool, vendaDatada);
        QFETCH(bool, orcamentoDatado);
        contaDoUsuario();
        sql(QStringLiteral("INSERT INTO tabvendas (NUMVENDA, DATAVENDA, CODCLIENTE, CODVENDEDOR) "
                           "VALUES (10, '2018-01-02', 1, 1);\n"
                           "INSERT INTO taborca (NUMORCA, DATAORCA, CODCLIENTE, CODVENDEDOR) "
                           "VALUES (10, '2018-01-02', 1, 1);"));
        const QString dest = testsupport::enderecoUnico(QStringLiteral("datas"));

        QVERIFY(m_email->enviarPropostaEmailVendaOrca(
            {}, recusado ? QStringLiteral("x@recusado.test") : dest, {}, QStringLiteral("Proposta"),
            QStringLiteral("Segue"), 0, 10, tipo, true, false, false, {}));

        // Today is asked from the database, since the dates are compared with its calendar and not
        // with m_relogio.
        const QDate hoje = valor(QStringLiteral("SELECT CURRENT_DATE()")).toDate();
        QCOMPARE(valor(QStringLiteral("SELECT ULT_DATA_ENVIOEMAIL_PROPOSTA_VENDA FROM tabvendas"))
                         .toDate() == hoje,
                 vendaDatada);
        QCOMPARE(valor(QStringLiteral("SELECT ULT_DATA_ENVIOEMAIL_PROPOSTA_ORCA FROM taborca"))
                         .toDate() == hoje,
                 orcamentoDatado);
        QCOMPARE(testsupport::mensagensRecebidas(dest).size(), recusado ? 0 : 1);
        QCOMPARE(m_tela.mensagens.size(), recusado ? 1 : 0);
    }

    void signatureLookupErrorReachesTheCallerWithTheWindowClosed() {
        sql(QStringLiteral("DROP TABLE tabsenha;"));

        QVERIFY_THROWS_EXCEPTION(
            platform::Error,
            m_email->enviarEmail(m_smtp.host, {}, {}, QStringLiteral("loja@cliente.test"),
                                 QStringLiteral("Loja"), {}, QStringLiteral("a@b.test"), {},
                                 QStringLiteral("Assunto"), QStringLiteral("Corpo"), 2,
                                 m_smtp.portPlain, 0, false, {}, 0));
        // The last progress entry must be the closing one even though an exception left
        // enviarEmail(); otherwise the window would stay on the screen.
        QCOMPARE(m_tela.progresso.last().acao, pbFim);
    }
};

// m_tela takes the place of the screen, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TstEmailErp)
#include "tst_email_erp.moc"
