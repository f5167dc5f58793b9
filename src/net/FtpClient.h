#pragma once

#include "platform/Error.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The program's FTP client on libcurl, with exactly the operations the uploads need: it connects
// and logs in, changes into a folder, stores and retrieves single files. It never creates, moves
// or deletes anything on the server; only the restore tool lists a folder and asks a file's size
// and date (list(), fileInfo(), retrieveRange()), all of them read-only. Every failure is an
// FtpError that names the stage where the session broke, libcurl's reason and the server's last
// refusal.
namespace net {

// FTP over explicit TLS (AUTH TLS), always with the server's certificate verified.
enum class FtpTls {
    Never,       // clear text only
    WhenOffered, // TLS when the server accepts AUTH TLS, clear text when it refuses it
    Always,      // TLS or no session: without it nothing, the password least of all, is sent
};

// The choice as written in a settings file: "always", "when offered" or "never" in any letter
// case; empty means "when offered". Raises platform::Error naming `origem` for any other text.
FtpTls ftpTlsDeTexto(const QString& texto, const QString& origem);

enum class FtpStage { Connect, Login, ChangeDir, Send, Fetch, List };

class FtpError : public platform::Error {
public:
    FtpError(FtpStage stage, int curlCode, const QString& mensagem)
        : platform::Error(mensagem), m_stage(stage), m_curlCode(curlCode) {}
    FtpStage stage() const { return m_stage; }
    int curlCode() const { return m_curlCode; }
    // A retrieve the server answered with "no such file" (550, also when the account may not
    // read it), as opposed to a transfer that broke off.
    bool remoteFileMissing() const;

private:
    FtpStage m_stage;
    int m_curlCode;
};

class FtpClient {
public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Endpoint and account; they take effect at the next connect().
    void setUser(const QString& user) { m_user = user; }
    void setHost(const QString& host) { m_host = host; }
    void setPassword(const QString& password) { m_password = password; }
    void setPort(int port) { m_port = port; }
    void setPassive(bool passive) { m_passive = passive; }
    void setTls(FtpTls tls) { m_tls = tls; }
    void setCaFile(const QString& caFile) { m_caFile = caFile; } // extra trusted CAs (PEM)

    // The state file that remembers every server (host and port) that has once completed TLS;
    // empty (the default) remembers nothing. With FtpTls::WhenOffered a remembered server is
    // held to TLS as with FtpTls::Always: a machine in the middle that hides AUTH TLS must not
    // receive the account in clear. connect() then fails before USER with the reason "o
    // servidor deixou de oferecer TLS". Only FtpTls::Never for that server (a technician's
    // decision) makes connect() forget it. The file is owner-only, replaced atomically under an
    // advisory lock (a file beside it ending in ".lock"); one that cannot be read (or that
    // another user owns or may write) fails every connect() naming it.
    void setTlsMemoryFile(const QString& path) { m_arquivoMemoriaTls = path; }

    // A server that stops answering must not hold the program for good: connecting and logging
    // in must end within `connectSeconds`, and a reply or transfer that makes no progress for
    // `stallSeconds` ends the operation.
    void setTimeouts(int connectSeconds, int stallSeconds);
    int connectTimeoutSeconds() const { return m_limiteConexao; }
    int stallTimeoutSeconds() const { return m_limiteParado; }

    // Called while a file is stored or retrieved with the bytes moved so far and the total (0
    // while unknown). A handler that raises aborts the transfer with its message.
    using Progress = std::function<void(qint64 feito, qint64 total)>;
    void setProgressHandler(Progress handler) { m_progresso = std::move(handler); }

    // Closes an open connection, saying QUIT (its answer awaited at most the stall bound); does
    // nothing when none is open.
    void disconnect();
    bool connected() const { return m_sessao != nullptr; }

    // Opens the control connection and logs in with the current settings. A connection that is
    // still open is closed first.
    void connect();
    // CWD into `path`: from the server's root when it starts with "/", else from the login folder.
    void changeDir(const QString& path);
    // The folder of the last successful changeDir, empty for the login folder.
    QString currentDir() const { return m_pasta; }

    // STOR of the local file under the bare name `remoteName` into the current folder, in binary
    // mode, from the file's start; a remote file of that name is replaced.
    void store(const QString& localPath, const QString& remoteName);
    // RETR of `remoteName` of the current folder into `localPath`, in binary mode. The local file
    // is replaced only when the whole file has arrived; a failure leaves it as it was. It is
    // written owner-only under a temporary name ".tolvtmp-…" beside it. With `maxBytes` >= 0 a
    // file longer than that is refused (a Fetch error saying so), whether or not the server
    // announces its size.
    void retrieve(const QString& remoteName, const QString& localPath, qint64 maxBytes = -1);

    // The names of the current folder's files (NLST), as the server gives them, in its order.
    QStringList list();
    // SIZE and MDTM of `remoteName` in the current folder; the date is invalid when the server
    // does not give it. A missing file is a Fetch error (remoteFileMissing()).
    struct RemoteFileInfo {
        qint64 size = -1;
        QDateTime modified; // UTC
    };
    RemoteFileInfo fileInfo(const QString& remoteName);
    // The bytes of `remoteName` from `offset` on (REST), at most `maxBytes` of them: the end of
    // an archive, where its directory lies, without fetching the whole.
    QByteArray retrieveRange(const QString& remoteName, qint64 offset, qint64 maxBytes);

    // The commands sent on the current connection, in order, the password replaced by "****".
    QStringList transcript() const { return m_comandos; }

    // Defined in the .cpp file, where libcurl's callbacks use them.
    struct Sessao;
    struct Transferencia;

private:
    void abrir(long usoDeTls);
    // An open session and a bare file name that cannot change the command it travels in.
    void exigirArquivoRemoto(FtpStage etapa, const QString& remoteName) const;
    void executar(FtpStage etapa, const QByteArray& url, const QString& alvo,
                  Transferencia* transferencia);
    QByteArray urlDe(const QString& pasta, const QString& arquivo = {}) const;

    QString m_user, m_host, m_password, m_caFile, m_arquivoMemoriaTls;
    int m_port = 21;
    bool m_passive = true;
    FtpTls m_tls = FtpTls::WhenOffered;
    int m_limiteConexao = 30;
    int m_limiteParado = 60;
    Progress m_progresso;

    // The open session: the libcurl handle that keeps the control connection between operations,
    // with the settings it was opened with and what its trace has shown.
    std::unique_ptr<Sessao> m_sessao;
    QString m_pasta;
    QStringList m_comandos;
};

} // namespace net
