#include "db/uDM.h"
#include "mail/Alertas.h"
#include "mail/uEmail.h"
#include "net/SmtpClient.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "settings/uMonitor.h"
#include "support/LogSupport.h"
#include "support/SmtpTestServer.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using testsupport::SmtpServer;

// Makes the type known to Qt's meta-type system, which the alertTexts table and its QFETCH rely on
// to carry a whole Alerta as one column.
Q_DECLARE_METATYPE(Alerta)

namespace {

// Returns the recipients of the SMTP envelope in the order the server lists them, duplicates
// included. A message without these keys yields an empty list, because Qt's JSON lookups give an
// undefined value instead of failing.
QStringList envelope(const QJsonObject& m) {
    QStringList rcpt;
    for (const auto& r : m[QStringLiteral("envelope")][QStringLiteral("rcpt_tos")].toArray()) {
        rcpt << r.toString();
    }
    return rcpt;
}

} // namespace

class TstEmailMonitor : public QObject {
    Q_OBJECT

    SmtpServer m_smtp;
    std::unique_ptr<testsupport::TestRoot> m_raiz;
    platform::TestClock m_relogio;
    // m_utils holds this object's address from initTestCase() on, so the presenter has to stay in
    // place. init() clears it by assigning a fresh value to the same object.
    testsupport::RecordingPresenter m_tela;
    TdmUtils m_utils;
    std::unique_ptr<TdmMonitor> m_monitor;
    std::unique_ptr<TdmEmail> m_email;
    QString m_suporte;

private Q_SLOTS:
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(SmtpServer::variables());
        // A QFAIL in initTestCase() keeps Qt Test from running the test functions, so an
        // environment without the server's variables gives one failure that names them instead of
        // a connection error in each test.
        if (!faltando.isEmpty()) {
            QFAIL(qPrintable(faltando));
        }
        net::inicializarCurl();
        m_smtp = SmtpServer::fromEnv();
        m_utils.setPresenter(&m_tela);
    }

    // The maker's no-reply account is the test server's login; its SMTP host is "localhost",
    // whose submission port 587 leads to the test server's STARTTLS port.
    void init() {
        // The folder has to exist before the INI file is written into it. The file is in place
        // before the mailer is constructed, so the test CA is found however early the mailer reads
        // it.
        m_raiz = std::make_unique<testsupport::TestRoot>();
        m_raiz->write(QStringLiteral("TolvMonitor.ini"),
                      "[EMAIL]\r\nCAFILE=" + m_smtp.ca.toUtf8() + "\r\n");
        platform::setClock(&m_relogio);
        m_tela = testsupport::RecordingPresenter();
        m_email = std::make_unique<TdmEmail>(m_utils);
        // The four fields are the requested host and port, then the host and port really used.
        // Port 587 lies below 1024, where binding usually needs extra privileges, so the test
        // server listens elsewhere and is reached by this redirection.
        m_email->setDesviosDeConexao(
            {QStringLiteral("localhost:587:%1:%2").arg(m_smtp.host).arg(m_smtp.portStartTls)});
        m_monitor = std::make_unique<TdmMonitor>(m_utils);
        // The monitor only borrows the mailer; m_email remains the owner and has to outlive the
        // monitor's use of it.
        m_monitor->emailAlertas = m_email.get();
        m_suporte = testsupport::enderecoUnico(QStringLiteral("suporte"),
                                               QStringLiteral("fabricante.test"));
        m_monitor->instalacao.emailEndereco = m_smtp.user;
        m_monitor->instalacao.emailSenha = m_smtp.password;
        m_monitor->instalacao.emailHost = QStringLiteral("localhost");
        m_monitor->instalacao.emailSuporte = m_suporte;
    }

    void cleanup() {
        // The monitor goes first because it points at the mailer. The global clock pointer is then
        // cleared, and the folder goes last, when no mailer or monitor that might still use its
        // files is left.
        m_monitor.reset();
        m_email.reset();
        platform::setClock(nullptr);
        m_raiz.reset();
    }

    // Port 25, authentication off and the name "Loja" go in, while the sender's address and host
    // stay empty. The mail must still arrive on the STARTTLS port, with m_smtp.user in both the
    // envelope and the From header and another display name. The fallback thus replaces the whole
    // sender, not just the empty fields.
    void withoutAnySenderAccountTheMakersAccountSends() {
        // Port and authentication of the settings are overridden by the maker's account.
        m_monitor->enviarEmailMonitor(25, false, QStringLiteral("Assunto"), {}, {},
                                      QStringLiteral("Corpo"), {}, {}, {}, QStringLiteral("Loja"),
                                      QStringLiteral("sslvSSLv23"), {}, QStringLiteral("loja"), {});

        QCOMPARE(m_tela.mensagens.size(), 0);
        // No recipient was passed either; the mail is found here because the monitor adds the
        // support address by itself.
        const QList<QJsonObject> recebidas = testsupport::mensagensRecebidas(m_suporte);
        QCOMPARE(recebidas.size(), 1);
        const QJsonObject& m = recebidas[0];
        QCOMPARE(m[QStringLiteral("envelope")][QStringLiteral("port")].toInt(),
                 m_smtp.portStartTls);
        QCOMPARE(m[QStringLiteral("envelope")][QStringLiteral("mail_from")].toString(),
                 m_smtp.user);
        QCOMPARE(m[QStringLiteral("from")][0][0].toString(), QStringLiteral("Tolvarena"));
        QCOMPARE(m[QStringLiteral("from")][0][1].toString(), m_smtp.user);
    }

    // With address and host given, the configured account stays in charge even though its password
    // is empty, and the send ends in an authentication error. One message shown and no mail
    // received prove that the maker's account did not step in afterwards.
    void onlyThePasswordEmptyDoesNotFallBack() {
        m_monitor->enviarEmailMonitor(m_smtp.portTls, true, QStringLiteral("Assunto"), {}, {},
                                      QStringLiteral("Corpo"), {}, m_smtp.user, m_smtp.host,
                                      QStringLiteral("Loja"), QStringLiteral("sslvSSLv23"), {},
                                      m_smtp.user, {});

        QCOMPARE(m_tela.mensagens.size(), 1);
        QVERIFY2(m_tela.mensagens[0].texto.startsWith(
                     QStringLiteral("Ocorreu um erro ao tentar Autenticar o Envio.\rMotivo: ")),
                 qPrintable(m_tela.mensagens[0].texto));
        QCOMPARE(testsupport::mensagensRecebidas(m_suporte).size(), 0);
    }

    // Qt Test calls this function before init() creates the support address, so the rows hold the
    // word SUPORTE and the test swaps in the real address later.
    void theSupportMailboxIsAlwaysTheLastRecipient_data() {
        QTest::addColumn<QString>("destinatario");
        QTest::addColumn<QStringList>("esperados");
        const QString a =
            testsupport::enderecoUnico(QStringLiteral("ti"), QStringLiteral("cliente.test"));
        const QString b =
            testsupport::enderecoUnico(QStringLiteral("dono"), QStringLiteral("cliente.test"));
        QTest::newRow("no recipient configured: the support mailbox alone")
            << QString() << QStringList{QStringLiteral("SUPORTE")};
        QTest::newRow("two recipients with a comma: three, the support mailbox last")
            << a + QStringLiteral(",") + b << QStringList{a, b, QStringLiteral("SUPORTE")};
        // Duplicates are kept: the configured address gives the first entry and the automatic
        // addition the second, so the envelope lists the same mailbox twice.
        QTest::newRow("the support mailbox configured itself: it stands twice")
            << QStringLiteral("SUPORTE")
            << QStringList{QStringLiteral("SUPORTE"), QStringLiteral("SUPORTE")};
    }
    void theSupportMailboxIsAlwaysTheLastRecipient() {
        QFETCH(QString, destinatario);
        QFETCH(QStringList, esperados);
        // Input and expectation get the same replacement. For the row with two recipients, "a,b"
        // stays as it is and the expected list becomes a, b and the address in m_suporte.
        destinatario.replace(QStringLiteral("SUPORTE"), m_suporte);
        esperados.replaceInStrings(QStringLiteral("SUPORTE"), m_suporte);
        m_monitor->gPorta = m_smtp.portPlain;
        m_monitor->gAutenticacao = false;
        m_monitor->gEmail = QStringLiteral("loja@cliente.test");
        m_monitor->gHost = m_smtp.host;
        m_monitor->gDestinatario = destinatario;
        m_monitor->gHandle = 4321;

        m_monitor->enviarAlerta(alertas::dumpBanco(4321, QStringLiteral("/srv/bkp/x.sql")));

        QCOMPARE(m_tela.mensagens.size(), 0);
        const QList<QJsonObject> recebidas = testsupport::mensagensRecebidas(m_suporte);
        // One message serves all recipients. With three of them the server holds a single mail
        // with three envelope entries, not three mails.
        QCOMPARE(recebidas.size(), 1);
        QCOMPARE(envelope(recebidas[0]), esperados);
        // The To header must name as many addresses as the envelope, so the support mailbox is
        // visible to the other recipients and is not added as a blind copy.
        QCOMPARE(recebidas[0][QStringLiteral("to")].toArray().size(), esperados.size());
        QCOMPARE(recebidas[0][QStringLiteral("subject")].toString(),
                 QStringLiteral("CLIENTE: 4321 ALERTA: erro ao criar o arquivo Dump"));
        QVERIFY(
            recebidas[0][QStringLiteral("parts")][0][QStringLiteral("text")].toString().contains(
                QStringLiteral(
                    "CLIENTE: 4321 ALERTA: Erro ao tentar criar o arquivo Dump/srv/bkp/x.sql")));
    }

    // Alerts are raised when something fails, often because the ERP database is down; the
    // signature lookup must not take the alert down with it.
    void anAlertLeavesWithoutTheSignatureWhenTheDatabaseIsDown() {
        // dm is declared before the mailer that takes its address, so it is destroyed after it.
        TDM dm(m_utils); // its main connection never opened
        TdmEmail comAssinatura(m_utils, &dm);
        m_monitor->emailAlertas = &comAssinatura;
        m_monitor->gPorta = m_smtp.portPlain;
        m_monitor->gEmail = QStringLiteral("loja@cliente.test");
        m_monitor->gHost = m_smtp.host;
        m_monitor->gHandle = 4321;

        m_monitor->enviarAlerta(alertas::dumpBanco(4321, QStringLiteral("/srv/bkp/x.sql")));

        QCOMPARE(m_tela.mensagens.size(), 0);
        const QList<QJsonObject> recebidas = testsupport::mensagensRecebidas(m_suporte);
        QCOMPARE(recebidas.size(), 1);
        QCOMPARE(recebidas[0][QStringLiteral("subject")].toString(),
                 QStringLiteral("CLIENTE: 4321 ALERTA: erro ao criar o arquivo Dump"));
        // The whole list is compared, so the failed signature lookup must leave exactly one log
        // line. It starts with the handle 4321 and ends with the database's own reason; the user
        // sees no message.
        QCOMPARE(testsupport::logLines(),
                 QStringList{QStringLiteral("4321|Alerta|Assinatura do Alerta|Erro|Alerta enviado "
                                            "sem assinatura: A conexao com o banco de dados nao "
                                            "esta aberta")});
        // Outside the alert path the sender still passes the database's error on.
        QVERIFY_THROWS_EXCEPTION(
            platform::Error,
            comAssinatura.enviarEmail(m_smtp.host, {}, {}, QStringLiteral("loja@cliente.test"),
                                      QStringLiteral("Loja"), {}, m_suporte, {},
                                      QStringLiteral("Documento"), QStringLiteral("Corpo"), 2,
                                      m_smtp.portPlain, 0, false, {}, 0));
        // The count is still 1 from the alert above: the direct call threw before any second mail
        // reached the mailbox.
        QCOMPARE(testsupport::mensagensRecebidas(m_suporte).size(), 1);
    }

    // The settings dialog stores each password through criptografarSenha, which checks it the
    // way the settings file will give it back and raises the alert when it would not.
    void aPasswordTheFileCannotKeepRaisesTheAlert_data() {
        QTest::addColumn<QString>("senha");
        QTest::addColumn<bool>("guardavel");
        QTest::newRow("an ordinary password") << QStringLiteral("s3nh@ segura") << true;
        QTest::newRow("a leading blank is lost when read") << QStringLiteral(" segredo") << false;
        QTest::newRow("a line break ends the value") << QStringLiteral("abc\r\ndef") << false;
        QTest::newRow("longer than a value can be read") << QString(513, QLatin1Char('x')) << false;
    }
    void aPasswordTheFileCannotKeepRaisesTheAlert() {
        QFETCH(QString, senha);
        QFETCH(bool, guardavel);
        m_monitor->gPorta = m_smtp.portPlain;
        m_monitor->gEmail = QStringLiteral("loja@cliente.test");
        m_monitor->gHost = m_smtp.host;
        m_monitor->gHandle = 57;

        const QString armazenada = m_monitor->criptografarSenha(senha, QStringLiteral("FTP"));

        // Holds for all four rows, including those that raise the alert. Encryption itself loses
        // nothing; the alert concerns what would come back from the settings file.
        QCOMPARE(m_monitor->descriptografarSenha(armazenada), senha);
        QCOMPARE(testsupport::logLines(),
                 QStringList{guardavel ? QStringLiteral(
                                             "57|Criptografar|Criptografar Senha de FTP|Realizado|")
                                       : QStringLiteral("57|Criptografar|Criptografar Senha de "
                                                        "FTP|Erro|Erro ao tentar gravar a Senha")});
        const QList<QJsonObject> recebidas = testsupport::mensagensRecebidas(m_suporte);
        // A password that can be kept sends no mail at all, so the list is empty in that row and
        // recebidas[0] may be read only inside the branch below.
        QCOMPARE(recebidas.size(), guardavel ? 0 : 1);
        if (!guardavel) {
            const QString texto =
                QStringLiteral("CLIENTE: 57 ALERTA: Erro ao Criptografar a Senha de FTP");
            QCOMPARE(recebidas[0][QStringLiteral("subject")].toString(), texto);
            QVERIFY(recebidas[0][QStringLiteral("parts")][0][QStringLiteral("text")]
                        .toString()
                        .contains(texto));
        }
    }

    void protocolNumber_data() {
        QTest::addColumn<QString>("protocolo");
        QTest::addColumn<int>("numero");
        // Only the exact spelling gives 1. The comparison is case-sensitive, and the other inputs
        // tried here, the empty one included, give 2.
        QTest::newRow("sslvSSLv2 exactly") << "sslvSSLv2" << 1;
        QTest::newRow("another letter case") << "SSLVSSLV2" << 2;
        QTest::newRow("sslvSSLv23") << "sslvSSLv23" << 2;
        QTest::newRow("empty") << "" << 2;
    }
    void protocolNumber() {
        QFETCH(QString, protocolo);
        QFETCH(int, numero);
        QCOMPARE(TdmEmail::numeroDoProtocolo(protocolo), numero);
    }

    void alertTexts_data() {
        QTest::addColumn<Alerta>("alerta");
        QTest::addColumn<QString>("assunto");
        QTest::addColumn<QString>("corpo");
        // Both subject and body open with this prefix, where 7 is the handle passed to each
        // function below.
        const QString c = QStringLiteral("CLIENTE: 7 ALERTA: ");
        QTest::newRow("stored password") << alertas::senhaCriptografada(7, QStringLiteral("FTP"))
                                         << c + "Erro ao Criptografar a Senha de FTP"
                                         << c + "Erro ao Criptografar a Senha de FTP";
        // Folder and file name are passed separately and joined with a slash: "/srv/bkp" and
        // "7_x.zip" become "/srv/bkp/7_x.zip". The subject leaves the path out.
        QTest::newRow("backup upload")
            << alertas::backupFtp(7, QStringLiteral("/srv/bkp"), QStringLiteral("7_x.zip"))
            << c + "erro ao enviar Banco de Dados para FTP"
            << c + "Erro ao tentar enviar Banco de Dados (/srv/bkp/7_x.zip) para o FTP";
        // The texts are compared exactly, so the blank at the end of the body counts, as does the
        // one in the company data row below.
        QTest::newRow("statistics not gathered")
            << alertas::estatisticaUso(7) << c + "erro ao criar a Estatistica de Uso"
            << c + "erro ao criar a Estatistica de Uso ";
        QTest::newRow("statistics XML not written")
            << alertas::estatisticaXml(7, QStringLiteral("/tmp/e.xml"))
            << c + "erro ao criar o arquivo XML"
            << c + "erro ao criar o arquivo XML /tmp/e.xml para o FTP";
        QTest::newRow("statistics XML not uploaded")
            << alertas::estatisticaXmlFtp(7, QStringLiteral("/tmp/e.xml"))
            << c + "Erro ao enviar XML da Estatistica para FTP"
            << c + "Erro ao tentar enviar XML da Estatistica (/tmp/e.xml) para o FTP";
        QTest::newRow("company data not gathered")
            << alertas::tabdollar(7) << c + "erro ao gerar a tabdollar"
            << c + "erro ao criar a tabdollar ";
        QTest::newRow("company data XML not written")
            << alertas::tabdollarXml(7, QStringLiteral("/tmp/d.xml"))
            << c + "erro ao criar o arquivo XML"
            << c + "erro ao criar o arquivo XML /tmp/d.xml para o FTP";
        QTest::newRow("company data XML not uploaded")
            << alertas::tabdollarXmlFtp(7, QStringLiteral("/tmp/d.xml"))
            << c + "Erro ao enviar XML da tabdollar para FTP"
            << c + "Erro ao tentar enviar XML da tabdollar (/tmp/d.xml) para o FTP";
        QTest::newRow("file index not uploaded")
            << alertas::indiceArquivosFtp(7, QStringLiteral("7.xml"))
            << c + "Erro ao enviar XML com os Arquivos para FTP"
            << c + "Erro ao tentar enviar XML da com os Arquivos (7.xml) para o FTP";
        QTest::newRow("overview not uploaded")
            << alertas::visaoGeralFtp(7, QStringLiteral("/tmp/v.xml"))
            << c + "Erro ao enviar XML da Visao Geral para FTP"
            << c + "Erro ao tentar enviar XML da Visao Geral (/tmp/v.xml) para o FTP";
    }
    void alertTexts() {
        QFETCH(Alerta, alerta);
        QFETCH(QString, assunto);
        QFETCH(QString, corpo);
        QCOMPARE(alerta.assunto, assunto);
        QCOMPARE(alerta.corpo, corpo);
    }

    // Stands apart from the table because the expected path contains the test folder, which init()
    // creates only after the table's rows are built. The name joins "Log", the handle and the date
    // as day, month and year: 7 and 4 January 2018 give Log704012018.txt.
    void logAlertNamesTheDaysLogFile() {
        const Alerta alerta = alertas::logSistemaFtp(7, QDate(2018, 1, 4));
        QCOMPARE(alerta.assunto,
                 QStringLiteral("CLIENTE: 7 ALERTA: erro ao enviar Log do Sistema para FTP"));
        QCOMPARE(alerta.corpo, QStringLiteral("CLIENTE: 7 ALERTA: Erro ao tentar enviar Log do "
                                              "Sistema (%1/backup/Log704012018.txt) para o FTP")
                                   .arg(m_raiz->path()));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The .moc include below is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TstEmailMonitor)
#include "tst_email_monitor.moc"
