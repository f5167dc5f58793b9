/*
 * Sets up the FTP and ZIP fixtures of the tests. The shared server is only described, from
 * environment variables, while FtpServidorProprio runs a Python process of its own: it writes a
 * JSON configuration into its temporary folder, starts the script with it and waits for the
 * greeting. From then on the object steers that process with signals and a marker file, and reads
 * its record of commands from the same folder. Archives are checked in two independent ways, by
 * libzip and by the external unzip.
 */
#include "support/FtpTestServer.h"

#include "platform/Error.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <zip.h>

namespace testsupport {

// The same names that fromEnv() reads, one for one; a setting added there belongs here too.
QStringList FtpServer::variables() {
    return {QStringLiteral("TOLV_TEST_FTP_HOST"),
            QStringLiteral("TOLV_TEST_FTP_PORT"),
            QStringLiteral("TOLV_TEST_FTP_TLS_PORT"),
            QStringLiteral("TOLV_TEST_FTP_USER"),
            QStringLiteral("TOLV_TEST_FTP_PASSWORD"),
            QStringLiteral("TOLV_TEST_FTP_ROOT"),
            QStringLiteral("TOLV_TEST_FTP_CLIENT_USER"),
            QStringLiteral("TOLV_TEST_FTP_CLIENT_PASSWORD"),
            QStringLiteral("TOLV_TEST_FTP_CLIENT_ROOT"),
            QStringLiteral("TOLV_TEST_FTP_CA"),
            QStringLiteral("TOLV_TEST_FTP_OTHER_CA")};
}

FtpServer FtpServer::fromEnv() {
    FtpServer s;
    s.host = env("TOLV_TEST_FTP_HOST");
    // toInt() gives 0 for text that is not a number, which is also the default of the field.
    s.port = env("TOLV_TEST_FTP_PORT").toInt();
    s.tlsPort = env("TOLV_TEST_FTP_TLS_PORT").toInt();
    s.user = env("TOLV_TEST_FTP_USER");
    s.password = env("TOLV_TEST_FTP_PASSWORD");
    s.root = env("TOLV_TEST_FTP_ROOT");
    s.clientUser = env("TOLV_TEST_FTP_CLIENT_USER");
    s.clientPassword = env("TOLV_TEST_FTP_CLIENT_PASSWORD");
    s.clientRoot = env("TOLV_TEST_FTP_CLIENT_ROOT");
    s.ca = env("TOLV_TEST_FTP_CA");
    s.otherCa = env("TOLV_TEST_FTP_OTHER_CA");
    return s;
}

// mkpath() makes missing parents and also succeeds when the folder is already there, so calls may
// repeat. An absolute `relativo` would replace `home` instead of being joined to it.
QString criarPastaRemota(const QString& home, const QString& relativo) {
    const QString caminho = QDir(home).filePath(relativo);
    if (!QDir().mkpath(caminho)) {
        throw platform::Error(QStringLiteral("cannot create ") + caminho);
    }
    return caminho;
}

void criarPastasDoFabricante(const QString& home) {
    // Parents are made along the way, so "web/monitor/mobilegerencial" needs no entry of its own.
    for (const char* pasta :
         {"web/monitor/bancodados", "web/monitor/estatisticauso", "web/monitor/tabdollar",
          "web/monitor/logsistema", "web/monitor/mobilegerencial/xmlimportacao",
          "web/monitor/mobilegerencial/xmldisponiveis"}) {
        criarPastaRemota(home, QString::fromLatin1(pasta));
    }
}

namespace {

// Port 0 lets the system pick a free port. The listener closes on return so that the caller's
// server can bind the number; nothing reserves it from then on.
int portaLivre() {
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0)) {
        throw platform::Error(QStringLiteral("no free port: ") + s.errorString());
    }
    return s.serverPort();
}

// Reply code 220 is FTP's "ready", so this proves more than an open port. Each wait lasts at most
// 500 ms, while a refused connection fails at once.
bool saudou(int porta) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(porta));
    return s.waitForConnected(500) && s.waitForReadyRead(500) && s.readLine().startsWith("220");
}

} // namespace

FtpServidorProprio::FtpServidorProprio(bool tlsOpcional) {
    QDir(m_pasta.path()).mkpath(QStringLiteral("home"));
    m_porta = portaLivre();
    int passiva = portaLivre();
    // The first probe has already released its port, so the second may be given the same number;
    // control and data connections need different ones.
    while (passiva == m_porta) {
        passiva = portaLivre();
    }
    QJsonObject usuario{{QStringLiteral("name"), user()},
                        {QStringLiteral("password"), password()},
                        {QStringLiteral("home"), home()}};
    // The passive pair holds one port twice. The file names "comandos" here and "sem-tls" below
    // must match those used by comandosRecebidos() and esconderTls().
    QJsonObject config{{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                       {QStringLiteral("port"), m_porta},
                       {QStringLiteral("passive"), QJsonArray{passiva, passiva}},
                       {QStringLiteral("log"), m_pasta.filePath(QStringLiteral("ftp.log"))},
                       {QStringLiteral("users"), QJsonArray{usuario}},
                       {QStringLiteral("commands"), m_pasta.filePath(QStringLiteral("comandos"))}};
    if (tlsOpcional) {
        // The shared server's certificate and key lie beside the CA that signed them.
        const QDir tls = QFileInfo(FtpServer::fromEnv().ca).dir();
        config.insert(
            QStringLiteral("optional_tls"),
            QJsonObject{
                {QStringLiteral("cert"), tls.filePath(QStringLiteral("server.crt"))},
                {QStringLiteral("key"), tls.filePath(QStringLiteral("server.key"))},
                {QStringLiteral("hidden_when"), m_pasta.filePath(QStringLiteral("sem-tls"))}});
    }
    const QString arquivo = m_pasta.filePath(QStringLiteral("ftp.json"));
    gravarArquivo(arquivo, QJsonDocument(config).toJson());

    // The script's output goes straight to the test's own, so there is no pipe to drain.
    m_processo.setProcessChannelMode(QProcess::ForwardedChannels);
    m_processo.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(TOLV_SCRIPTS_DIR "/servers.d/ftpd.py"), arquivo});
    if (!m_processo.waitForStarted(5000)) {
        throw platform::Error(QStringLiteral("ftpd.py did not start: ") + m_processo.errorString());
    }
    // A started process is not yet a listening one, so the greeting is polled for. The deadline is
    // looked at only after a failed probe, and a script that has exited ends the wait early.
    const QDeadlineTimer prazo(10000);
    while (!saudou(m_porta)) {
        if (prazo.hasExpired() || m_processo.state() != QProcess::Running) {
            // The destructor does not run when the constructor throws; the QProcess member kills
            // the child as it is destroyed.
            throw platform::Error(QStringLiteral("ftpd.py did not greet on port ") +
                                  QString::number(m_porta));
        }
        QThread::msleep(50);
    }
}

FtpServidorProprio::~FtpServidorProprio() {
    // A stopped process does not act on SIGTERM until it is continued. Without this step a frozen
    // server would use up the whole 5 s wait and then have to be killed.
    descongelar();
    m_processo.terminate();
    if (!m_processo.waitForFinished(5000)) {
        m_processo.kill();
        m_processo.waitForFinished(5000);
    }
}

// The kernel keeps the sockets of a stopped process open, so a client meets silence and not a
// closed connection.
void FtpServidorProprio::congelar() {
    ::kill(static_cast<pid_t>(m_processo.processId()), SIGSTOP);
    m_congelado = true;
}

// Does nothing unless the server is frozen, which lets the destructor call it every time.
void FtpServidorProprio::descongelar() {
    if (m_congelado) {
        ::kill(static_cast<pid_t>(m_processo.processId()), SIGCONT);
        m_congelado = false;
    }
}

// Only the presence of the marker matters, so it is written empty. Its path is the one given as
// "hidden_when" in the configuration.
void FtpServidorProprio::esconderTls(bool escondido) {
    const QString marca = m_pasta.filePath(QStringLiteral("sem-tls"));
    if (escondido) {
        gravarArquivo(marca, {});
    } else {
        QFile::remove(marca);
    }
}

// lerArquivo() returns no bytes for a missing file, so the list is empty until something has been
// recorded.
QStringList FtpServidorProprio::comandosRecebidos() const {
    const QString texto =
        QString::fromUtf8(lerArquivo(m_pasta.filePath(QStringLiteral("comandos"))));
    return texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

ServidorMudo::ServidorMudo() {
    if (!m_servidor.listen(QHostAddress::LocalHost, 0)) {
        throw platform::Error(QStringLiteral("no free port: ") + m_servidor.errorString());
    }
}

// The probing listener is closed by the time the number is returned, so a connection to it is
// refused as long as no other process takes the port.
int portaSemServidor() {
    return portaLivre();
}

// Loads every entry whole into memory. Once the archive is open, each way out passes through
// zip_discard(), which closes it without writing.
QList<EntradaZip> lerZip(const QString& caminho) {
    int erro = 0;
    zip_t* arquivo = zip_open(QFile::encodeName(caminho).constData(), ZIP_RDONLY, &erro);
    if (arquivo == nullptr) {
        throw platform::Error(QStringLiteral("cannot open the archive ") + caminho);
    }
    QList<EntradaZip> entradas;
    const zip_int64_t total = zip_get_num_entries(arquivo, 0);
    for (zip_int64_t i = 0; i < total; ++i) {
        zip_stat_t info;
        zip_stat_init(&info);
        zip_stat_index(arquivo, static_cast<zip_uint64_t>(i), 0, &info);
        EntradaZip e;
        e.nome = QString::fromUtf8(info.name);
        e.deflate = info.comp_method == ZIP_CM_DEFLATE;
        zip_file_t* f = zip_fopen_index(arquivo, static_cast<zip_uint64_t>(i), 0);
        if (f == nullptr) {
            zip_discard(arquivo);
            throw platform::Error(QStringLiteral("cannot read ") + e.nome + " in " + caminho);
        }
        // info.size is the uncompressed length, so the buffer takes the inflated content whatever
        // the compression method.
        e.dados.resize(static_cast<qsizetype>(info.size));
        const zip_int64_t lidos = zip_fread(f, e.dados.data(), info.size);
        // Closed before the length is checked, so that both outcomes release it. A read error
        // returns -1, which differs from the size just as a short read does.
        zip_fclose(f);
        if (lidos != static_cast<zip_int64_t>(info.size)) {
            zip_discard(arquivo);
            throw platform::Error(QStringLiteral("short read of ") + e.nome + " in " + caminho);
        }
        entradas << e;
    }
    zip_discard(arquivo);
    return entradas;
}

QString defeitosSegundoUnzip(const QString& caminho) {
    QProcess unzip;
    unzip.setProcessChannelMode(QProcess::MergedChannels);
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tqq"), caminho});
    // False both when unzip could not be started and when it is still running after 120 s.
    if (!unzip.waitForFinished(120000)) {
        return QStringLiteral("unzip did not run: ") + unzip.errorString();
    }
    const QString saida = QString::fromLocal8Bit(unzip.readAll());
    if (unzip.exitStatus() == QProcess::NormalExit && unzip.exitCode() == 0) {
        return {};
    }
    // Callers take an empty string to mean a sound archive, so a failure without output must still
    // return some text.
    return saida.isEmpty() ? QStringLiteral("unzip -t failed") : saida;
}

// A missing file and an empty one give the same result; a test that must tell them apart has to
// check existence itself.
QByteArray lerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void danificarByte(const QString& caminho, qint64 posicao) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadWrite)) {
        throw platform::Error(QStringLiteral("cannot open ") + caminho);
    }
    // In a file of 10 bytes, -1 becomes 9, the last byte, and -10 becomes 0, the first.
    const qint64 onde = posicao < 0 ? f.size() + posicao : posicao;
    char byte = 0;
    // getChar() moves past the byte, hence the second seek before writing. 0x0F becomes 0xF0, and
    // a second call restores it. At or past the end getChar() fails, so the file never grows;
    // flush() brings a write error to light here.
    if (!f.seek(onde) || !f.getChar(&byte) || !f.seek(onde) ||
        !f.putChar(static_cast<char>(~byte)) || !f.flush()) {
        throw platform::Error(QStringLiteral("cannot change ") + caminho);
    }
}

// Makes the missing parent folders and replaces earlier content. Empty data is valid and leaves an
// empty file, which esconderTls() relies on.
void gravarArquivo(const QString& caminho, const QByteArray& dados) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size()) {
        throw platform::Error(QStringLiteral("cannot write ") + caminho);
    }
}

} // namespace testsupport
