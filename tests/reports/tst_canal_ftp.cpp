// conectarFTP, the upload step and moverParaEnviados against the real pyftpdlib: which server,
// account, folder and data mode each kind of upload gets, and how a sent file is filed away.
#include "instalacao/SenhaArmazenada.h"
#include "net/Curl.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "support/FtpTestServer.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QDir>
#include <QUuid>
#include <QtTest>

using testsupport::FtpServer;

namespace {

// The UUID gives 32 hex digits and the first 12 are kept, so names differ from run to run. A file
// or folder left on the server by an earlier run therefore cannot make a later check pass.
QString unico(const QString& prefixo) {
    return prefixo + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// PASV takes no argument and is matched whole, while PORT carries an address and is matched by its
// prefix. A connection that tried PASV and then fell back to PORT counts as not passive, and so
// does one that sent neither.
bool abriuDadosPassivo(const QStringList& comandos) {
    return comandos.contains(QStringLiteral("PASV")) &&
           !std::any_of(comandos.begin(), comandos.end(),
                        [](const QString& c) { return c.startsWith(QLatin1String("PORT ")); });
}

} // namespace

// Each test, and each data row, runs on a new monitor and a new local root, while the server
// description and the two remote folders are made once and shared. Tests change the monitor's
// settings, push a file through enviar, then judge the outcome from the server's own disk and from
// the FTP command transcript.
class TstCanalFtp : public QObject {
    Q_OBJECT

    FtpServer m_ftp;
    // The platform clock holds a pointer to this member between init and cleanup, so the member
    // has to outlive every monitor built in that span.
    platform::TestClock m_relogio;
    std::unique_ptr<testsupport::TestRoot> m_raiz;
    // Declared before m_monitor because each monitor is constructed with it and members are
    // destroyed in reverse order.
    TdmUtils m_utils;
    std::unique_ptr<TdmMonitor> m_monitor;
    QString m_pastaFabricante; // "/..." on the maker's account
    QString m_pastaCliente;    // "/..." on the client's own account

    // The maker's server as the installation file names it, and complete own settings.
    void configurarServidores() {
        // Values go straight into the monitor's fields, with no settings file read. Only the TLS
        // test goes through the files.
        ConfigInstalacao& i = m_monitor->instalacao;
        i.ftpHost = m_ftp.host;
        i.ftpPorta = m_ftp.port;
        i.ftpUsuario = m_ftp.user;
        i.ftpSenha = m_ftp.password;
        i.ftpCaArquivo = m_ftp.ca;
        m_monitor->gDiretorioFTP = m_pastaCliente;
        // Both endpoints share host and port here. What tells them apart is the login, the folder
        // and the passive mode, which is why the tests check those three.
        m_monitor->gUserNameFTP = m_ftp.clientUser;
        m_monitor->gHostFTP = m_ftp.host;
        m_monitor->gSenhaFTP = m_ftp.clientPassword;
        m_monitor->gPortaFTP = m_ftp.port;
        m_monitor->gPassivoFTP = true;
    }
    // Sends a new local file through conectarFTP and the upload step; returns its name.
    QString enviar(const QString& pastaPadrao, bool configuravel, QString* pastaUsada = nullptr) {
        const QString nome = unico(QStringLiteral("H57D05012018-")) + QStringLiteral(".zip");
        // The content of the file is its own name, so chegou can recognise the right upload
        // without keeping a copy of the data.
        m_raiz->write(QStringLiteral("backup/") + nome, nome.toUtf8());
        const QString pasta = m_monitor->conectarFTP(pastaPadrao, configuravel);
        // Stored before the upload, so the caller has the chosen folder even when the next step
        // throws.
        if (pastaUsada != nullptr) {
            *pastaUsada = pasta;
        }
        // The upload call is given the local folder and the file name but no remote folder. It
        // relies on the connection conectarFTP has just made, so the two calls must stay in this
        // order.
        m_monitor->enviarArquivoFTP(platform::backupDir(), nome);
        return nome;
    }
    // Looks at the server's directory on disk instead of asking over FTP, so the check does not
    // depend on the client under test. The leading slash has to go: QDir::filePath returns an
    // absolute path unchanged and would ignore home. With "/web-monitor-ab" the file is sought in
    // home/web-monitor-ab.
    static bool chegou(const QString& home, const QString& pasta, const QString& nome) {
        return testsupport::lerArquivo(
                   QDir(home).filePath(pasta.mid(1) + QLatin1Char('/') + nome)) == nome.toUtf8();
    }

private Q_SLOTS:
    // A failure here makes Qt Test skip the test functions, so an incomplete environment is
    // reported once, by variable name, before any connection is tried.
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(FtpServer::variables());
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        net::inicializarCurl();
        m_ftp = FtpServer::fromEnv();
        // The two accounts get folders with different names, so comparing the returned folder is
        // enough to tell which endpoint conectarFTP picked.
        m_pastaFabricante = QLatin1Char('/') + unico(QStringLiteral("web-monitor-"));
        m_pastaCliente = QLatin1Char('/') + unico(QStringLiteral("backups-cliente-"));
        testsupport::criarPastaRemota(m_ftp.root, m_pastaFabricante.mid(1));
        testsupport::criarPastaRemota(m_ftp.clientRoot, m_pastaCliente.mid(1));
    }
    // Qt Test calls this before every data row, so a setting cleared by one row is back for the
    // next. The clock and the root are in place before the monitor is built, and the settings come
    // last because they are written into it.
    void init() {
        platform::setClock(&m_relogio);
        m_raiz = std::make_unique<testsupport::TestRoot>();
        m_monitor = std::make_unique<TdmMonitor>(m_utils);
        configurarServidores();
    }
    // Runs after failed tests too. The monitor goes first, while its root and clock still exist,
    // and the clock pointer is withdrawn last.
    void cleanup() {
        m_monitor.reset();
        m_raiz.reset();
        platform::setClock(nullptr);
    }

    void endpointOfEachUpload_data() {
        QTest::addColumn<bool>("configuravel");
        QTest::addColumn<QString>("falta"); // the own setting left out, if any
        QTest::addColumn<bool>("passivoProprio");
        QTest::addColumn<bool>("paraCliente");
        QTest::addColumn<bool>("passivoEsperado");
        QTest::newRow("complete own settings: own server, its folder, passive")
            << true << "" << true << true << true;
        QTest::newRow("complete own settings: own server, its folder, active")
            << true << "" << false << true << false;
        // From here to the last row the client's own passive mode is off but passive is expected.
        // Passive can then come only from the maker's endpoint, which shows that a single missing
        // setting drops the whole client endpoint and not just that one value.
        QTest::newRow("port 0: maker's server, passive, the caller's folder")
            << true << "porta" << false << false << true;
        QTest::newRow("no folder: maker's server") << true << "pasta" << false << false << true;
        QTest::newRow("no user: maker's server") << true << "usuario" << false << false << true;
        QTest::newRow("no host: maker's server") << true << "host" << false << false << true;
        QTest::newRow("no password: maker's server") << true << "senha" << false << false << true;
        QTest::newRow("fixed endpoint: maker's server even with complete own settings")
            << false << "" << false << false << true;
    }
    void endpointOfEachUpload() {
        QFETCH(bool, configuravel);
        QFETCH(QString, falta);
        QFETCH(bool, passivoProprio);
        QFETCH(bool, paraCliente);
        QFETCH(bool, passivoEsperado);
        // Overrides the passive mode set by init. After it, at most one own setting is removed, so
        // a row's result can be traced to that setting.
        m_monitor->gPassivoFTP = passivoProprio;
        if (falta == QLatin1String("porta")) {
            m_monitor->gPortaFTP = 0;
        } else if (falta == QLatin1String("pasta")) {
            m_monitor->gDiretorioFTP.clear();
        } else if (falta == QLatin1String("usuario")) {
            m_monitor->gUserNameFTP.clear();
        } else if (falta == QLatin1String("host")) {
            m_monitor->gHostFTP.clear();
        } else if (falta == QLatin1String("senha")) {
            m_monitor->gSenhaFTP.clear();
        }

        QString pasta;
        const QString nome = enviar(m_pastaFabricante, configuravel, &pasta);

        QCOMPARE(pasta, paraCliente ? m_pastaCliente : m_pastaFabricante);
        // The folder returned above is only what the monitor reports. This line proves that the
        // file reached that account's disk.
        QVERIFY(chegou(paraCliente ? m_ftp.clientRoot : m_ftp.root, pasta, nome));
        // Read after the upload, because the data connection is opened by the transfer and its
        // PASV or PORT would be missing earlier.
        const QStringList comandos = m_monitor->idftpAtu.transcript();
        QVERIFY2(comandos.contains(QStringLiteral("USER ") +
                                   (paraCliente ? m_ftp.clientUser : m_ftp.user)),
                 qPrintable(comandos.join('|')));
        QCOMPARE(abriuDadosPassivo(comandos), passivoEsperado);
        // The connection stays open after the upload.
        QVERIFY(m_monitor->idftpAtu.connected());
    }

    // Every connection sets endpoint, account, port and passive mode anew: a fixed-endpoint
    // upload right after a configurable one never inherits the client's account, nor the reverse.
    void eachConnectionStartsAnew() {
        // With the client in active mode the two endpoints differ in account, folder and data
        // mode, so anything carried over from the previous connection shows.
        m_monitor->gPassivoFTP = false;
        struct Envio {
            bool configuravel;
            QString home, pasta, usuario;
            bool passivo;
        };
        // The order client, maker, client covers both changes of endpoint on one monitor.
        const QList<Envio> envios{
            {true, m_ftp.clientRoot, m_pastaCliente, m_ftp.clientUser, false},
            {false, m_ftp.root, m_pastaFabricante, m_ftp.user, true},
            {true, m_ftp.clientRoot, m_pastaCliente, m_ftp.clientUser, false},
        };
        for (const Envio& e : envios) {
            const QString nome = enviar(m_pastaFabricante, e.configuravel);
            QVERIFY(chegou(e.home, e.pasta, nome));
            // The second entry expects no PORT at all, so it would fail if the transcript still
            // held a PORT command from the first connection.
            const QStringList comandos = m_monitor->idftpAtu.transcript();
            QVERIFY2(comandos.contains(QStringLiteral("USER ") + e.usuario),
                     qPrintable(comandos.join('|')));
            QCOMPARE(abriuDadosPassivo(comandos), e.passivo);
        }
    }

    void failuresReachTheCaller_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("missing remote folder") << "pasta"
                                               << "550";
        QTest::newRow("refused login") << "senha"
                                       << "recusados";
        QTest::newRow("maker's server not configured") << "host"
                                                       << "sem HOST";
    }
    // No upload is made: all three failures, the missing remote folder included, have to come out
    // of conectarFTP itself. The endpoint is fixed, so the client's complete settings cannot step
    // in for the broken maker's ones.
    void failuresReachTheCaller() {
        QFETCH(QString, caso);
        QFETCH(QString, motivo);
        if (caso == QLatin1String("senha")) {
            m_monitor->instalacao.ftpSenha = QStringLiteral("errada");
        } else if (caso == QLatin1String("host")) {
            m_monitor->instalacao.ftpHost.clear();
        }
        const QString pasta =
            caso == QLatin1String("pasta") ? QStringLiteral("/nao-existe") : m_pastaFabricante;
        try {
            m_monitor->conectarFTP(pasta, false);
            QFAIL("no error raised");
        } catch (const platform::Error& e) {
            // Only a fragment is compared: the FTP reply code for the missing folder, and words of
            // the program's own message for the other two.
            QVERIFY2(e.mensagem().contains(motivo), qPrintable(e.mensagem()));
        }
    }

    // The TLS choice of each server comes from its own settings file: TolvMonitor.ini for the
    // maker's server, TolvarenaMon.ini for the client's own.
    void tlsChoiceComesFromTheSettingsFiles_data() {
        QTest::addColumn<bool>("configuravel");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<bool>("servidorTls");
        QTest::addColumn<QString>("falha"); // empty when the upload goes through
        QTest::newRow("maker, always, server without TLS")
            << false << "always" << false << "não oferece conexão segura";
        QTest::newRow("maker, when offered, TLS server") << false << "when offered" << true << "";
        QTest::newRow("maker, absent, TLS server") << false << "" << true << "";
        // With TLS off the client goes ahead in the clear and the refusal is the server's 550
        // reply. In the "always" rows it is the client that stops, with its own message.
        QTest::newRow("maker, never, TLS server") << false << "never" << true << "550";
        // The expected fragment names file, section and key, so the message has to lead the user
        // to the exact setting.
        QTest::newRow("maker, unknown value")
            << false << "sim" << true << "TolvMonitor.ini [FTP] TLS";
        QTest::newRow("own server, always, server without TLS")
            << true << "always" << false << "não oferece conexão segura";
        QTest::newRow("own server, absent, TLS server") << true << "" << true << "";
        QTest::newRow("own server, never, TLS server") << true << "never" << true << "550";
        QTest::newRow("own server, unknown value")
            << true << "talvez" << false << "TolvarenaMon.ini [FTP] TLS";
    }
    void tlsChoiceComesFromTheSettingsFiles() {
        QFETCH(bool, configuravel);
        QFETCH(QString, valor);
        QFETCH(bool, servidorTls);
        QFETCH(QString, falha);
        // Only the endpoint under test gets the chosen port. The other keeps the plain port and
        // has no TLS line, so it cannot influence the result.
        const int porta = servidorTls ? m_ftp.tlsPort : m_ftp.port;
        // The chained arg calls fill the lowest markers left: the first takes %1 to %3, the number
        // takes %4, and the last call takes %5 and %6. A new key in the text needs its argument at
        // the matching place.
        m_raiz->write(QStringLiteral("TolvMonitor.ini"),
                      QStringLiteral("[FTP]\r\nHOST=%1\r\nUSUARIO=%2\r\nSENHA=%3\r\nPORTA=%4\r\n"
                                     "CAFILE=%5\r\n%6")
                          .arg(m_ftp.host, m_ftp.user, senha::codificar(m_ftp.password))
                          .arg(configuravel ? m_ftp.port : porta)
                          .arg(m_ftp.ca, configuravel ? QString() : QStringLiteral("TLS=") + valor)
                          .toUtf8());
        // Filled in the same way, with %1 to %4 in the first call, the port as %5 and the TLS line
        // as %6. All of the client's settings are present, otherwise a configurable upload would
        // go to the maker's server.
        m_raiz->write(QStringLiteral("TolvarenaMon.ini"),
                      QStringLiteral("[FTP]\r\nDIRETORIO=%1\r\nUSERNAME=%2\r\nHOST=%3\r\n"
                                     "CHAVE=%4\r\nPORTA=%5\r\nPASSIVO=1\r\n%6")
                          .arg(m_pastaCliente, m_ftp.clientUser, m_ftp.host,
                               senha::codificar(m_ftp.clientPassword))
                          .arg(porta)
                          .arg(configuravel ? QStringLiteral("TLS=") + valor : QString())
                          .toUtf8());
        // The database is out of reach here; the loading logs that and reads the files anyway.
        m_monitor = std::make_unique<TdmMonitor>(m_utils);
        // This call stands outside the try block, so an unknown TLS value must not raise during
        // loading. The error is expected later, when a connection to that server is attempted.
        m_monitor->preencherVarGlobais();

        try {
            QString pasta;
            // One block serves both kinds of row: getting past this line is right only when no
            // failure is expected.
            const QString nome = enviar(m_pastaFabricante, configuravel, &pasta);
            QVERIFY2(falha.isEmpty(), "the upload should have failed");
            QVERIFY(chegou(configuravel ? m_ftp.clientRoot : m_ftp.root, pasta, nome));
        } catch (const platform::Error& e) {
            // Checked before the fragment, since contains is true for an empty fragment and an
            // unexpected error would pass unnoticed.
            QVERIFY2(!falha.isEmpty(), qPrintable(e.mensagem()));
            QVERIFY2(e.mensagem().contains(falha), qPrintable(e.mensagem()));
        }
    }

    // The two copies differ in content, so the test can tell a real replacement from a move that
    // was quietly given up. QFile::rename does not overwrite an existing file, so the older copy
    // needs handling of its own.
    void moverParaEnviadosReplacesAnOlderCopy() {
        const QString pasta = platform::backupDir();
        m_raiz->write(QStringLiteral("backup/enviados/H57D05012018XML.zip"), "older");
        m_raiz->write(QStringLiteral("backup/H57D05012018XML.zip"), "newer");

        m_monitor->moverParaEnviados(pasta, QStringLiteral("H57D05012018XML.zip"));

        QVERIFY(!QFile::exists(m_raiz->path(QStringLiteral("backup/H57D05012018XML.zip"))));
        QCOMPARE(m_raiz->read(QStringLiteral("backup/enviados/H57D05012018XML.zip")),
                 QByteArray("newer"));
    }

    // Relies on the new root made by init: a folder left by the previous test would hide a missing
    // creation step.
    void moverParaEnviadosCreatesTheFolder() {
        m_raiz->write(QStringLiteral("backup/H57D05012018DOL.zip"), "dump");
        m_monitor->moverParaEnviados(platform::backupDir(), QStringLiteral("H57D05012018DOL.zip"));
        QCOMPARE(m_raiz->read(QStringLiteral("backup/enviados/H57D05012018DOL.zip")),
                 QByteArray("dump"));
    }

    // A file named "enviados" stands where the folder should be: nothing moves, nothing raises.
    void moverParaEnviadosFailsSilently() {
        m_raiz->write(QStringLiteral("backup/enviados"), "not a folder");
        m_raiz->write(QStringLiteral("backup/H57D05012018LOG.zip"), "log");

        // Called without a try block on purpose: an exception escaping from here would fail the
        // test, which covers the "nothing raises" half.
        m_monitor->moverParaEnviados(platform::backupDir(), QStringLiteral("H57D05012018LOG.zip"));

        // The file has to stay in the backup folder with its content intact, not merely be absent
        // from the destination.
        QCOMPARE(m_raiz->read(QStringLiteral("backup/H57D05012018LOG.zip")), QByteArray("log"));
        QCOMPARE(m_raiz->read(QStringLiteral("backup/enviados")), QByteArray("not a folder"));
    }
};

// Runs the class under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstCanalFtp)
#include "tst_canal_ftp.moc"
