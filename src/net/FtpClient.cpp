/*
 * Sends, fetches, lists and examines files on an FTP server through one libcurl handle kept for
 * the whole session. connect settles how much TLS to demand, partly from a file of servers that
 * completed TLS before, and opens the session; the other operations set their options on its
 * handle and go through executar. A trace callback notes in the session how far the login got, and
 * executar uses those notes to name the stage of a failure. changeDir keeps the folder from which
 * later addresses are built. A failure while connecting or logging in drops the session, so
 * connect must then be called again.
 */
#include "net/FtpClient.h"

#include "net/CurlInterno.h"
#include "platform/ArquivoSeguro.h"
#include "platform/ArquivoSubstituto.h"
#include "platform/FileLock.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace net {

bool FtpError::remoteFileMissing() const {
    // The stage is tested too, so the same libcurl code raised by another operation does not count
    // as a missing file.
    return m_stage == FtpStage::Fetch && m_curlCode == CURLE_REMOTE_FILE_NOT_FOUND;
}

FtpTls ftpTlsDeTexto(const QString& texto, const QString& origem) {
    // Case and outer blanks are ignored, and an empty setting means WhenOffered. Any other word,
    // such as "yes", raises an error naming its origin instead of quietly taking a default.
    const QString valor = texto.trimmed().toLower();
    if (valor.isEmpty() || valor == QLatin1String("when offered")) {
        return FtpTls::WhenOffered;
    }
    if (valor == QLatin1String("always")) {
        return FtpTls::Always;
    }
    if (valor == QLatin1String("never")) {
        return FtpTls::Never;
    }
    throw platform::Error(
        QStringLiteral("Valor \"%1\" inválido para o TLS do FTP em %2: use always, when offered "
                       "ou never.")
            .arg(texto, origem));
}

// The handle and what libcurl's protocol trace shows of the operation under way. Commands are
// kept by their text, except the password, which never leaves libcurl.
struct FtpClient::Sessao {
    EasyHandle curl;
    // Kept without a final slash; whoever builds an address from it adds one.
    QByteArray base; // "ftp://host:port"
    QByteArray user, password, caFile;
    QString host;
    int port = 21;
    QString caFileTexto;
    // Points to the client's own command list, which is not owned here and outlasts the session.
    QStringList* comandos = nullptr;
    // libcurl writes into this array during transfers, so the session must keep its place in
    // memory while the handle lives.
    char erro[CURL_ERROR_SIZE] = {};

    QByteArray ultimaResposta;
    bool novaConexao = false; // the operation had to open the control connection
    bool enviouUser = false;
    bool logou = false;
    // Of the whole session: AUTH was sent and its answer awaited; the server accepted it (234,
    // after which libcurl completes the handshake or fails the session).
    bool pediuTls = false;
    // connect reads this once the session is open to decide whether the server is worth
    // remembering.
    bool aceitouTls = false;

    void iniciarOperacao() {
        erro[0] = '\0';
        ultimaResposta.clear();
        // The two TLS marks are left out on purpose: they describe the session, not one operation.
        novaConexao = enviouUser = logou = false;
    }
    QString servidor() const { return host + QLatin1Char(':') + QString::number(port & 0xFFFF); }
};

struct FtpClient::Transferencia {
    // Each user of this structure sets exactly one of origem, destino and memoria; the callbacks
    // tell the direction and the target by which one is not null.
    QFile* origem = nullptr;
    QFile* destino = nullptr;
    QByteArray* memoria = nullptr; // instead of a file: a listing, the end of an archive
    QString nomeDestino;           // the local file as the caller named it
    qint64 recebidos = 0;
    qint64 limite = -1; // bytes a download may bring, -1 for no bound
    // Null for listings and ranges, which report no progress.
    const Progress* progresso = nullptr;
    // When filled, it replaces libcurl's text in the error, because libcurl knows only that a
    // callback stopped the transfer.
    QString falha; // what went wrong on this side: reading, writing or the progress handler
};

namespace {

// libcurl calls this for each piece of its trace. Only protocol lines received and sent matter
// here; the rest is ignored, and the result is 0 as libcurl requires.
int rastrear(CURL*, curl_infotype tipo, char* dados, std::size_t tamanho, void* usuario) {
    auto* sessao = static_cast<FtpClient::Sessao*>(usuario);
    if (tipo == CURLINFO_HEADER_IN) {
        const QByteArray linha = semFimDeLinha(dados, tamanho);
        if (linha.isEmpty()) {
            return 0;
        }
        sessao->ultimaResposta = linha;
        // A space after the three digits marks the last line of a reply; a "234-" line is only a
        // beginning. So "234 ok" records the acceptance, "502 no" ends the wait without it, and
        // later replies no longer count.
        if (sessao->pediuTls && linha.size() >= 4 && linha[3] == ' ') {
            sessao->aceitouTls = sessao->aceitouTls || linha.startsWith("234");
            sessao->pediuTls = false;
        }
        // Only a new control connection greets; 230 ends the login.
        if (linha.startsWith("220") && !sessao->enviouUser) {
            sessao->novaConexao = true;
        } else if (linha.startsWith("230")) {
            sessao->logou = true;
        }
    } else if (tipo == CURLINFO_HEADER_OUT) {
        QByteArray linha = semFimDeLinha(dados, tamanho);
        // Five characters include the space after the verb, so only the whole command word
        // matches.
        const QByteArray verbo = linha.left(5).toUpper();
        if (verbo == "USER ") {
            sessao->enviouUser = true;
        } else if (verbo == "AUTH ") {
            sessao->pediuTls = true;
        } else if (verbo == "PASS ") {
            linha = "PASS ****";
        }
        if (sessao->comandos != nullptr) {
            sessao->comandos->append(QString::fromUtf8(linha));
        }
    }
    return 0;
}

std::size_t descartar(char*, std::size_t tamanho, std::size_t n, void*) {
    // Claims all the bytes, since libcurl treats a smaller count as a write error and aborts.
    return tamanho * n;
}

// Feeds an upload. A count of 0 at the end of the file tells libcurl that there is no more; a read
// error must use the abort code instead, or the upload would look finished.
std::size_t ler(char* destino, std::size_t tamanho, std::size_t n, void* usuario) {
    auto* t = static_cast<FtpClient::Transferencia*>(usuario);
    const qint64 lidos = t->origem->read(destino, static_cast<qint64>(tamanho * n));
    if (lidos < 0) {
        t->falha = QStringLiteral("Erro ao ler o arquivo local \"%1\": %2")
                       .arg(t->origem->fileName(), t->origem->errorString());
        return CURL_READFUNC_ABORT;
    }
    return static_cast<std::size_t>(lidos);
}

QString textoDoLimite(qint64 limite) {
    // 16777216 gives "16 MB", while 1500000 gives "1500000 bytes".
    return limite % (1024 * 1024) == 0 ? QStringLiteral("%1 MB").arg(limite / (1024 * 1024))
                                       : QStringLiteral("%1 bytes").arg(limite);
}

std::size_t escrever(char* dados, std::size_t tamanho, std::size_t n, void* usuario) {
    auto* t = static_cast<FtpClient::Transferencia*>(usuario);
    // The sum is tested before anything is stored: with a limit of 100 and 60 bytes received, a
    // block of 40 is accepted and one of 41 is refused whole.
    const qint64 total = static_cast<qint64>(tamanho * n);
    // Here and not only through libcurl's maximum file size, which 7.88 applies only to a size
    // the server announces.
    if (t->limite >= 0 && t->recebidos + total > t->limite) {
        t->falha = QStringLiteral("o arquivo passa do limite de %1 e foi recusado.")
                       .arg(textoDoLimite(t->limite));
        // A count other than the block's size makes libcurl abort; falha already holds the reason
        // to show.
        return 0;
    }
    if (t->memoria != nullptr) {
        t->memoria->append(dados, total);
    } else if (t->destino->write(dados, total) != total) {
        t->falha = QStringLiteral("Erro ao gravar o arquivo local \"%1\": %2")
                       .arg(t->nomeDestino, t->destino->errorString());
        return 0;
    }
    t->recebidos += total;
    return tamanho * n;
}

// An exception must not cross libcurl's C code, so it is kept as text and the result 1 aborts the
// transfer. executar then raises it as an FtpError, which lets a progress handler cancel by
// throwing.
int progredir(void* usuario, curl_off_t baixarTotal, curl_off_t baixados, curl_off_t enviarTotal,
              curl_off_t enviados) {
    auto* t = static_cast<FtpClient::Transferencia*>(usuario);
    try {
        if (t->origem != nullptr) {
            (*t->progresso)(enviados, enviarTotal);
        } else {
            (*t->progresso)(baixados, baixarTotal);
        }
    } catch (const std::exception& e) {
        t->falha = platform::mensagemDe(e);
        return 1;
    }
    return 0;
}

// The texts carry no final punctuation because the callers append ": " and the reason. The target
// is left out for connecting and logging in.
QString textoDaEtapa(FtpStage etapa, const QString& alvo) {
    switch (etapa) {
    case FtpStage::Connect:
        return QStringLiteral("Erro ao conectar ao servidor FTP");
    case FtpStage::Login:
        return QStringLiteral("Erro ao entrar no servidor FTP");
    case FtpStage::ChangeDir:
        return QStringLiteral("Erro ao mudar para a pasta \"%1\" do servidor FTP").arg(alvo);
    case FtpStage::Send:
        return QStringLiteral("Erro ao enviar o arquivo \"%1\" ao servidor FTP").arg(alvo);
    case FtpStage::Fetch:
        return QStringLiteral("Erro ao buscar o arquivo \"%1\" do servidor FTP").arg(alvo);
    case FtpStage::List:
        return QStringLiteral("Erro ao listar a pasta \"%1\" do servidor FTP").arg(alvo);
    }
    return {};
}

// Control characters would end the FTP command they travel in and start another.
void exigirSemControle(const QString& texto, FtpStage etapa, const QString& oQue) {
    for (const QChar c : texto) {
        // Refuses the codes below 0x20, which include CR, LF and tab, and also 0x7F; accented
        // letters pass.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            throw FtpError(etapa, CURLE_URL_MALFORMAT,
                           textoDaEtapa(etapa, texto) +
                               QStringLiteral(": %1 contém caracteres de controle.").arg(oQue));
        }
    }
}

// Each folder of the path percent-encoded; "%2F" makes libcurl send the leading "/" so that
// the server starts from its root and not from the login folder.
QByteArray caminhoNaUrl(const QString& pasta) {
    QString resto = pasta;
    // Stops at one character so that the root "/" survives.
    while (resto.size() > 1 && resto.endsWith(QLatin1Char('/'))) {
        resto.chop(1);
    }
    QByteArray url;
    if (resto.startsWith(QLatin1Char('/'))) {
        url = "/%2F";
        resto.remove(0, 1);
    } else {
        url = "/";
    }
    // Split first, so that the slashes between folders are not encoded with the names.
    // "/dados/loja 1/" gives "/%2Fdados/loja%201", "dados" gives "/dados", and "/" gives "/%2F".
    const QStringList partes = resto.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < partes.size(); ++i) {
        if (i > 0) {
            url += '/';
        }
        url += partes[i].toUtf8().toPercentEncoding();
    }
    return url;
}

} // namespace

FtpClient::FtpClient() = default;

// Defined here, where Sessao is a complete type, because the owning pointer needs that to delete
// it.
FtpClient::~FtpClient() = default;

void FtpClient::setTimeouts(int connectSeconds, int stallSeconds) {
    // abrir copies both limits, in seconds, to the handle; a change made during a session
    // therefore reaches libcurl only at the next connect.
    m_limiteConexao = connectSeconds;
    m_limiteParado = stallSeconds;
}

void FtpClient::disconnect() {
    // libcurl says QUIT when the handle goes, waiting for the answer at most the reply bound of
    // the last operation; a connection it already found dead is dropped at once.
    m_sessao.reset();
    // The folder belongs to the session: the next one starts again in the login folder.
    m_pasta.clear();
}

namespace {

// libcurl 7.87 and 7.88 (Debian 12) send an active-mode data connection in clear text even after
// PROT P (curl issue #10666, mended in 8.0). With them an active session keeps TLS on the control
// connection, login included, and asks for clear data (PROT C) instead of leaking it unasked.
bool dadosAtivosSemTls() {
    const curl_version_info_data* versao = curl_version_info(CURLVERSION_NOW);
    // libcurl packs its version one byte per part: 0x075700 is 7.87.0 and 0x080000 is 8.0.0, so
    // the range covers 7.87 up to but not including 8.0.
    return versao->version_num >= 0x075700 && versao->version_num < 0x080000;
}

// The servers that have completed TLS with this computer, as lines "servidor=<host>:<port>" of
// the state file. Read without a lock (the file is only ever replaced whole); changed under the
// lock of the file beside it, so that the window and the service never lose each other's line.
class MemoriaTls {
public:
    explicit MemoriaTls(QString arquivo) : m_arquivo(std::move(arquivo)) {}

    platform::Result<QStringList> ler() const {
        const QByteArray nome = QFile::encodeName(m_arquivo);
        // Refuses a symbolic link in the last part of the path and keeps the descriptor out of
        // programs started later.
        const int fd = ::open(nome.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // A file that does not exist yet means no server is known; any other failure is
            // reported, so it is never mistaken for an empty memory.
            if (errno == ENOENT) {
                return QStringList();
            }
            return falha(QString::fromLocal8Bit(std::strerror(errno)));
        }
        QFile arquivo;
        // From here the QFile owns the descriptor and closes it on each return; only when this
        // open fails must it be closed by hand.
        if (!arquivo.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return falha(arquivo.errorString());
        }
        struct stat info {};
        // Examines the open descriptor and not the path, so the checks concern the very file that
        // is read.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            return falha(QStringLiteral("não é um arquivo comum"));
        }
        // Whoever could change it could make the program forget a server and send its account
        // in clear: the file counts only as the program's own.
        if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            // With the right owner, mode 0644 is accepted, while 0664 is refused for its group
            // write bit.
            return falha(QStringLiteral("pertence a outro usuário ou outros podem alterá-lo"));
        }
        QStringList servidores;
        const QList<QByteArray> linhas = arquivo.readAll().split('\n');
        for (const QByteArray& bruta : linhas) {
            const QByteArray linha = bruta.trimmed();
            // Comment lines and anything else without the key are skipped: "servidor=loja:21"
            // yields "loja:21".
            if (linha.startsWith(kChave)) {
                servidores << QString::fromUtf8(linha.mid(kChave.size()));
            }
        }
        return servidores;
    }

    platform::Status lembrar(const QString& servidor) { return alterar(servidor, true); }
    platform::Status esquecer(const QString& servidor) { return alterar(servidor, false); }

private:
    static inline const QByteArray kChave = "servidor=";

    platform::Failure falha(const QString& motivo) const {
        return platform::failure(QStringLiteral("a memória de TLS \"%1\" não pôde ser lida (%2).")
                                     .arg(m_arquivo, motivo));
    }

    // Reads, changes and rewrites the list as one step. The lock is taken before reading, since a
    // list read earlier could lack a line another process adds meanwhile, and writing it back
    // would erase that line.
    platform::Status alterar(const QString& servidor, bool lembrado) {
        platform::FileLock trava(m_arquivo + QStringLiteral(".lock"));
        // A change takes microseconds: a holder for seconds is a hung program.
        for (int tentativa = 0;; ++tentativa) {
            const platform::Result<bool> tomada = trava.tryLock();
            if (!tomada) {
                return platform::failure(tomada.error());
            }
            if (*tomada) {
                break;
            }
            // 200 pauses of 50 ms make about ten seconds of waiting before giving up.
            if (tentativa >= 200) {
                return platform::failure(
                    QStringLiteral("\"%1\" ficou travado por outro programa.").arg(trava.path()));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const platform::Result<QStringList> lidos = ler();
        if (!lidos) {
            return platform::failure(lidos.error());
        }
        QStringList servidores = *lidos;
        // Removing first serves both cases: a forgotten server is gone, and a remembered one
        // appears once, at the end.
        servidores.removeAll(servidor);
        if (lembrado) {
            servidores << servidor;
        }
        // The whole file is composed anew, so lines other than these notes and the server entries
        // do not survive a change. The notes start with ";" and thus never match the key.
        QByteArray texto =
            "; Servidores FTP que ja concluiram TLS com este computador. Sem TLS, o monitor nao\n"
            "; envia mais usuario e senha a eles. Somente TLS=never nas configuracoes FTP do\n"
            "; servidor apaga a sua linha.\n";
        for (const QString& s : servidores) {
            texto += kChave + s.toUtf8() + '\n';
        }
        // The text goes to a substitute file that concluir puts in place; a return before that
        // leaves the current list as it was.
        platform::ArquivoSubstituto arquivo(m_arquivo);
        if (platform::Status aberto = arquivo.abrir(QStringLiteral(".ini")); !aberto) {
            return aberto;
        }
        if (arquivo.arquivo().write(texto) != texto.size()) {
            return platform::failure(QStringLiteral("Erro ao gravar \"%1\": %2")
                                         .arg(m_arquivo, arquivo.arquivo().errorString()));
        }
        if (platform::Status gravado = arquivo.concluir(); !gravado) {
            return gravado;
        }
        return platform::sincronizarPasta(QFileInfo(m_arquivo).absolutePath());
    }

    QString m_arquivo;
};

// The server as the memory knows it: host (in lower case) and port.
QString chaveDoServidor(const QString& host, int porta) {
    // Blanks and upper case in the setting do not make another server: " Loja " with port 21 gives
    // "loja:21". The port is part of the key, so two services on one host are remembered apart.
    return host.trimmed().toLower() + QLatin1Char(':') + QString::number(porta & 0xFFFF);
}

} // namespace

// Opens the session with the TLS demand that fits the setting: none for Never; required for
// Always, or for WhenOffered with a remembered server; otherwise tried, going on in clear if the
// server has none. Raises FtpError when no session results. The settings are checked before the
// network is touched.
void FtpClient::connect() {
    disconnect();
    // The command list starts afresh for each connect and then gathers the whole session, so it
    // can still be read after a failure.
    m_comandos.clear();
    if (m_host.trimmed().isEmpty()) {
        throw FtpError(FtpStage::Connect, CURLE_URL_MALFORMAT,
                       textoDaEtapa(FtpStage::Connect, {}) +
                           QStringLiteral(": servidor FTP não informado."));
    }
    if (m_user.isEmpty()) {
        throw FtpError(FtpStage::Login, CURLE_LOGIN_DENIED,
                       textoDaEtapa(FtpStage::Login, {}) +
                           QStringLiteral(": usuário do servidor FTP não informado."));
    }
    exigirSemControle(m_host, FtpStage::Connect, QStringLiteral("o nome do servidor"));

    std::optional<MemoriaTls> memoria;
    const QString servidor = chaveDoServidor(m_host, m_port);
    bool lembrado = false;
    // Without a file name nothing is remembered, and WhenOffered then never turns into a demand.
    if (!m_arquivoMemoriaTls.isEmpty()) {
        memoria.emplace(m_arquivoMemoriaTls);
        const platform::Result<QStringList> lidos = memoria->ler();
        if (!lidos) {
            // Without the list it is not known whether this server must be held to TLS, so the
            // attempt ends here, before any login is sent.
            throw FtpError(FtpStage::Connect, CURLE_FAILED_INIT,
                           textoDaEtapa(FtpStage::Connect, {}) + QStringLiteral(": ") +
                               lidos.error());
        }
        lembrado = lidos->contains(servidor);
        // Choosing Never also erases the server's entry, so a later return to WhenOffered starts
        // without the demand.
        if (lembrado && m_tls == FtpTls::Never) {
            // The session goes on in clear as the technician chose; a memory that could not be
            // changed only keeps asking for TLS later.
            if (const platform::Status s = memoria->esquecer(servidor); !s) {
                qWarning().noquote() << "FTP" << servidor << s.error();
            }
            lembrado = false;
        }
    }

    const bool ativoSemTls = !m_passive && dadosAtivosSemTls();
    const bool exigirTls = m_tls == FtpTls::Always || (m_tls == FtpTls::WhenOffered && lembrado);
    if (m_tls == FtpTls::Never) {
        abrir(CURLUSESSL_NONE);
    } else if (exigirTls) {
        try {
            // With the affected libcurl in active mode, only the control connection is put under
            // TLS; otherwise the data connections are as well.
            abrir(ativoSemTls ? CURLUSESSL_CONTROL : CURLUSESSL_ALL);
        } catch (const FtpError& e) {
            // Rewords one case only: a remembered server that no longer offers TLS. Under Always,
            // or for another error such as a bad certificate, the first message stands.
            if (m_tls != FtpTls::WhenOffered || e.curlCode() != CURLE_USE_SSL_FAILED) {
                throw;
            }
            throw FtpError(FtpStage::Connect, e.curlCode(),
                           textoDaEtapa(FtpStage::Connect, {}) +
                               QStringLiteral(": o servidor deixou de oferecer TLS (%1 já "
                                              "concluiu TLS com este computador); usuário e senha "
                                              "não foram enviados.")
                                   .arg(servidor));
        }
    } else if (!ativoSemTls) {
        // In this mode libcurl asks for TLS and continues in clear when the server refuses the
        // request.
        abrir(CURLUSESSL_TRY);
    } else {
        // libcurl can try TLS for everything, but not for the control connection alone.
        try {
            abrir(CURLUSESSL_CONTROL);
        } catch (const FtpError& e) {
            // Only the code for a server without TLS leads to the clear attempt. A certificate or
            // handshake failure is passed on, so it does not turn into a login in clear.
            if (e.curlCode() != CURLE_USE_SSL_FAILED) {
                throw;
            }
            abrir(CURLUSESSL_NONE);
        }
    }
    // Reached only if abrir did not throw, so an accepted AUTH here means that the handshake was
    // completed too. A server already remembered causes no new write.
    if (memoria && !lembrado && m_tls != FtpTls::Never && m_sessao && m_sessao->aceitouTls) {
        // The session is sound; a memory that cannot be written only protects less.
        if (const platform::Status s = memoria->lembrar(servidor); !s) {
            qWarning().noquote() << "FTP" << servidor << s.error();
        }
    }
}

// Builds a session with the given CURLUSESSL level and logs in at once, so wrong settings show up
// here and not at the first transfer. It may run twice in one connect; each run starts from a new
// handle.
void FtpClient::abrir(long usoDeTls) {
    auto sessao = std::make_unique<Sessao>();
    sessao->curl.reset(curl_easy_init());
    if (!sessao->curl) {
        throw FtpError(FtpStage::Connect, CURLE_FAILED_INIT,
                       textoDaEtapa(FtpStage::Connect, {}) +
                           QStringLiteral(": falha ao preparar a conexão FTP."));
    }
    sessao->host = m_host;
    sessao->port = m_port;
    sessao->comandos = &m_comandos;
    // A host text with a colon in it is put in brackets, otherwise its colons could not be told
    // from the one before the port.
    const QString host = m_host.contains(QLatin1Char(':')) && !m_host.startsWith(QLatin1Char('['))
                             ? QLatin1Char('[') + m_host + QLatin1Char(']')
                             : m_host;
    sessao->base = QByteArray("ftp://") + host.toUtf8() + ':' + QByteArray::number(m_port & 0xFFFF);
    sessao->user = m_user.toUtf8();
    sessao->password = m_password.toUtf8();
    sessao->caFileTexto = m_caFile;
    // Converted to the system's file name encoding, as it names a local file; the user and
    // password go to the server as UTF-8.
    sessao->caFile = m_caFile.toLocal8Bit();

    CURL* c = sessao->curl.get();
    // Keeps libcurl from using signals for its time limits, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
    // An empty text also switches off a proxy named in the environment variables.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_USERNAME, sessao->user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, sessao->password.constData());
    curl_easy_setopt(c, CURLOPT_USE_SSL, usoDeTls);
    curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    exigirTlsVerificado(c, sessao->caFile);
    // One CWD with the whole path, never a folder created; plain PASV and PORT, as an IPv4
    // client does.
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(c, CURLOPT_FTP_CREATE_MISSING_DIRS,
                     static_cast<long>(CURLFTP_CREATE_DIR_NONE));
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 0L);
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPRT, 0L);
    // Null selects passive mode; "-" selects active mode with the address libcurl picks by itself.
    curl_easy_setopt(c, CURLOPT_FTPPORT, m_passive ? nullptr : "-");
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_limiteConexao));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(m_limiteParado));
    // This option counts in milliseconds: a limit of 60 seconds is passed as 60000.
    curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(m_limiteParado) * 1000L);
    // Together with the next option, ends a transfer that stays under 1 byte per second for the
    // whole stall limit. No total time is set, so a large file may take as long as it needs while
    // data keeps moving.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_limiteParado));
    // Without verbose mode libcurl does not call the trace function, and the login and TLS marks
    // would stay false.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &rastrear);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, sessao.get());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, sessao->erro);
    // Moves only the pointer: the session object keeps its address, so the addresses given to
    // libcurl above remain valid. It has to come before executar, which works on m_sessao.
    m_sessao = std::move(sessao);

    // A request for the login folder with no body: connect, greet, TLS, USER, PASS, and no more.
    executar(FtpStage::Connect, m_sessao->base + '/', {}, nullptr);
}

// Needs an open session. Folder "/dados" and file "a b.zip" give the base plus
// "/%2Fdados/a%20b.zip". Without a file name the address ends in a slash, which libcurl takes as a
// folder.
QByteArray FtpClient::urlDe(const QString& pasta, const QString& arquivo) const {
    QByteArray url = m_sessao->base;
    if (pasta.isEmpty()) {
        url += '/';
    } else {
        url += caminhoNaUrl(pasta);
        if (!url.endsWith('/')) {
            url += '/';
        }
    }
    return url + arquivo.toUtf8().toPercentEncoding();
}

// Each path counts from the login folder, or from the root when it begins with "/", and not from
// the folder set before: "a" followed by "b" selects "b", not "a/b".
void FtpClient::changeDir(const QString& path) {
    if (!m_sessao) {
        throw FtpError(FtpStage::ChangeDir, CURLE_FAILED_INIT,
                       textoDaEtapa(FtpStage::ChangeDir, path) +
                           QStringLiteral(": não há conexão aberta."));
    }
    if (path.isEmpty()) {
        throw FtpError(FtpStage::ChangeDir, CURLE_URL_MALFORMAT,
                       textoDaEtapa(FtpStage::ChangeDir, path) +
                           QStringLiteral(": pasta não informada."));
    }
    exigirSemControle(path, FtpStage::ChangeDir, QStringLiteral("o nome da pasta"));
    executar(FtpStage::ChangeDir, urlDe(path), path, nullptr);
    // Set only after the server accepted the folder, so a refused change leaves the previous one
    // in force.
    m_pasta = path;
}

void FtpClient::store(const QString& localPath, const QString& remoteName) {
    if (!m_sessao) {
        throw FtpError(FtpStage::Send, CURLE_FAILED_INIT,
                       textoDaEtapa(FtpStage::Send, remoteName) +
                           QStringLiteral(": não há conexão aberta."));
    }
    // The file always goes to the folder chosen with changeDir, so the name may not carry a path
    // of its own, in either slash style.
    if (remoteName.isEmpty() || remoteName.contains(QLatin1Char('/')) ||
        remoteName.contains(QLatin1Char('\\')) || remoteName == QLatin1String(".") ||
        remoteName == QLatin1String("..")) {
        throw FtpError(
            FtpStage::Send, CURLE_URL_MALFORMAT,
            textoDaEtapa(FtpStage::Send, remoteName) +
                QStringLiteral(": o nome remoto deve ser um nome de arquivo sem pasta."));
    }
    exigirSemControle(remoteName, FtpStage::Send, QStringLiteral("o nome do arquivo"));
    // Opened before any command is sent: a missing local file leaves the server untouched.
    QFile origem(localPath);
    if (!origem.open(QIODevice::ReadOnly)) {
        throw FtpError(FtpStage::Send, CURLE_READ_ERROR,
                       textoDaEtapa(FtpStage::Send, remoteName) +
                           QStringLiteral(": o arquivo local \"%1\" não pôde ser aberto (%2).")
                               .arg(localPath, origem.errorString()));
    }
    Transferencia t;
    t.origem = &origem;
    t.progresso = &m_progresso;
    CURL* c = m_sessao->curl.get();
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    // Sends a plain store command, so a remote file of the same name is replaced and not extended.
    curl_easy_setopt(c, CURLOPT_APPEND, 0L);
    // The size gives the progress handler its total.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(origem.size()));
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ler);
    curl_easy_setopt(c, CURLOPT_READDATA, &t);
    executar(FtpStage::Send, urlDe(m_pasta, remoteName), remoteName, &t);
}

namespace {

// A name the server lists that could not travel back in a command of ours is no file of ours.
bool nomeAceitavel(const QString& nome) {
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String("..") ||
        nome.contains(QLatin1Char('/'))) {
        // Together with the test for control characters, this drops the folder's own entries and
        // names that the fetching methods would refuse anyway.
        return false;
    }
    return std::none_of(nome.cbegin(), nome.cend(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// A listing of a folder that holds every client's archives is long, but not endless.
constexpr qint64 kLimiteDaListagem = 16 * 1024 * 1024;

// An option of one call on the session's handle, put back to `depois` however the call ends:
// the handle serves the session's next transfers as they expect it.
template <typename T> class OpcaoDaChamada {
public:
    // T must be exactly the type libcurl expects for the option, long or curl_off_t:
    // curl_easy_setopt takes variable arguments, and the compiler would not convert a plain int.
    // That is why the uses spell the type out.
    OpcaoDaChamada(CURL* c, CURLoption opcao, T valor, T depois)
        : m_c(c), m_opcao(opcao), m_depois(depois) {
        curl_easy_setopt(m_c, m_opcao, valor);
    }
    ~OpcaoDaChamada() { curl_easy_setopt(m_c, m_opcao, m_depois); }
    OpcaoDaChamada(const OpcaoDaChamada&) = delete;
    OpcaoDaChamada& operator=(const OpcaoDaChamada&) = delete;

private:
    CURL* m_c;
    CURLoption m_opcao;
    T m_depois;
};

} // namespace

// The common entry check of the reading methods. They use m_sessao right after it without a test
// of their own, so it must stay their first step.
void FtpClient::exigirArquivoRemoto(FtpStage etapa, const QString& remoteName) const {
    if (!m_sessao) {
        throw FtpError(etapa, CURLE_FAILED_INIT,
                       textoDaEtapa(etapa, remoteName) +
                           QStringLiteral(": não há conexão aberta."));
    }
    if (remoteName.isEmpty() || remoteName.contains(QLatin1Char('/'))) {
        throw FtpError(
            etapa, CURLE_URL_MALFORMAT,
            textoDaEtapa(etapa, remoteName) +
                QStringLiteral(": o nome remoto deve ser um nome de arquivo sem pasta."));
    }
    exigirSemControle(remoteName, etapa, QStringLiteral("o nome do arquivo"));
}

void FtpClient::retrieve(const QString& remoteName, const QString& localPath, qint64 maxBytes) {
    exigirArquivoRemoto(FtpStage::Fetch, remoteName);
    // Written beside the target under a temporary name and put in its place only when complete.
    platform::ArquivoSubstituto destino(localPath);
    // If the transfer fails, the exception leaves before concluir is reached, so localPath keeps
    // whatever it held.
    if (const platform::Status aberto = destino.abrir(QStringLiteral(".parcial")); !aberto) {
        throw FtpError(FtpStage::Fetch, CURLE_WRITE_ERROR,
                       textoDaEtapa(FtpStage::Fetch, remoteName) +
                           QStringLiteral(": o arquivo local \"%1\" não pôde ser criado (%2).")
                               .arg(localPath, aberto.error()));
    }
    Transferencia t;
    t.destino = &destino.arquivo();
    t.nomeDestino = localPath;
    // A negative value means no bound, while 0 accepts only an empty file.
    t.limite = maxBytes;
    t.progresso = &m_progresso;
    CURL* c = m_sessao->curl.get();
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &escrever);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // For libcurl 0 means no bound, so with maxBytes of 0 or less only escrever's own count
    // applies. A positive bound lets libcurl refuse by the announced size, before any data
    // arrives.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::max<qint64>(maxBytes, 0)));
    executar(FtpStage::Fetch, urlDe(m_pasta, remoteName), remoteName, &t);
    // Completing the file is part of the result: a failure here is an error even though all the
    // bytes arrived.
    if (const platform::Status gravado = destino.concluir(); !gravado) {
        throw FtpError(FtpStage::Fetch, CURLE_WRITE_ERROR,
                       textoDaEtapa(FtpStage::Fetch, remoteName) +
                           QStringLiteral(": o arquivo local \"%1\" não pôde ser gravado (%2).")
                               .arg(localPath, gravado.error()));
    }
}

QStringList FtpClient::list() {
    // The "." serves only the messages; the request itself uses m_pasta, empty for the login
    // folder.
    const QString pasta = m_pasta.isEmpty() ? QStringLiteral(".") : m_pasta;
    if (!m_sessao) {
        throw FtpError(FtpStage::List, CURLE_FAILED_INIT,
                       textoDaEtapa(FtpStage::List, pasta) +
                           QStringLiteral(": não há conexão aberta."));
    }
    QByteArray texto;
    Transferencia t;
    t.memoria = &texto;
    t.nomeDestino = pasta;
    t.limite = kLimiteDaListagem;
    CURL* c = m_sessao->curl.get();
    // Asks for bare names, one per line, instead of the detailed listing whose layout varies
    // between servers.
    const OpcaoDaChamada<long> soNomes(c, CURLOPT_DIRLISTONLY, 1L, 0L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &escrever);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    executar(FtpStage::List, urlDe(m_pasta), pasta, &t);
    QStringList nomes;
    for (const QByteArray& linha : texto.split('\n')) {
        // NLST may give "folder/name" on some servers.
        QString nome = QString::fromUtf8(linha.trimmed());
        // "dados/a.zip" becomes "a.zip". Without a slash lastIndexOf gives -1, and -1 + 1 keeps
        // the whole name. The empty piece after the last line end is dropped by the test below.
        nome = nome.mid(nome.lastIndexOf(QLatin1Char('/')) + 1);
        if (nomeAceitavel(nome)) {
            nomes << nome;
        }
    }
    return nomes;
}

FtpClient::RemoteFileInfo FtpClient::fileInfo(const QString& remoteName) {
    exigirArquivoRemoto(FtpStage::Fetch, remoteName);
    CURL* c = m_sessao->curl.get();
    const OpcaoDaChamada<long> comData(c, CURLOPT_FILETIME, 1L, 0L);
    // Without a body: SIZE and MDTM, and no transfer.
    executar(FtpStage::Fetch, urlDe(m_pasta, remoteName), remoteName, nullptr);
    RemoteFileInfo info;
    curl_off_t tamanho = -1;
    // libcurl answers -1 when the server told no size, and that value is passed on, so callers
    // must expect it.
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &tamanho) == CURLE_OK) {
        info.size = static_cast<qint64>(tamanho);
    }
    curl_off_t data = -1;
    // A server that gives no date yields -1; modified then keeps its default value.
    if (curl_easy_getinfo(c, CURLINFO_FILETIME_T, &data) == CURLE_OK && data >= 0) {
        info.modified = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(data), Qt::UTC);
    }
    return info;
}

// Reads from offset to the end of the file. maxBytes does not cut the answer but refuses a longer
// one: of a 1000-byte file, offset 900 with a bound of 100 returns 100 bytes, while offset 800
// with the same bound throws.
QByteArray FtpClient::retrieveRange(const QString& remoteName, qint64 offset, qint64 maxBytes) {
    exigirArquivoRemoto(FtpStage::Fetch, remoteName);
    // libcurl reads a negative offset from the file's end, and a negative bound is none at all.
    if (offset < 0 || maxBytes < 0) {
        throw FtpError(FtpStage::Fetch, CURLE_BAD_FUNCTION_ARGUMENT,
                       textoDaEtapa(FtpStage::Fetch, remoteName) +
                           QStringLiteral(": trecho pedido fora do arquivo (%1, %2 bytes).")
                               .arg(offset)
                               .arg(maxBytes));
    }
    QByteArray dados;
    Transferencia t;
    t.memoria = &dados;
    t.nomeDestino = remoteName;
    t.limite = maxBytes;
    CURL* c = m_sessao->curl.get();
    const OpcaoDaChamada<curl_off_t> aPartirDe(c, CURLOPT_RESUME_FROM_LARGE,
                                               static_cast<curl_off_t>(offset), 0);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &escrever);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    executar(FtpStage::Fetch, urlDe(m_pasta, remoteName), remoteName, &t);
    return dados;
}

// Every request to the server passes through here. A null transferencia means a request without a
// body, as for connecting, changing folder and asking for file data; otherwise the caller has
// already set the direction and its callbacks.
void FtpClient::executar(FtpStage etapa, const QByteArray& url, const QString& alvo,
                         Transferencia* transferencia) {
    Sessao& sessao = *m_sessao;
    CURL* c = sessao.curl.get();
    const bool semCorpo = transferencia == nullptr;
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_NOBODY, semCorpo ? 1L : 0L);
    if (semCorpo) {
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &descartar);
    }
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &descartar);
    // Both tests are needed: the operation must want progress reports, and a handler must really
    // be installed, as progredir calls it without checking.
    if (transferencia != nullptr && transferencia->progresso != nullptr && m_progresso) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &progredir);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, transferencia);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    // Must come right before the transfer: marks left by the previous operation would give a wrong
    // stage below.
    sessao.iniciarOperacao();
    const CURLcode codigo = curl_easy_perform(c);

    // The next operation starts from a plain request again.
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, nullptr);
    // These pointers lead to variables of the calling method, which are gone once it returns; the
    // handle must not keep them.
    curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &descartar);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, nullptr);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, nullptr);
    // Here -1 means an unknown size, and in the next option 0 means no bound.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(0));

    if (codigo == CURLE_OK) {
        return;
    }
    // libcurl may have to reconnect in the middle of any operation, so the stage asked for is only
    // a first guess. A USER without a 230 means the login failed. With no login, a new or failed
    // connection means Connect. A refused file on a live connection shows neither sign and stays
    // Fetch.
    FtpStage onde = etapa;
    if (sessao.enviouUser && !sessao.logou) {
        onde = FtpStage::Login;
    } else if (!sessao.logou &&
               (etapa == FtpStage::Connect || sessao.novaConexao ||
                codigo == CURLE_COULDNT_CONNECT || codigo == CURLE_COULDNT_RESOLVE_HOST)) {
        onde = FtpStage::Connect;
    }

    QString motivo;
    if (transferencia != nullptr && !transferencia->falha.isEmpty()) {
        motivo = transferencia->falha;
    } else {
        QString resumo;
        // Two different limits can expire, so the stage decides which one the message quotes.
        if (codigo == CURLE_OPERATION_TIMEDOUT) {
            resumo = onde == FtpStage::Connect || onde == FtpStage::Login
                         ? QStringLiteral("O servidor FTP %1 não concluiu a conexão e o login "
                                          "em %2 s.")
                               .arg(sessao.servidor())
                               .arg(m_limiteConexao)
                         : QStringLiteral("O servidor FTP %1 ficou %2 s sem responder nem "
                                          "transferir dados.")
                               .arg(sessao.servidor())
                               .arg(m_limiteParado);
        } else if (codigo == CURLE_FILESIZE_EXCEEDED && transferencia != nullptr) {
            // Applies when libcurl refused by the announced size; an excess noticed while
            // receiving has already left its text in falha.
            resumo = QStringLiteral("o arquivo passa do limite de %1 e foi recusado.")
                         .arg(textoDoLimite(transferencia->limite));
        } else if (codigo == CURLE_USE_SSL_FAILED) {
            resumo = QStringLiteral("O servidor FTP %1 não oferece conexão segura (AUTH TLS); "
                                    "usuário e senha não foram enviados.")
                         .arg(sessao.servidor());
        } else {
            resumo = resumoDoErro(codigo, QStringLiteral("FTP"), sessao.host, sessao.port,
                                  sessao.caFileTexto);
        }
        motivo = descreverErro(codigo, sessao.erro, sessao.ultimaResposta, resumo);
    }
    const QString mensagem = textoDaEtapa(onde, alvo) + QStringLiteral(": ") + motivo;
    // A session that never got past its login is no session.
    if (onde == FtpStage::Connect || onde == FtpStage::Login) {
        // Comes after the message is complete, because it destroys the session to which sessao and
        // c refer. Failures of the other stages keep the session, so the caller may go on with
        // another file.
        disconnect();
    }
    // Carries the libcurl code beside the stage, as connect and remoteFileMissing decide by them
    // and not by the text.
    throw FtpError(onde, codigo, mensagem);
}

} // namespace net
