/*
 * Drives TdmEmail::enviarEmail against an SMTP server described by environment variables, then
 * reads the delivered messages back as JSON to check what a recipient gets. A test looks at three
 * outcomes: the messages found for its own recipient address, the dialogs and progress steps
 * caught by the recording presenter, and the pauses asked of the test clock. initTestCase() must
 * run first, since it prepares curl, loads the server details and connects the presenter. init()
 * and cleanup() then give each test function and data row its own folder, CA setting, clock and
 * screen record. The last test leaves TdmEmail out and calls net::SmtpClient directly on a local
 * socket that never answers.
 */
#include "mail/uEmail.h"
#include "net/SmtpClient.h"
#include "platform/Clock.h"
#include "support/SmtpTestServer.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using testsupport::SmtpServer;

namespace {

const QString kAtencao = QStringLiteral("Atenção");

// The generator is seeded with the size, so a given size yields the same bytes on each run and a
// failure can be repeated. Two calls with equal sizes return identical data, so files that must
// differ need different sizes.
QByteArray bytesAleatorios(int tamanho) {
    // Starting uninitialised is fine only because the loop overwrites every byte.
    QByteArray dados(tamanho, Qt::Uninitialized);
    QRandomGenerator gerador(tamanho);
    for (char& c : dados) {
        c = static_cast<char>(gerador.bounded(256));
    }
    return dados;
}

QStringList enderecos(const QJsonValue& lista) {
    QStringList saida;
    for (const auto& item : lista.toArray()) {
        const QJsonArray par = item.toArray();
        saida << (par[0].toString().isEmpty()
                      ? par[1].toString()
                      : par[0].toString() + QStringLiteral(" <") + par[1].toString() + '>');
    }
    return saida;
}

// Splits the text of the first part at CR LF; a lone LF would stay inside a line and make the
// comparison fail. If the part is absent, the chained JSON lookups give an empty string, hence a
// list with one empty line instead of a crash.
QStringList linhasHtml(const QJsonObject& mensagem) {
    return mensagem[QStringLiteral("parts")][0][QStringLiteral("text")].toString().split(
        QStringLiteral("\r\n"));
}

// A socket on a free loopback port; listening, it is a server that hangs before its greeting
// (the kernel completes the connection, nobody ever answers).
class SocketLocal {
public:
    explicit SocketLocal(bool escutar) : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
        // Zeroing the structure leaves the port at 0, which asks the kernel to pick a free one in
        // bind().
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t tamanho = sizeof(endereco);
        bind(m_fd, reinterpret_cast<sockaddr*>(&endereco), tamanho);
        if (escutar) {
            listen(m_fd, 4);
        }
        // The chosen port is known only after bind(), so it is read back here; it arrives in
        // network byte order, hence the ntohs() below.
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
        m_porta = ntohs(endereco.sin_port);
    }
    ~SocketLocal() { close(m_fd); }
    // The destructor closes the descriptor, so a copy would close the same number twice, perhaps
    // after it had been reused.
    SocketLocal(const SocketLocal&) = delete;
    SocketLocal& operator=(const SocketLocal&) = delete;
    int porta() const { return m_porta; }

private:
    int m_fd;
    int m_porta = 0;
};

// A loopback port where nothing listens.
int portaLivre() {
    // The temporary socket is closed at the end of this statement, so the port number outlives its
    // owner and a connection to it is refused.
    return SocketLocal(false).porta();
}

} // namespace

// Members live for the whole run, and init() renews the ones a test changes. A TdmEmail is created
// inside each test that needs one, so connection redirects set on it do not carry over to the
// next.
class TstEnvioEmail : public QObject {
    Q_OBJECT

    SmtpServer m_smtp;
    // Replaced by init() before each test and released by cleanup(); the helpers below dereference
    // it without a check, so they work only between those two calls.
    std::unique_ptr<testsupport::TestRoot> m_raiz;
    platform::TestClock m_relogio;
    // m_utils keeps a pointer to this object, so it must stay at the same address for the whole
    // run.
    testsupport::RecordingPresenter m_tela;
    TdmUtils m_utils;

    // The installation trusts the test CA for private servers, as a client's TolvMonitor.ini would.
    void confiarEm(const QString& ca) {
        // Needs m_raiz to exist. A test may call it again before sending to change the CA that
        // init() wrote.
        m_raiz->write(QStringLiteral("TolvMonitor.ini"),
                      "[EMAIL]\r\nCAFILE=" + ca.toUtf8() + "\r\n");
    }

    // Creates a file in the current test's folder and returns its full path, ready to be passed as
    // an attachment.
    QString arquivo(const QString& nome, const QByteArray& conteudo) {
        m_raiz->write(nome, conteudo);
        return m_raiz->path(nome);
    }

    // Sends with fixed sender, subject and body, so a test states only what it varies. A null
    // senha means the server's correct password; an empty but non-null one would be passed on as
    // it is. The false near the end goes with a silent success: the tests using this helper expect
    // no message after a good send, while messageAsAMailReaderSeesIt passes true and expects one.
    bool enviar(TdmEmail& email, int porta, int autenticacao, const QString& dest,
                const QString& relatorio = {}, const QString& externos = {},
                const QString& senha = {}) {
        return email.enviarEmail(m_smtp.host, m_smtp.user, senha.isNull() ? m_smtp.password : senha,
                                 QStringLiteral("loja@cliente.test"), QStringLiteral("Loja"),
                                 relatorio, dest, {}, QStringLiteral("Assunto"),
                                 QStringLiteral("Corpo"), 2, porta, autenticacao, false, externos,
                                 0);
    }

private Q_SLOTS:
    // QFAIL leaves this function at once, and Qt Test then runs none of the test functions, so
    // without the environment variables the run stops with their names instead of a series of
    // connection errors.
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(SmtpServer::variables());
        if (!faltando.isEmpty()) {
            QFAIL(qPrintable(faltando));
        }
        // Done once, before anything opens a connection.
        net::inicializarCurl();
        m_smtp = SmtpServer::fromEnv();
        m_utils.setPresenter(&m_tela);
    }

    // Qt Test calls this before each data row as well as before each plain test, so recorded
    // pauses and messages never add up across rows.
    void init() {
        // The folder has to come before confiarEm(), which writes into it.
        m_raiz = std::make_unique<testsupport::TestRoot>();
        confiarEm(m_smtp.ca);
        m_relogio.clearSleeps();
        platform::setClock(&m_relogio);
        // Assigning a fresh value clears the records but keeps the object in place, so the pointer
        // given to m_utils in initTestCase() stays valid.
        m_tela = testsupport::RecordingPresenter();
    }

    // Runs after a failed test too, so the clock is detached and the folder released whatever the
    // outcome.
    void cleanup() {
        platform::setClock(nullptr);
        m_raiz.reset();
    }

    void messageAsAMailReaderSeesIt() {
        // 307207 bytes is one more than a multiple of 3, so the base64 text ends in padding; it
        // also spans thousands of encoded lines, which tests both the line breaks and the final
        // short group.
        const QByteArray relatorio = bytesAleatorios(300 * 1024 + 7);
        const QByteArray planilha = "codigo;nome\r\n1;Ação\r\n";
        const QByteArray foto = bytesAleatorios(4096);
        const QString caminhoRelatorio = arquivo(QStringLiteral("Proposta 12.pdf"), relatorio);
        const QString caminhoPlanilha = arquivo(QStringLiteral("Relação de preços.csv"), planilha);
        const QString caminhoFoto = arquivo(QStringLiteral("foto.png"), foto);
        // Received messages are looked up by recipient, so an address of its own lets a test find
        // its message among the others on the server.
        const QString dest1 = testsupport::enderecoUnico(QStringLiteral("cliente"));
        const QString dest2 = testsupport::enderecoUnico(QStringLiteral("compras"));
        const QString copia = testsupport::enderecoUnico(QStringLiteral("copia"));

        TdmEmail email(m_utils);
        // The recipient text mixes a leading space, a quoted name holding a comma, and a semicolon
        // with spaces around it. The semicolon alone must separate: the expected result is two
        // recipients, with "Silva, João" kept as one name.
        const bool enviado = email.enviarEmail(
            m_smtp.host, m_smtp.user, m_smtp.password, QStringLiteral("loja@cliente.test"),
            QStringLiteral("Loja São João"), caminhoRelatorio,
            QStringLiteral(" \"Silva, João\" <%1> ; %2").arg(dest1, dest2), copia,
            QStringLiteral("Proposta nº 12 – orçamento"), QStringLiteral("A\r\nB"), 2,
            m_smtp.portPlain, 0, true, caminhoPlanilha + '|' + caminhoFoto, 0);

        QVERIFY(enviado);
        QCOMPARE(m_tela.mensagens.size(), 1);
        QCOMPARE(m_tela.mensagens[0].texto, QStringLiteral("E-mail Enviado com Sucesso."));
        QCOMPARE(m_tela.mensagens[0].titulo, kAtencao);
        const QList<QJsonObject> recebidas = testsupport::mensagensRecebidas(dest1);
        QCOMPARE(recebidas.size(), 1);
        const QJsonObject& m = recebidas[0];
        QCOMPARE(m[QStringLiteral("defects")].toArray().size(), 0);
        QCOMPARE(m[QStringLiteral("bare_lf")].toBool(), false);
        // 998 characters is the limit for a mail line, not counting its CR LF.
        QVERIFY(m[QStringLiteral("longest_line")].toInt() <= 998);
        QCOMPARE(m[QStringLiteral("content_type")].toString(), QStringLiteral("multipart/related"));
        QCOMPARE(m[QStringLiteral("type_param")].toString(), QStringLiteral("text/html"));
        QCOMPARE(m[QStringLiteral("subject")].toString(),
                 QStringLiteral("Proposta nº 12 – orçamento"));
        QCOMPARE(enderecos(m[QStringLiteral("from")]),
                 QStringList{QStringLiteral("Loja São João <loja@cliente.test>")});
        QCOMPARE(enderecos(m[QStringLiteral("reply_to")]),
                 QStringList{QStringLiteral("loja@cliente.test")});
        QCOMPARE(enderecos(m[QStringLiteral("to")]),
                 (QStringList{QStringLiteral("Silva, João <%1>").arg(dest1), dest2}));
        QCOMPARE(enderecos(m[QStringLiteral("cc")]), QStringList{copia});
        // The envelope decides who gets the message, so the copy address must be here as well as
        // in the Cc header.
        QCOMPARE(m[QStringLiteral("envelope")][QStringLiteral("rcpt_tos")].toArray(),
                 (QJsonArray{dest1, dest2, copia}));
        QCOMPARE(m[QStringLiteral("envelope")][QStringLiteral("mail_from")].toString(),
                 QStringLiteral("loja@cliente.test"));
        QVERIFY(!m[QStringLiteral("date_parsed")].isNull());
        QVERIFY(m[QStringLiteral("message_id")].toString().startsWith('<'));

        const QJsonArray partes = m[QStringLiteral("parts")].toArray();
        QCOMPARE(partes.size(), 4);
        QCOMPARE(partes[0][QStringLiteral("content_type")].toString(), QStringLiteral("text/html"));
        QCOMPARE(partes[0][QStringLiteral("charset")].toString(), QStringLiteral("utf-8"));
        // The line break in the body "A\r\nB" has to arrive as a br tag, since HTML would show a
        // plain break as a space. Only the first seven lines are compared, so whatever follows the
        // closing html tag is ignored.
        QCOMPARE(linhasHtml(m).mid(0, 7),
                 (QStringList{QStringLiteral("<html>"), QStringLiteral("<head></head>"),
                              QStringLiteral("<body>"), QStringLiteral("A<br>B"),
                              QStringLiteral("<br><br><img src=\"cid:sigfile\" />"),
                              QStringLiteral("</body>"), QStringLiteral("</html>")}));
        // Listed in the order the parts must arrive: the report first, then the further files as
        // they stood in the list separated by "|".
        const struct {
            QString nome;
            QByteArray dados;
        } anexos[] = {{QStringLiteral("Proposta 12.pdf"), relatorio},
                      {QStringLiteral("Relação de preços.csv"), planilha},
                      {QStringLiteral("foto.png"), foto}};
        // Part 0 is the HTML body, so attachment i is part i + 1.
        for (int i = 0; i < 3; ++i) {
            const QJsonValue parte = partes[i + 1];
            QCOMPARE(parte[QStringLiteral("disposition")].toString(), QStringLiteral("attachment"));
            QCOMPARE(parte[QStringLiteral("filename")].toString(), anexos[i].nome);
            // Comparing decoded bytes shows that neither the encoding nor the line handling
            // altered the binary files or the CR LF inside the CSV.
            const QByteArray recebido =
                QByteArray::fromBase64(parte[QStringLiteral("data_b64")].toString().toLatin1());
            QCOMPARE(recebido, anexos[i].dados);
        }
        QCOMPARE(partes[1][QStringLiteral("content_type")].toString(),
                 QStringLiteral("application/pdf"));
    }

    void sendsOverEachKindOfConnection_data() {
        QTest::addColumn<QString>("conexao");
        QTest::addColumn<int>("autenticacao");
        QTest::newRow("clear text, no login even with a user and password given")
            << QStringLiteral("plain") << 0;
        QTest::newRow("login on implicit TLS") << QStringLiteral("tls") << 1;
        QTest::newRow("login on the submission port 587 over STARTTLS")
            << QStringLiteral("587") << 1;
        QTest::newRow("login where CRAM-MD5, DIGEST-MD5 and NTLM are offered and refused")
            << QStringLiteral("mecanismos") << 1;
    }
    // porta is what the client is told to use, and portaDoServidor is where the message must
    // really arrive. They differ only in the "587" case.
    void sendsOverEachKindOfConnection() {
        QFETCH(QString, conexao);
        QFETCH(int, autenticacao);
        TdmEmail email(m_utils);
        int porta = m_smtp.portPlain;
        int portaDoServidor = porta;
        if (conexao == QLatin1String("tls")) {
            porta = portaDoServidor = m_smtp.portTls;
        } else if (conexao == QLatin1String("mecanismos")) {
            porta = portaDoServidor = m_smtp.portTlsMechanisms;
        } else if (conexao == QLatin1String("587")) {
            porta = TdmEmail::kPortaSubmissao;
            portaDoServidor = m_smtp.portStartTls;
            email.setDesviosDeConexao({QStringLiteral("%1:587:%2:%3")
                                           .arg(m_smtp.host, m_smtp.host)
                                           .arg(portaDoServidor)});
        }
        const QString dest = testsupport::enderecoUnico(QStringLiteral("conexao"));

        QVERIFY(enviar(email, porta, autenticacao, dest));

        QCOMPARE(m_tela.mensagens.size(), 0);
        const QList<QJsonObject> recebidas = testsupport::mensagensRecebidas(dest);
        QCOMPARE(recebidas.size(), 1);
        // The port recorded by the server proves which listener took the message, so a send that
        // ended up on another one is noticed.
        QCOMPARE(recebidas[0][QStringLiteral("envelope")][QStringLiteral("port")].toInt(),
                 portaDoServidor);
        // A good send reports one start, three positions and one end; the last position, 100,
        // equals the maximum announced at the start.
        QCOMPARE(m_tela.progresso.size(), 5);
        QCOMPARE(m_tela.progresso[0].acao, pbInicia);
        QCOMPARE(m_tela.progresso[0].titulo, QStringLiteral("Enviando Email..."));
        QCOMPARE(m_tela.progresso[0].anima, QStringLiteral("Copy"));
        QCOMPARE(m_tela.progresso[0].maximo, 100);
        const QList<int> posicoes{m_tela.progresso[1].posicao, m_tela.progresso[2].posicao,
                                  m_tela.progresso[3].posicao};
        QCOMPARE(posicoes, (QList<int>{25, 60, 100}));
        QCOMPARE(m_tela.progresso[4].acao, pbFim);
    }

    // mensagem is the fixed sentence for the stage that failed, and motivo a fragment that must
    // appear in the reason after it.
    void failuresAreShownWithTheirReason_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("motivo");
        const QString conectar = QStringLiteral("Ocorreu um erro ao tentar Conectar com o SMTP.");
        QTest::newRow("nothing listens on the port")
            << "porta fechada" << conectar << QStringLiteral("Não foi possível conectar");
        QTest::newRow("certificate signed by a CA the installation does not trust")
            << "outra CA" << conectar << QStringLiteral("certificado");
        QTest::newRow("login on a clear-text server is never sent unencrypted")
            << "login sem TLS" << conectar << QStringLiteral("TLS");
        QTest::newRow("submission port without STARTTLS")
            << "587 sem STARTTLS" << conectar << QStringLiteral("STARTTLS");
        QTest::newRow("wrong password, reason from the server's reply")
            << "senha errada" << QStringLiteral("Ocorreu um erro ao tentar Autenticar o Envio.")
            << QStringLiteral("535");
        QTest::newRow("login required but the server offers no AUTH: nothing is sent")
            << "sem AUTH" << QStringLiteral("Ocorreu um erro ao tentar Autenticar o Envio.")
            << QStringLiteral("não oferece autenticação (AUTH)");
        QTest::newRow("recipient refused")
            << "recusado" << QStringLiteral("Ocorreu um erro ao tentar Enviar o E-Mail.")
            << QStringLiteral("@recusado.test");
        QTest::newRow("address with a line break")
            << "quebra" << QStringLiteral("Ocorreu um erro ao tentar Enviar o E-Mail.")
            << QStringLiteral("Endereço de e-mail inválido");
    }
    // Starts from settings that would work, a login over implicit TLS with the right password, and
    // each case then changes what it needs to make the send fail.
    void failuresAreShownWithTheirReason() {
        QFETCH(QString, caso);
        QFETCH(QString, mensagem);
        QFETCH(QString, motivo);
        TdmEmail email(m_utils);
        const QString dest = testsupport::enderecoUnico(QStringLiteral("falha"));
        QString destinatarios = dest;
        int porta = m_smtp.portTls;
        // Left null, so enviar() uses the correct password unless the "senha errada" case sets
        // another.
        QString senha;
        if (caso == QLatin1String("porta fechada")) {
            porta = portaLivre();
        } else if (caso == QLatin1String("outra CA")) {
            // The TdmEmail already exists here, so this case also requires the CA setting to be
            // read after construction.
            confiarEm(m_smtp.otherCa);
        } else if (caso == QLatin1String("login sem TLS")) {
            porta = m_smtp.portPlainAuth;
        } else if (caso == QLatin1String("587 sem STARTTLS")) {
            porta = TdmEmail::kPortaSubmissao;
            // Sends port 587 to a clear-text listener, so the client expects STARTTLS and the
            // server does not offer it.
            email.setDesviosDeConexao({QStringLiteral("%1:587:%2:%3")
                                           .arg(m_smtp.host, m_smtp.host)
                                           .arg(m_smtp.portPlainAuth)});
        } else if (caso == QLatin1String("sem AUTH")) {
            porta = m_smtp.portTlsNoAuth;
        } else if (caso == QLatin1String("senha errada")) {
            senha = QStringLiteral("errada");
        } else if (caso == QLatin1String("recusado")) {
            // The first recipient is valid, yet the check at the end expects it to receive
            // nothing: one refused address must stop the whole message.
            destinatarios = dest + QStringLiteral(";ninguem@recusado.test");
        } else if (caso == QLatin1String("quebra")) {
            // If passed on unchanged, the CR LF would end one RCPT command and begin a second one
            // naming dest. The final check on dest would then find a delivered message.
            destinatarios = QStringLiteral("x@y.test\r\nRCPT TO:") + dest;
            porta = m_smtp.portPlain;
        }

        QVERIFY(!enviar(email, porta, 1, destinatarios, {}, {}, senha));

        QCOMPARE(m_tela.mensagens.size(), 1);
        const QString texto = m_tela.mensagens[0].texto;
        // A bare CR separates the two halves. For "senha errada" the text begins "Ocorreu um erro
        // ao tentar Autenticar o Envio.\rMotivo: " and must contain 535 later on.
        QVERIFY2(texto.startsWith(mensagem + QStringLiteral("\rMotivo: ")), qPrintable(texto));
        QVERIFY2(texto.contains(motivo), qPrintable(texto));
        QCOMPARE(m_tela.mensagens[0].titulo, kAtencao);
        // The progress display has to be closed on failure as well, or it would stay on the
        // screen.
        QCOMPARE(m_tela.progresso.last().acao, pbFim);
        QCOMPARE(testsupport::mensagensRecebidas(dest).size(), 0);
    }

    // pausas shows how far the send got: a missing report stops it after the first 3-second pause,
    // a missing further file after the second.
    void missingFilesStopBeforeConnecting_data() {
        QTest::addColumn<bool>("comRelatorio");
        QTest::addColumn<bool>("relatorioExiste");
        QTest::addColumn<QString>("externos");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QList<int>>("pausas");
        QTest::newRow("report not generated")
            << true << false << QString()
            << QStringLiteral("Não foi gerado o Arquivo a ser enviado.") << QList<int>{3000};
        QTest::newRow("further attachment missing")
            << true << true << QStringLiteral("existe.txt|falta.txt")
            << QStringLiteral("O Arquivo %1 não foi encontrado.") << QList<int>{3000, 3000};
    }
    void missingFilesStopBeforeConnecting() {
        QFETCH(bool, comRelatorio);
        QFETCH(bool, relatorioExiste);
        QFETCH(QString, externos);
        QFETCH(QString, mensagem);
        QFETCH(QList<int>, pausas);
        // The path is built whether or not the file is written, so the "not generated" row passes
        // a path to nothing.
        const QString relatorio = m_raiz->path(QStringLiteral("relatorio.pdf"));
        if (relatorioExiste) {
            arquivo(QStringLiteral("relatorio.pdf"), "pdf");
        }
        arquivo(QStringLiteral("existe.txt"), "x");
        QStringList caminhos;
        for (const QString& nome : externos.split('|', Qt::SkipEmptyParts)) {
            caminhos << m_raiz->path(nome);
        }
        const QString dest = testsupport::enderecoUnico(QStringLiteral("arquivo"));
        TdmEmail email(m_utils);

        // The port belongs to a working server and no login is asked for, which leaves the missing
        // file as the cause of the failure.
        QVERIFY(!enviar(email, m_smtp.portPlain, 0, dest, comRelatorio ? relatorio : QString(),
                        caminhos.join('|')));

        QCOMPARE(m_tela.mensagens.size(), 1);
        // The missing file is the last one listed: for "existe.txt|falta.txt" the message must
        // name the full path of falta.txt. The row without further files has no %1, so last() is
        // not called on an empty list.
        QCOMPARE(m_tela.mensagens[0].texto,
                 mensagem.contains(QLatin1String("%1")) ? mensagem.arg(caminhos.last()) : mensagem);
        QCOMPARE(m_relogio.sleeps(), pausas);
        QCOMPARE(m_tela.progresso.last().acao, pbFim);
        QCOMPARE(testsupport::mensagensRecebidas(dest).size(), 0);
    }

    void waitsOnlyForTheFirstFileInUse_data() {
        QTest::addColumn<QString>("abertos");
        QTest::addColumn<QList<int>>("pausas");
        // A file in use costs 49 pauses of 1000 ms; added to the two of 3000 ms, the list holds 51
        // entries, 55 seconds in total.
        QList<int> espera(49, 1000);
        QTest::newRow("nothing in use: only the 3-second waits")
            << QString() << QList<int>{3000, 3000};
        QTest::newRow("report in use: 49 one-second waits, then attached anyway")
            << QStringLiteral("relatorio") << QList<int>{3000, 3000} + espera;
        QTest::newRow("first further file free: the second is not waited for")
            << QStringLiteral("segundo") << QList<int>{3000, 3000};
        QTest::newRow("first further file in use: waited for, the second not")
            << QStringLiteral("primeiro,segundo") << QList<int>{3000, 3000} + espera;
    }
    void waitsOnlyForTheFirstFileInUse() {
        QFETCH(QString, abertos);
        QFETCH(QList<int>, pausas);
        const QString relatorio = arquivo(QStringLiteral("relatorio.pdf"), "relatorio");
        const QString primeiro = arquivo(QStringLiteral("primeiro.txt"), "primeiro");
        const QString segundo = arquivo(QStringLiteral("segundo.txt"), "segundo");
        // Keeps the files open until the test function returns, so they are still in use during
        // the send. QFile cannot be copied, hence the pointers.
        std::vector<std::unique_ptr<QFile>> emUso;
        for (const QString& nome : abertos.split(',', Qt::SkipEmptyParts)) {
            const QString caminho = nome == QLatin1String("relatorio")  ? relatorio
                                    : nome == QLatin1String("primeiro") ? primeiro
                                                                        : segundo;
            emUso.push_back(std::make_unique<QFile>(caminho));
            QVERIFY(emUso.back()->open(QIODevice::ReadWrite));
        }
        const QString dest = testsupport::enderecoUnico(QStringLiteral("espera"));
        TdmEmail email(m_utils);

        // primeiro is listed twice on purpose; the names checked below contain it once, so a
        // repeated path must be attached a single time.
        QVERIFY(enviar(email, m_smtp.portPlain, 0, dest, relatorio,
                       primeiro + '|' + segundo + '|' + primeiro));

        QCOMPARE(m_relogio.sleeps(), pausas);
        const QList<QJsonObject> recebidas = testsupport::mensagensRecebidas(dest);
        QCOMPARE(recebidas.size(), 1);
        QStringList nomes;
        for (const auto& parte : recebidas[0][QStringLiteral("parts")].toArray()) {
            nomes << parte[QStringLiteral("filename")].toString();
        }
        // The leading empty name is the HTML body, which has no file name. The list is the same
        // for all rows, so a file still in use after the waits is attached too.
        QCOMPARE(nomes,
                 (QStringList{QString(), QStringLiteral("relatorio.pdf"),
                              QStringLiteral("primeiro.txt"), QStringLiteral("segundo.txt")}));
    }

    // Uses a second process, since the other tests open the files from within this one. A free
    // file and a file that does not exist must both count as not in use.
    void fileHeldByAnotherProgramIsInUse() {
        const QString caminho = arquivo(QStringLiteral("aberto.pdf"), "conteudo");
        TdmEmail email(m_utils);
        QVERIFY(!email.arquivoEmUso(caminho));
        QVERIFY(!email.arquivoEmUso(m_raiz->path(QStringLiteral("nao-existe.pdf"))));

        QProcess outro;
        // The shell opens the file on descriptor 3 and only then prints "pronto", so output means
        // the file is already held. The second exec turns the shell into sleep, which inherits the
        // descriptor; kill() therefore ends the very process holding the file, with no child left
        // to keep it open. The "sh" argument fills $0, making the path $1.
        outro.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("exec 3<\"$1\"; echo pronto; exec sleep 60"),
                     QStringLiteral("sh"), caminho});
        QVERIFY(outro.waitForReadyRead(10000));
        // Stored instead of checked at once, because a failing QVERIFY would return before the
        // process is stopped below.
        const bool enquantoAberto = email.arquivoEmUso(caminho);
        outro.kill();
        // Waiting for the exit ensures the descriptor is closed before the last check.
        outro.waitForFinished();

        QVERIFY(enquantoAberto);
        QVERIFY(!email.arquivoEmUso(caminho));
    }

    // Puts line breaks followed by a Bcc header in both the sender name and the subject, and
    // expects them to arrive as plain text.
    void headerTextCannotAddHeaders() {
        const QString dest = testsupport::enderecoUnico(QStringLiteral("injecao"));
        const QString intruso = testsupport::enderecoUnico(QStringLiteral("intruso"));
        TdmEmail email(m_utils);

        QVERIFY(email.enviarEmail(m_smtp.host, {}, {}, QStringLiteral("loja@cliente.test"),
                                  QStringLiteral("Loja\r\nBcc: ") + intruso, {}, dest, {},
                                  QStringLiteral("Oi\r\nBcc: ") + intruso +
                                      QStringLiteral("\r\n\r\ncorpo falso"),
                                  QStringLiteral("corpo"), 2, m_smtp.portPlain, 0, false, {}, 0));

        const QList<QJsonObject> recebidas = testsupport::mensagensRecebidas(dest);
        QCOMPARE(recebidas.size(), 1);
        const QJsonObject& m = recebidas[0];
        QVERIFY(!m[QStringLiteral("header_names")].toArray().contains(QStringLiteral("Bcc")));
        // Each CR and each LF becomes one space: "Oi\r\nBcc: " turns into "Oi  Bcc: " with two
        // spaces, and the double break before "corpo falso" into four.
        QCOMPARE(m[QStringLiteral("subject")].toString(),
                 QStringLiteral("Oi  Bcc: ") + intruso + QStringLiteral("    corpo falso"));
        // With dest as the only envelope recipient, the address placed in the header text gets no
        // copy.
        QCOMPARE(m[QStringLiteral("envelope")][QStringLiteral("rcpt_tos")].toArray(),
                 QJsonArray{dest});
        QCOMPARE(m[QStringLiteral("defects")].toArray().size(), 0);
    }

    void hungServerEndsAsAConnectionError() {
        // Must stay alive until the send ends; once closed, the connection would be refused and
        // the timeout never reached.
        SocketLocal mudo(true);
        net::SmtpSettings cfg;
        cfg.host = QStringLiteral("127.0.0.1");
        cfg.port = mudo.porta();
        // One second each keeps the test short, as it has to wait for a limit to expire.
        cfg.connectTimeoutSeconds = 1;
        cfg.responseTimeoutSeconds = 1;
        // An empty body is enough, because without a greeting the exchange never gets as far as
        // the message data.
        struct Vazia : net::MessageSource {
            std::size_t read(char*, std::size_t) override { return 0; }
        } vazia;
        try {
            net::SmtpClient(cfg).send(QStringLiteral("a@b.test"), {QStringLiteral("c@d.test")},
                                      vazia);
            QFAIL("a server that never greets must fail the send");
        } catch (const net::SmtpError& e) {
            // The TCP connection itself succeeds, but a server that has not greeted yet still
            // counts as a failure to connect.
            QCOMPARE(e.stage(), net::SmtpStage::Connect);
            QVERIFY2(e.mensagem().contains(QStringLiteral("não respondeu a tempo")),
                     qPrintable(e.mensagem()));
        }
    }
};

// Runs the tests under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstEnvioEmail)
#include "tst_envio_email.moc"
