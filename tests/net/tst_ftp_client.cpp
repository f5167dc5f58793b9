// The FTP client against the real pyftpdlib of scripts/test: what reaches the server, what the
// client sends, and the stage and reason of every failure.
#include "net/Curl.h"
#include "net/FtpClient.h"
#include "support/FtpTestServer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <curl/curl.h>
#include <sys/stat.h>

using net::FtpClient;
using net::FtpError;
using net::FtpStage;
using net::FtpTls;
using testsupport::FtpServer;

// Test data columns travel through QVariant, so both enums must be known to the meta-type system
// before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(net::FtpStage)
Q_DECLARE_METATYPE(net::FtpTls)

namespace {

// Bytes an ASCII-mode transfer or a text conversion would change.
const QByteArray kBinario = QByteArray("linha 1\r\nlinha 2\n\x00\xFF\x1A fim\r", 22);

// Id128 writes the UUID as 32 hexadecimal digits without braces or dashes, and the first 12 are
// kept: "tls-" becomes something like "tls-3f9a0c52b7e1".
QString unico(const QString& prefixo) {
    return prefixo + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The permission bits of a file, as `ls -l` shows them.
unsigned modo(const QString& caminho) {
    // lstat looks at the path itself and does not follow a symbolic link. The mask leaves at most
    // 07777 (4095), so the failure value 0xFFFF (65535) can never equal a real mode.
    struct stat info {};
    return ::lstat(QFile::encodeName(caminho).constData(), &info) == 0 ? info.st_mode & 07777
                                                                       : 0xFFFF;
}

// Matches the start of a command, for those whose arguments the test cannot predict, such as PORT
// with its address and port. An empty list gives false.
bool contemComando(const QStringList& comandos, const QString& inicio) {
    return std::any_of(comandos.begin(), comandos.end(),
                       [&inicio](const QString& c) { return c.startsWith(inicio); });
}

} // namespace

// The remote folder and the local directory are shared by the whole run, so tests that place files
// in the remote folder take their names from unico() to keep apart.
class TstFtpClient : public QObject {
    Q_OBJECT

    FtpServer m_ftp;
    QTemporaryDir m_local;
    QString m_pastaRemota; // relative to the maker's home, made fresh for this run

    // Fills in host, port, account and CA file; a port of 0 stands for the plain listener. The TLS
    // choice and the data mode stay at the client's defaults, and a test that wants another value
    // sets it after this call.
    void entrarComoFabricante(FtpClient& c, int porta = 0) {
        c.setHost(m_ftp.host);
        c.setPort(porta == 0 ? m_ftp.port : porta);
        c.setUser(m_ftp.user);
        c.setPassword(m_ftp.password);
        c.setCaFile(m_ftp.ca);
    }
    QString local(const QString& nome) const { return m_local.filePath(nome); }
    // The path of a remote file on disk, which lets a test prepare or inspect the server's files
    // without going through the client under test. It needs the server's root to be reachable from
    // this machine.
    QString remoto(const QString& nome) const {
        return QDir(m_ftp.root).filePath(m_pastaRemota + QLatin1Char('/') + nome);
    }

private Q_SLOTS:
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(FtpServer::variables());
        // Must pass before fromEnv() reads the same variables; a failure here makes Qt Test skip
        // the test functions.
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        net::inicializarCurl();
        m_ftp = FtpServer::fromEnv();
        // Has no leading slash because it is joined to the server's root on disk; the tests add
        // the slash when they use it in an FTP command.
        m_pastaRemota = unico(QStringLiteral("web/cliente-ftp-"));
        testsupport::criarPastaRemota(m_ftp.root, m_pastaRemota);
    }

    void storeReplacesTheRemoteFileAndRetrieveBringsItBack_data() {
        QTest::addColumn<bool>("passivo");
        QTest::addColumn<QString>("abreDados");
        // The second column is the command that opens the data connection: with PASV the client
        // connects to the server, with PORT the server connects back. The space after PORT is
        // there because its arguments follow.
        QTest::newRow("passive") << true << "PASV";
        QTest::newRow("active") << false << "PORT ";
    }
    void storeReplacesTheRemoteFileAndRetrieveBringsItBack() {
        QFETCH(bool, passivo);
        QFETCH(QString, abreDados);
        const QString nome = unico(QStringLiteral("arquivo-")) + QStringLiteral(".zip");
        // A longer file already there: a plain STOR replaces it, no append and no new name.
        testsupport::gravarArquivo(remoto(nome), QByteArray(4096, 'x'));
        testsupport::gravarArquivo(local(nome), kBinario);
        FtpClient c;
        entrarComoFabricante(c);
        c.setPassive(passivo);

        c.connect();
        c.changeDir(QLatin1Char('/') + m_pastaRemota);
        c.store(local(nome), nome);

        // The new content is much shorter than the 4096 bytes it replaces, so an append or a
        // leftover tail would make this comparison fail.
        QCOMPARE(testsupport::lerArquivo(remoto(nome)), kBinario);
        QCOMPARE(c.currentDir(), QLatin1Char('/') + m_pastaRemota);
        const QStringList comandos = c.transcript();
        // contains() compares whole commands, so the folder, the binary type and the bare file
        // name must have been sent exactly like this.
        QVERIFY2(comandos.contains(QStringLiteral("CWD /") + m_pastaRemota),
                 qPrintable(comandos.join('|')));
        QVERIFY2(comandos.contains(QStringLiteral("TYPE I")), qPrintable(comandos.join('|')));
        QVERIFY2(comandos.contains(QStringLiteral("STOR ") + nome), qPrintable(comandos.join('|')));
        QVERIFY2(contemComando(comandos, abreDados), qPrintable(comandos.join('|')));
        // The transcript records that a password was sent but masks it; the check on the next line
        // makes sure the real one appears nowhere else in it.
        QVERIFY2(comandos.contains(QStringLiteral("PASS ****")), qPrintable(comandos.join('|')));
        QVERIFY(!comandos.join('|').contains(m_ftp.password));

        const QString devolvido = local(QStringLiteral("devolvido-") + nome);
        // Longer than the file about to arrive, so a retrieve that wrote over it without replacing
        // it would leave 'y' bytes at the end.
        testsupport::gravarArquivo(devolvido, QByteArray(9000, 'y'));
        c.retrieve(nome, devolvido);
        QCOMPARE(testsupport::lerArquivo(devolvido), kBinario);
        c.disconnect();
        QVERIFY(!c.connected());
    }

    // Each failure says where the session broke; a failed retrieve keeps the local file.
    void failuresNameTheirStage_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<FtpStage>("etapa");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("nothing listens")
            << "porta" << FtpStage::Connect << "Não foi possível conectar ao servidor FTP";
        // The 2 s in the expected text come from the setTimeouts(2, 2) call in the test body.
        QTest::newRow("server never greets")
            << "mudo" << FtpStage::Connect << "não concluiu a conexão e o login em 2 s";
        QTest::newRow("wrong password")
            << "senha" << FtpStage::Login << "Usuário ou senha recusados pelo servidor FTP";
        // 550 is the reply code of the server, expected to be carried into the client's message.
        QTest::newRow("missing folder") << "pasta" << FtpStage::ChangeDir << "550";
        QTest::newRow("missing remote file") << "buscar" << FtpStage::Fetch << "550";
        QTest::newRow("missing local file") << "enviar" << FtpStage::Send << "não pôde ser aberto";
    }
    void failuresNameTheirStage() {
        QFETCH(QString, caso);
        QFETCH(FtpStage, etapa);
        QFETCH(QString, motivo);
        testsupport::ServidorMudo mudo;
        FtpClient c;
        entrarComoFabricante(c);
        const QTemporaryDir pasta;
        const QString destino = pasta.filePath(QStringLiteral("anterior.txt"));
        // The file exists in all cases, though only "buscar" names it as a target; the checks
        // after the try block then hold for each row.
        testsupport::gravarArquivo(destino, "conteudo anterior");
        try {
            // Settings that break the connection or the login are changed before connect(), so
            // these cases end there and never reach the folder change.
            if (caso == QLatin1String("porta")) {
                c.setPort(testsupport::portaSemServidor());
            } else if (caso == QLatin1String("mudo")) {
                c.setPort(mudo.port());
                c.setTimeouts(2, 2);
            } else if (caso == QLatin1String("senha")) {
                c.setPassword(QStringLiteral("errada"));
            }
            c.connect();
            // The cases that should fail later get the real folder, so that the error can only
            // come from the transfer.
            c.changeDir(caso == QLatin1String("pasta") ? QStringLiteral("/nao/existe")
                                                       : QLatin1Char('/') + m_pastaRemota);
            if (caso == QLatin1String("buscar")) {
                c.retrieve(QStringLiteral("nao-existe.zip"), destino);
            } else if (caso == QLatin1String("enviar")) {
                c.store(local(QStringLiteral("nao-existe.zip")), QStringLiteral("x.zip"));
            }
            // Reached only when nothing was thrown; QFAIL returns from the function, so the checks
            // below are not run.
            QFAIL("no error raised");
        } catch (const FtpError& e) {
            QCOMPARE(e.stage(), etapa);
            QVERIFY2(e.mensagem().contains(motivo), qPrintable(e.mensagem()));
        }
        QCOMPARE(testsupport::lerArquivo(destino), QByteArray("conteudo anterior"));
        // Hidden files are listed too, so a temporary file left by a failed retrieve would be seen
        // even under a dotted name.
        QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("anterior.txt")});
    }

    // Names and folders travel inside FTP commands: nothing of them may end one command and
    // start another, and a remote name is a bare file name.
    void namesThatWouldChangeTheCommandAreRefused_data() {
        QTest::addColumn<QString>("pasta");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<FtpStage>("etapa");
        // Sent as it stands, this folder would end the CWD command at the line break and make the
        // server read "DELE x" as a second command.
        QTest::newRow("line break in the folder") << "/web\r\nDELE x"
                                                  << "a.zip" << FtpStage::ChangeDir;
        QTest::newRow("line break in the name") << ""
                                                << "a.zip\r\nDELE x" << FtpStage::Send;
        QTest::newRow("folder in the name") << ""
                                            << "../a.zip" << FtpStage::Send;
    }
    void namesThatWouldChangeTheCommandAreRefused() {
        QFETCH(QString, pasta);
        QFETCH(QString, nome);
        QFETCH(FtpStage, etapa);
        // The local file has to exist: a missing one also fails at the Send stage, and the test
        // would then pass for the wrong reason.
        testsupport::gravarArquivo(local(QStringLiteral("a.zip")), kBinario);
        FtpClient c;
        entrarComoFabricante(c);
        c.connect();
        // Counted after the login, so the comparison at the end covers only what changeDir() and
        // store() sent.
        const qsizetype enviados = c.transcript().size();
        try {
            // An empty folder skips the CWD, leaving the file name as the only thing that can be
            // refused.
            if (!pasta.isEmpty()) {
                c.changeDir(pasta);
            }
            c.store(local(QStringLiteral("a.zip")), nome);
            QFAIL("no error raised");
        } catch (const FtpError& e) {
            QCOMPARE(e.stage(), etapa);
        }
        // An unchanged count shows that the refusal came before any command left the client, not
        // from a reply of the server.
        QCOMPARE(c.transcript().size(), enviados);
    }

    // The TLS listener refuses any login before AUTH TLS, so a login there proves the session
    // was encrypted; the plain listener does not know AUTH at all.
    void tlsChoice_data() {
        QTest::addColumn<FtpTls>("tls");
        QTest::addColumn<bool>("servidorTls");
        QTest::addColumn<bool>("outraCa");
        QTest::addColumn<bool>("passivo");
        QTest::addColumn<int>("falha"); // -1 when the upload succeeds, else the FtpStage
        QTest::addColumn<QString>("motivo");
        const int ok = -1;
        QTest::newRow("always, TLS server") << FtpTls::Always << true << false << true << ok << "";
        QTest::newRow("always, TLS server, active data")
            << FtpTls::Always << true << false << false << ok << "";
        // Differs from "when offered" with the same server: there the session goes on in clear,
        // here it must stop at the Connect stage.
        QTest::newRow("always, server without TLS: nothing sent")
            << FtpTls::Always << false << false << true << int(FtpStage::Connect)
            << "não oferece conexão segura";
        QTest::newRow("always, certificate of an unknown CA")
            << FtpTls::Always << true << true << true << int(FtpStage::Connect)
            << "não pôde ser verificado";
        QTest::newRow("when offered, TLS server")
            << FtpTls::WhenOffered << true << false << true << ok << "";
        QTest::newRow("when offered, TLS server, active data")
            << FtpTls::WhenOffered << true << false << false << ok << "";
        QTest::newRow("when offered, server without TLS")
            << FtpTls::WhenOffered << false << false << true << ok << "";
        QTest::newRow("when offered, server without TLS, active data")
            << FtpTls::WhenOffered << false << false << false << ok << "";
        QTest::newRow("when offered, certificate of an unknown CA")
            << FtpTls::WhenOffered << true << true << true << int(FtpStage::Connect)
            << "não pôde ser verificado";
        QTest::newRow("never, server without TLS")
            << FtpTls::Never << false << false << true << ok << "";
        // The client is content to go on in clear, so the failure comes from the server at the
        // login, with its own 550 reply.
        QTest::newRow("never, TLS server refuses the clear login")
            << FtpTls::Never << true << false << true << int(FtpStage::Login) << "550";
    }
    void tlsChoice() {
        QFETCH(FtpTls, tls);
        QFETCH(bool, servidorTls);
        QFETCH(bool, outraCa);
        QFETCH(bool, passivo);
        QFETCH(int, falha);
        QFETCH(QString, motivo);
        const QString nome = unico(QStringLiteral("tls-")) + QStringLiteral(".zip");
        testsupport::gravarArquivo(local(nome), kBinario);
        FtpClient c;
        entrarComoFabricante(c, servidorTls ? m_ftp.tlsPort : m_ftp.port);
        c.setTls(tls);
        c.setPassive(passivo);
        // Has to come after entrarComoFabricante(), which sets the CA file that does match the
        // server.
        if (outraCa) {
            c.setCaFile(m_ftp.otherCa);
        }
        try {
            c.connect();
            c.changeDir(QLatin1Char('/') + m_pastaRemota);
            c.store(local(nome), nome);
            // Getting this far means the upload worked, which is right only for the rows marked
            // -1; the catch block checks the reverse.
            QVERIFY2(falha == -1, "the session should have failed");
            QCOMPARE(testsupport::lerArquivo(remoto(nome)), kBinario);
        } catch (const FtpError& e) {
            QVERIFY2(falha != -1, qPrintable(e.mensagem()));
            QCOMPARE(int(e.stage()), falha);
            QVERIFY2(e.mensagem().contains(motivo), qPrintable(e.mensagem()));
        }
        // Read after the try block, so the same checks apply to sessions that succeeded and to
        // those that failed.
        const QStringList comandos = c.transcript();
        const bool autenticou = comandos.contains(QStringLiteral("AUTH TLS"));
        // AUTH TLS is expected even where the server has no TLS: "when offered" finds out by
        // asking, and only "never" leaves the command out.
        QCOMPARE(autenticou, tls != FtpTls::Never);
        if (tls == FtpTls::Always || outraCa) {
            // No account data before the session is encrypted and the server verified.
            QVERIFY2(!contemComando(comandos, QStringLiteral("USER")) || falha == -1,
                     qPrintable(comandos.join('|')));
        }
        // PROT P asks for encrypted data connections. Active mode is left out because, depending
        // on the libcurl in use, the check below demands the opposite.
        if (servidorTls && falha == -1 && passivo) {
            QVERIFY2(comandos.contains(QStringLiteral("PROT P")), qPrintable(comandos.join('|')));
        }
        // libcurl 7.88 would send an active data connection in clear after PROT P: the client
        // must have asked for clear data instead.
        if (!passivo && curl_version_info(CURLVERSION_NOW)->version_num < 0x080000) {
            QVERIFY2(!comandos.contains(QStringLiteral("PROT P")), qPrintable(comandos.join('|')));
        }
    }

    void tlsChoiceFromSettingsText_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<FtpTls>("esperado");
        // A setting that is absent reads as empty text and gives the middle choice, not an error.
        QTest::newRow("absent") << "" << FtpTls::WhenOffered;
        QTest::newRow("always") << "always" << FtpTls::Always;
        // Surrounding blanks and letter case are ignored, while the blank between the two words is
        // part of the value.
        QTest::newRow("when offered, other case and blanks")
            << " When Offered " << FtpTls::WhenOffered;
        QTest::newRow("never") << "NEVER" << FtpTls::Never;
    }
    void tlsChoiceFromSettingsText() {
        QFETCH(QString, texto);
        QFETCH(FtpTls, esperado);
        QCOMPARE(net::ftpTlsDeTexto(texto, QStringLiteral("x.ini")), esperado);
    }
    // Text that is not one of the known choices raises an error; it does not fall back to the
    // choice used for an absent setting.
    void unknownTlsChoiceIsAnError() {
        QVERIFY_THROWS_EXCEPTION(
            platform::Error, net::ftpTlsDeTexto(QStringLiteral("sim"), QStringLiteral("x.ini")));
    }

    // A server that has once completed TLS is remembered; when TLS then disappears (a machine in
    // the middle hiding AUTH TLS) the account is never sent in clear, unless a technician chose
    // "never" for that server, which also makes the program forget it.
    void serverThatStopsOfferingTls_data() {
        QTest::addColumn<FtpTls>("tls");
        QTest::addColumn<bool>("conecta");
        QTest::addColumn<bool>("lembradoDepois");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("when offered: refused before USER")
            << FtpTls::WhenOffered << false << true << "o servidor deixou de oferecer TLS";
        QTest::newRow("always: refused before USER")
            << FtpTls::Always << false << true << "não oferece conexão segura";
        QTest::newRow("never: the technician's choice, the server forgotten")
            << FtpTls::Never << true << false << "";
    }
    // Runs in two steps: a first session completes TLS and gets the server remembered, then the
    // server hides TLS and a new client connects with the choice of the row. The server is one the
    // test controls, because its behaviour has to change half way.
    void serverThatStopsOfferingTls() {
        QFETCH(FtpTls, tls);
        QFETCH(bool, conecta);
        QFETCH(bool, lembradoDepois);
        QFETCH(QString, motivo);
        testsupport::FtpServidorProprio servidor(true);
        const QTemporaryDir estado;
        const QString memoria = estado.filePath(QStringLiteral("TolvarenaFtpTls.ini"));
        const QString linha = QStringLiteral("servidor=127.0.0.1:%1").arg(servidor.port());
        // Reads the file again on each call, so it shows the state at that moment. It compares
        // whole lines, so port 2121 is not mistaken for 21210.
        const auto lembrado = [&] {
            return QString::fromUtf8(testsupport::lerArquivo(memoria))
                .split(QLatin1Char('\n'))
                .contains(linha);
        };
        // Gives all the clients of this test the same server, account and memory file, so that the
        // TLS choice is the only thing that differs between them.
        const auto entrar = [&](FtpClient& c, FtpTls escolha) {
            c.setHost(QStringLiteral("127.0.0.1"));
            c.setPort(servidor.port());
            c.setUser(servidor.user());
            c.setPassword(servidor.password());
            c.setCaFile(m_ftp.ca);
            c.setTls(escolha);
            c.setTlsMemoryFile(memoria);
        };
        {
            // Under the usual umask: the state file is owner-only all the same.
            const mode_t anterior = ::umask(022);
            FtpClient c;
            entrar(c, FtpTls::WhenOffered);
            c.connect();
            ::umask(anterior);
            // Makes sure the first session really used TLS; without that there would be nothing to
            // remember and the second step would prove nothing.
            QVERIFY2(c.transcript().contains(QStringLiteral("PROT P")),
                     qPrintable(c.transcript().join('|')));
            QVERIFY(lembrado());
            // A file created the ordinary way under umask 022 would come out as 0644, so 0600
            // shows that the client restricts the mode itself.
            QCOMPARE(modo(memoria), 0600u);
        }

        servidor.esconderTls(true);
        // The first session sent USER as well; counting its commands lets the check below look
        // only at those of the second.
        const qsizetype antes = servidor.comandosRecebidos().size();
        FtpClient c;
        entrar(c, tls);
        try {
            c.connect();
            QVERIFY2(conecta, "the session should have been refused");
        } catch (const FtpError& e) {
            QVERIFY2(!conecta, qPrintable(e.mensagem()));
            QCOMPARE(e.stage(), FtpStage::Connect);
            QVERIFY2(e.mensagem().contains(motivo), qPrintable(e.mensagem()));
        }
        const QStringList depois = servidor.comandosRecebidos().mid(antes);
        // Uses what the server received and not the client's transcript, so it covers what really
        // went over the wire. USER must arrive exactly when the row expects a connection.
        QCOMPARE(contemComando(depois, QStringLiteral("USER ")), conecta);
        // A refused session must leave the server remembered, otherwise simply trying again would
        // send the account in clear.
        QCOMPARE(lembrado(), lembradoDepois);
        if (!lembradoDepois) {
            // Forgotten: "when offered" talks to it in clear again, as to any server without TLS.
            FtpClient depoisDoTecnico;
            entrar(depoisDoTecnico, FtpTls::WhenOffered);
            // If the server were still remembered, this connection would be refused just as in the
            // first row.
            depoisDoTecnico.connect();
            QVERIFY(depoisDoTecnico.connected());
        }
    }

    // A memory someone else could have edited is no memory: every session refuses to start.
    void tlsMemoryOthersCanChangeIsRefused() {
        const QTemporaryDir estado;
        const QString memoria = estado.filePath(QStringLiteral("TolvarenaFtpTls.ini"));
        // The entry names a different server from the one used below: the session is refused
        // because of the file's permissions, whatever the file says.
        testsupport::gravarArquivo(memoria, "servidor=outro:21\n");
        QVERIFY(QFile::setPermissions(memoria, QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ReadGroup | QFile::WriteGroup));
        FtpClient c;
        entrarComoFabricante(c);
        c.setTlsMemoryFile(memoria);
        try {
            c.connect();
            QFAIL("no error raised");
        } catch (const FtpError& e) {
            QCOMPARE(e.stage(), FtpStage::Connect);
            // The message has to name the file, so that whoever reads it knows which permissions
            // to correct.
            QVERIFY2(e.mensagem().contains(memoria), qPrintable(e.mensagem()));
        }
        // The refusal comes before the first command, so the server has seen no part of the
        // session.
        QVERIFY(c.transcript().isEmpty());
    }

    // libcurl 7.88 does not bound a download whose size the server does not announce (pyftpdlib
    // announces none): the bound is the client's own.
    void retrieveRefusesAFileOverItsBound_data() {
        QTest::addColumn<int>("tamanho");
        QTest::addColumn<bool>("aceito");
        // The bound itself is still allowed: 100000 bytes pass and 100001 are refused.
        QTest::newRow("exactly the bound") << 100000 << true;
        QTest::newRow("one byte over the bound") << 100001 << false;
    }
    void retrieveRefusesAFileOverItsBound() {
        QFETCH(int, tamanho);
        QFETCH(bool, aceito);
        const QString nome = unico(QStringLiteral("limite-")) + QStringLiteral(".xml");
        testsupport::gravarArquivo(remoto(nome), QByteArray(tamanho, 'x'));
        const QTemporaryDir pasta;
        const QString destino = pasta.filePath(QStringLiteral("indice.xml"));
        testsupport::gravarArquivo(destino, "anterior");
        FtpClient c;
        entrarComoFabricante(c);
        c.connect();
        c.changeDir(QLatin1Char('/') + m_pastaRemota);
        const mode_t umaskAnterior = ::umask(022);
        // QCOMPARE and QVERIFY leave the function when they fail, so the guard is what puts the
        // umask back on all paths.
        const auto restaurar = qScopeGuard([umaskAnterior] { ::umask(umaskAnterior); });
        try {
            // The third argument is the bound in bytes, the same number that the refusal message
            // must quote.
            c.retrieve(nome, destino, 100000);
            QVERIFY2(aceito, "the file should have been refused");
            QCOMPARE(testsupport::lerArquivo(destino).size(), tamanho);
        } catch (const FtpError& e) {
            QVERIFY2(!aceito, qPrintable(e.mensagem()));
            QCOMPARE(e.stage(), FtpStage::Fetch);
            QVERIFY2(e.mensagem().contains(QStringLiteral("passa do limite de 100000 bytes")),
                     qPrintable(e.mensagem()));
            // The excess shows up only while data is arriving, yet the earlier file must be
            // untouched, so the download cannot be written straight over it.
            QCOMPARE(testsupport::lerArquivo(destino), QByteArray("anterior"));
        }
        // Holds for both rows: neither an accepted nor a refused download may leave a temporary
        // file beside the target.
        QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("indice.xml")});
        if (aceito) {
            // Under umask 022 an ordinary new file would be 0644; the retrieved one must be
            // readable and writable by its owner alone.
            QCOMPARE(modo(destino), 0600u);
        }
    }

    // A server that stops answering after the login, between commands or in the middle of a
    // transfer, ends the operation at the bound instead of holding the program.
    void serverThatStopsAnsweringEndsAtTheBound_data() {
        QTest::addColumn<bool>("duranteTransferencia");
        QTest::newRow("before STOR is answered") << false;
        QTest::newRow("in the middle of the data") << true;
    }
    void serverThatStopsAnsweringEndsAtTheBound() {
        QFETCH(bool, duranteTransferencia);
        // Declared before the client, so it is destroyed after it; the progress handler below
        // holds a reference to it.
        testsupport::FtpServidorProprio servidor;
        // Larger than every socket buffer between the two ends, so the data must stall.
        const QString grande = local(QStringLiteral("grande.bin"));
        {
            QFile f(grande);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // resize() gives the file its 64 MiB (67108864 bytes) without the test having to write
            // them.
            QVERIFY(f.resize(64 * 1024 * 1024));
        }
        FtpClient c;
        c.setHost(QStringLiteral("127.0.0.1"));
        c.setPort(servidor.port());
        c.setUser(servidor.user());
        c.setPassword(servidor.password());
        c.setTls(FtpTls::Never);
        // The same 2 s appear in the message expected below, so the two have to change together.
        c.setTimeouts(2, 2);
        c.connect();
        c.changeDir(QStringLiteral("/"));
        if (duranteTransferencia) {
            // Freezes the server at the first report of bytes sent, when the transfer is known to
            // be under way. The second argument is not needed here.
            c.setProgressHandler([&servidor](qint64 feito, qint64) {
                if (feito > 0) {
                    servidor.congelar();
                }
            });
        } else {
            // The login and the folder change have already been answered, so the next thing to go
            // without a reply is the upload.
            servidor.congelar();
        }
        try {
            c.store(grande, QStringLiteral("grande.bin"));
            QFAIL("no error raised");
        } catch (const FtpError& e) {
            QCOMPARE(e.stage(), FtpStage::Send);
            // Both ways of stalling must end in libcurl's timeout code, which tells them apart
            // from a refusal by the server or a dropped connection.
            QCOMPARE(e.curlCode(), int(CURLE_OPERATION_TIMEDOUT));
            QVERIFY2(e.mensagem().contains(QStringLiteral("ficou 2 s sem responder")),
                     qPrintable(e.mensagem()));
        }
        // The server is still frozen here, so closing the session must also come to an end without
        // an answer from it.
        c.disconnect();
    }
};

// Creates a QCoreApplication only, so these tests need no display or platform plugin.
QTEST_GUILESS_MAIN(TstFtpClient)
#include "tst_ftp_client.moc"
