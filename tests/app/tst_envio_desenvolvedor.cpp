/*
 * Drives the developers' upload button of the main window from the password question to the file
 * on the FTP server. Each test builds a Cenario with its own settings, queues the typed password
 * in the recording presenter, lets Usuario act on the file dialog and then clicks the button. The
 * results are read from the messages shown, the FTP transcript, the cursor changes and the
 * server's folder. The tests need the FTP test server's environment variables, which initTestCase
 * checks first.
 */
#include "app/fTolvMonitor.h"
#include "instalacao/SenhaArmazenada.h"
#include "instalacao/SenhaDesenvolvedor.h"
#include "net/Curl.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "support/FtpTestServer.h"
#include "support/LogSupport.h"
#include "support/TestSupport.h"
#include "support/Usuario.h"
#include "util/uUtils.h"

#include <QFileDialog>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

namespace {

const QString kAviso = QStringLiteral(
    "Atenção desenvolvedor!\r\nNão utilize nomes muito comuns para o envio do arquivo para não "
    "subscrever arquivos já existentes. Evite nomes como \"Tolvarena.zip\", \"banco.zip\" etc. "
    "Utilize nomes bem específicos, com preferência de data e hora no nome do arquivo, evitando "
    "problemas. Procure compactar arquivos para o envio ser mais rápido e o tamanho do arquivo "
    "ser menor.");
const QString kPastaRemota = QStringLiteral("web/tolvdownloads/temp");

// A port on which nothing listens.
int portaFechada() {
    // Listening without a port number makes the system pick a free one. The server is destroyed on
    // return, which closes the port again, so a connection to the returned number is refused.
    QTcpServer servidor;
    servidor.listen(QHostAddress::LocalHost);
    return servidor.serverPort();
}

// The window with the maker's FTP server (the test server's maker account, or a port where
// nothing answers) and the developers' password "segredo".
struct Cenario {
    // Declared first so that the folder with the settings outlives the modules and the window,
    // which are destroyed before it.
    testsupport::TestRoot raiz;
    testsupport::FtpServer ftp = testsupport::FtpServer::fromEnv();
    testsupport::RecordingPresenter apresentador;
    TdmUtils utils;
    TdmMonitor monitor{utils};
    TfrmTolvMonitor janela{monitor, utils};

    // Writes the settings before the window is shown. A porta of 0 means the test server's own
    // port; another value replaces it, as in the unreachable-server test.
    explicit Cenario(int porta = 0) {
        raiz.write(QStringLiteral("Config.ini"), "[CONEXAO]\r\nCaminho dos dados=127.0.0.1\r\n");
        raiz.write(QStringLiteral("TolvarenaMon.ini"), "[GERAL]\r\nULTATU=02/01/2018\r\n");
        // The placeholders are filled in three steps: host, user and encoded password together,
        // then the port as %4, then the certificate file and the password hash as %5 and %6.
        raiz.write(QStringLiteral("TolvMonitor.ini"),
                   QStringLiteral("[BANCO]\r\nPORTA=1\r\n[FTP]\r\nHOST=%1\r\nUSUARIO=%2\r\n"
                                  "SENHA=%3\r\nPORTA=%4\r\nCAFILE=%5\r\n"
                                  "[DESENVOLVEDOR]\r\nSENHAHASH=%6\r\n")
                       .arg(ftp.host, ftp.user, senha::codificar(ftp.password))
                       .arg(porta != 0 ? porta : ftp.port)
                       .arg(ftp.ca, senhadev::gerarResumo(QStringLiteral("segredo"),
                                                          senhadev::kIteracoesMinimas))
                       .toUtf8());
        utils.setPresenter(&apresentador);
        janela.show();
        // Drops what the start-up reported, so the tests count just the messages and cursor
        // changes that follow the click.
        apresentador.mensagens.clear();
        apresentador.cursores.clear();
    }
    // Runs before the members are destroyed, so the window and the modules are torn down with no
    // presenter set.
    ~Cenario() { utils.setPresenter(nullptr); }

    QStringList textos() const {
        QStringList lista;
        for (const auto& m : apresentador.mensagens) {
            lista << m.titulo + QStringLiteral(": ") + m.texto;
        }
        return lista;
    }
};

} // namespace

class TstEnvioDesenvolvedor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(testsupport::FtpServer::variables());
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        net::inicializarCurl();
        // The upload expects this folder on the server; it is made once for all tests.
        testsupport::criarPastaRemota(testsupport::FtpServer::fromEnv().root, kPastaRemota);
    }

    // An empty optional stands for a cancelled password question, as distinct from a wrong text.
    void aRefusedPasswordStopsEverything_data() {
        QTest::addColumn<std::optional<QString>>("digitada");
        QTest::newRow("wrong password") << std::optional<QString>(QStringLiteral("errada"));
        QTest::newRow("cancelled") << std::optional<QString>();
    }
    void aRefusedPasswordStopsEverything() {
        QFETCH(std::optional<QString>, digitada);
        Cenario c;
        c.apresentador.digitados = {digitada};
        Usuario usuario;
        // No file dialog should open here. If one did, this would close it so that the click does
        // not block, and atos would no longer be 0.
        usuario.quando<QFileDialog>([](QFileDialog* d) { d->reject(); }, 20);

        QTest::mouseClick(c.janela.btnEnviaFTP, Qt::LeftButton);

        QCOMPARE(c.textos(),
                 QStringList{QStringLiteral(
                     "Atenção: Somente desenvolvedores Tolvarena podem utilizar esse recurso.")});
        QCOMPARE(usuario.atos(), 0);
        QVERIFY(c.monitor.idftpAtu.transcript().isEmpty());
    }

    void aCancelledFileChoiceNeverReachesTheServer() {
        Cenario c;
        c.apresentador.digitados = {QStringLiteral("SEGREDO")}; // compared in lower case
        Usuario usuario;
        // Once the password is accepted the notice comes first and the file dialog second;
        // cancelling the dialog must end the flow before any FTP command, hence the empty
        // transcript.
        usuario.quando<QFileDialog>([](QFileDialog* d) { d->reject(); });

        QTest::mouseClick(c.janela.btnEnviaFTP, Qt::LeftButton);

        QCOMPARE(usuario.atos(), 1);
        QCOMPARE(c.textos(), QStringList{QStringLiteral("Atenção: ") + kAviso});
        QVERIFY(c.monitor.idftpAtu.transcript().isEmpty());
    }

    void theChosenFileReplacesTheRemoteOneOfItsName() {
        Cenario c;
        c.apresentador.digitados = {QStringLiteral("segredo")};
        const QString nome = QStringLiteral("tolv_dev_20180105_0930.zip");
        const QString remoto = QDir(c.ftp.root).filePath(kPastaRemota + QLatin1Char('/') + nome);
        // An older file of the same name is put on the server first, so that reading "conteudo
        // novo" afterwards proves a replacement and not just an upload.
        testsupport::gravarArquivo(remoto, "antigo");
        c.raiz.write(QStringLiteral("envio/") + nome, "conteudo novo");
        const QString local = c.raiz.path(QStringLiteral("envio/") + nome);
        Usuario usuario;
        usuario.quando<QFileDialog>([&local](QFileDialog* d) {
            d->selectFile(local);
            // accept is protected in QFileDialog, so it is called by name through the meta-object.
            QMetaObject::invokeMethod(d, "accept");
        });

        QTest::mouseClick(c.janela.btnEnviaFTP, Qt::LeftButton);

        QCOMPARE(usuario.atos(), 1);
        QFile enviado(remoto);
        QVERIFY(enviado.open(QIODevice::ReadOnly));
        QCOMPARE(enviado.readAll(), QByteArray("conteudo novo"));
        QCOMPARE(c.textos(), (QStringList{QStringLiteral("Atenção: ") + kAviso,
                                          QStringLiteral("Concluído: Arquivo \"") + nome +
                                              QStringLiteral("\" enviado com sucesso!")}));
        QVERIFY(!c.monitor.idftpAtu.connected());
        QCOMPARE(c.apresentador.cursores.last(), ui::Cursor::Padrao);
        // No activity-log line, and the task run's upload switch is not needed.
        QVERIFY(testsupport::logLines().filter(QStringLiteral("|Configuracoes|")).size() ==
                testsupport::logLines().size());
        // The developers' upload must work while the switch is off and must not turn it on.
        QVERIFY(!c.monitor.gSubir);
    }

    void anUnreachableServerShowsItsErrorAndRestoresTheCursor() {
        Cenario c(portaFechada());
        c.apresentador.digitados = {QStringLiteral("segredo")};
        c.raiz.write(QStringLiteral("envio/a.zip"), "a");
        const QString local = c.raiz.path(QStringLiteral("envio/a.zip"));
        Usuario usuario;
        usuario.quando<QFileDialog>([&local](QFileDialog* d) {
            d->selectFile(local);
            QMetaObject::invokeMethod(d, "accept");
        });

        QTest::mouseClick(c.janela.btnEnviaFTP, Qt::LeftButton);

        const QStringList textos = c.textos();
        // Exactly two messages: the notice and the connection error. The error's wording is not
        // fixed here, just that it does not claim success.
        QCOMPARE(textos.size(), 2);
        QCOMPARE(textos[0], QStringLiteral("Atenção: ") + kAviso);
        QVERIFY2(!textos[1].contains(QStringLiteral("enviado com sucesso")), qPrintable(textos[1]));
        // Looks at the bare text, because the entry in textos also holds the title and ": " and so
        // is never empty.
        QVERIFY2(!c.apresentador.mensagens[1].texto.isEmpty(), qPrintable(textos[1]));
        QVERIFY(!c.monitor.idftpAtu.connected());
        // The constructor cleared the list, so the first entry is the change to busy made by this
        // click and the last is the return to normal after the failure.
        QCOMPARE(c.apresentador.cursores.first(), ui::Cursor::Ocupado);
        QCOMPARE(c.apresentador.cursores.last(), ui::Cursor::Padrao);
    }
};

// The window and its dialogs are widgets and need a full application object.
QTEST_MAIN(TstEnvioDesenvolvedor)
#include "tst_envio_desenvolvedor.moc"
