#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

// The FTP side of the tests: the shared pyftpdlib of scripts/test, a private one a test may
// freeze, a listener that never answers, and a reader for the ZIP archives the program makes.
namespace testsupport {

// The shared test FTP server: a plain listener and one that requires AUTH TLS before the login,
// both serving the maker's account (home `root`) and the client's own account (`clientRoot`).
struct FtpServer {
    QString host;
    int port = 0;    // no TLS
    int tlsPort = 0; // TLS required for the login
    QString user, password, root;
    QString clientUser, clientPassword, clientRoot;
    QString ca;      // the CA that signed the server's certificate (127.0.0.1, localhost)
    QString otherCa; // an unrelated CA
    static QStringList variables();
    static FtpServer fromEnv();
};

// Creates `relativo` (for example "web/monitor/logsistema") below an account's home, as the
// server's administrator would: the program itself never creates remote folders.
QString criarPastaRemota(const QString& home, const QString& relativo);
// Every folder of the maker's server the task batch uploads to, below an account's home.
void criarPastasDoFabricante(const QString& home);

// A pyftpdlib of the test's own on free ports, with one account (home in a temporary folder).
// It can be frozen (SIGSTOP) to play a server that stops answering in the middle of a session.
// With `tlsOpcional` it offers AUTH TLS without requiring it (its certificate is the shared
// server's, signed by FtpServer::ca), and can hide it again as a machine in the middle would.
// It records every command it receives.
class FtpServidorProprio {
public:
    explicit FtpServidorProprio(bool tlsOpcional = false);
    ~FtpServidorProprio();
    FtpServidorProprio(const FtpServidorProprio&) = delete;
    FtpServidorProprio& operator=(const FtpServidorProprio&) = delete;

    int port() const { return m_porta; }
    QString user() const { return QStringLiteral("proprio"); }
    QString password() const { return QStringLiteral("senha-propria"); }
    QString home() const { return m_pasta.filePath(QStringLiteral("home")); }

    void congelar();
    void descongelar();

    // From now on AUTH is refused as by a server without TLS (or offered again).
    void esconderTls(bool escondido);
    // The commands received so far, one per entry, the password as "PASS ****".
    QStringList comandosRecebidos() const;

private:
    QTemporaryDir m_pasta;
    QProcess m_processo;
    int m_porta = 0;
    bool m_congelado = false;
};

// A port where connections are taken by the kernel but nobody ever answers: a server that hangs
// before its greeting.
class ServidorMudo {
public:
    ServidorMudo();
    int port() const { return m_servidor.serverPort(); }

private:
    QTcpServer m_servidor;
};

// A loopback port where nothing listens.
int portaSemServidor();

// The entries of a ZIP archive, in order, read with libzip.
struct EntradaZip {
    QString nome;
    QByteArray dados;
    bool deflate = false;
};
QList<EntradaZip> lerZip(const QString& caminho);
// What Info-ZIP's `unzip -t` says of an archive (it inflates every entry and checks its CRC):
// empty when it finds the archive sound, else its output.
QString defeitosSegundoUnzip(const QString& caminho);

// The bytes of a file; empty when it cannot be read.
QByteArray lerArquivo(const QString& caminho);
void gravarArquivo(const QString& caminho, const QByteArray& dados);
// Changes one byte of a file in place (all its bits inverted), as a failing disk would; the
// position counts from the end when negative.
void danificarByte(const QString& caminho, qint64 posicao);

} // namespace testsupport
