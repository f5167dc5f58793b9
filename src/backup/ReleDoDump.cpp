#include "backup/ReleDoDump.h"

#include "platform/ArquivoSeguro.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace dump {

namespace {

// Reads errno, so it has to run before another system call can overwrite the failed call's value.
QString erroDoSistema(const QString& acao) {
    return acao + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

bool enderecoUnix(const QString& caminho, sockaddr_un& endereco) {
    const QByteArray nome = QFile::encodeName(caminho);
    // The length counts encoded bytes, and a path that would fill sun_path exactly is refused too,
    // which leaves room for the closing zero set by the memset below.
    if (nome.size() >= static_cast<qsizetype>(sizeof(endereco.sun_path))) {
        return false;
    }
    std::memset(&endereco, 0, sizeof(endereco));
    endereco.sun_family = AF_UNIX;
    std::memcpy(endereco.sun_path, nome.constData(), static_cast<size_t>(nome.size()));
    return true;
}

// A connection to the server as the tool would have made it; -1 when it fails (the tool then
// sees its connection closed and says so).
int conectar(const Rele::Servidor& servidor) {
    if (servidor.host.isEmpty()) {
        sockaddr_un endereco{};
        if (!enderecoUnix(servidor.socket, endereco)) {
            return -1;
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr*>(&endereco), sizeof(endereco)) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo* enderecos = nullptr;
    const QByteArray host = servidor.host.toUtf8();
    const QByteArray porta = QByteArray::number(servidor.porta);
    if (::getaddrinfo(host.constData(), porta.constData(), &dica, &enderecos) != 0) {
        return -1;
    }
    int fd = -1;
    // Tries the resolved addresses in order until one accepts; a refused one sets fd back to -1,
    // which keeps the loop going, so a host with an IPv6 and an IPv4 address is still reached when
    // only the second answers.
    for (const addrinfo* e = enderecos; e != nullptr && fd < 0; e = e->ai_next) {
        fd = ::socket(e->ai_family, e->ai_socktype | SOCK_CLOEXEC, e->ai_protocol);
        if (fd >= 0 && ::connect(fd, e->ai_addr, e->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(enderecos);
    return fd;
}

bool escreverTudo(int fd, const char* dados, ssize_t tamanho) {
    while (tamanho > 0) {
        // send may take only part: if 40000 of 65536 bytes go out, the next round starts at byte
        // 40000 with 25536 left. MSG_NOSIGNAL turns a closed peer into an error return instead of
        // a SIGPIPE that could end the process.
        const ssize_t escritos = ::send(fd, dados, static_cast<size_t>(tamanho), MSG_NOSIGNAL);
        if (escritos < 0 && errno == EINTR) {
            continue;
        }
        if (escritos <= 0) {
            return false;
        }
        dados += escritos;
        tamanho -= escritos;
    }
    return true;
}

// Moves what `de` holds now into `para` through the pipe `tubo`: 1 when something passed, 0
// when `de` was closed, -1 when splice cannot serve (nothing was taken from `de` then).
int emendarTudo(int de, int para, const int tubo[2]) {
    constexpr size_t kMaximo = 1 << 20;
    ssize_t entrou = -1;
    do {
        entrou =
            ::splice(de, nullptr, tubo[1], nullptr, kMaximo, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
    } while (entrou < 0 && errno == EINTR);
    if (entrou == 0) {
        return 0;
    }
    if (entrou < 0) {
        // Nothing there after all (a wake-up without data) is not a refusal.
        return errno == EAGAIN ? 1 : -1;
    }
    while (entrou > 0) {
        const ssize_t saiu =
            ::splice(tubo[0], nullptr, para, nullptr, static_cast<size_t>(entrou), SPLICE_F_MOVE);
        if (saiu < 0 && errno == EINTR) {
            continue;
        }
        if (saiu <= 0) {
            return 0; // the tool is gone: as a closed side
        }
        entrou -= saiu;
    }
    return 1;
}

} // namespace

qint64 sessaoDaSaudacao(const QByteArray& inicio) {
    constexpr qsizetype kCabecalho = 4;
    if (inicio.size() <= kCabecalho || static_cast<unsigned char>(inicio[kCabecalho]) != 10) {
        return 0;
    }
    const qsizetype fimDaVersao = inicio.indexOf('\0', kCabecalho + 1);
    // The zero byte and the four id bytes must all have arrived: with a version of three
    // characters the zero is at index 8, the id at 9 to 12, and 13 bytes are needed.
    if (fimDaVersao < 0 || inicio.size() < fimDaVersao + 5) {
        return 0;
    }
    qint64 id = 0;
    // Goes from the highest byte down: 2A 01 00 00 gives 0, 0, 1 and then 1 * 256 + 42 = 298. The
    // unsigned cast keeps bytes from 80 up from being sign-extended.
    for (int i = 3; i >= 0; --i) {
        id = (id << 8) | static_cast<unsigned char>(inicio[fimDaVersao + 1 + i]);
    }
    return id;
}

platform::Result<std::unique_ptr<Rele>> Rele::abrir(const QString& pasta,
                                                    const Servidor& servidor) {
    std::unique_ptr<Rele> rele(new Rele);
    rele->m_servidor = servidor;
    rele->m_caminho =
        QDir(pasta).filePath(platform::nomeImprevisivel(QStringLiteral("dump-"), ".sock"));
    sockaddr_un endereco{};
    if (!enderecoUnix(rele->m_caminho, endereco)) {
        return platform::failure(QStringLiteral("Caminho longo demais para um socket: ") +
                                 rele->m_caminho);
    }
    rele->m_escuta = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The file's mode is narrowed before listen, so no connection can be made while wider rights
    // apply. If a step fails, the destructor of rele closes what was already opened.
    if (rele->m_escuta < 0 ||
        ::bind(rele->m_escuta, reinterpret_cast<const sockaddr*>(&endereco), sizeof(endereco)) !=
            0 ||
        ::chmod(QFile::encodeName(rele->m_caminho).constData(), 0600) != 0 ||
        ::listen(rele->m_escuta, 1) != 0 || ::pipe2(rele->m_parar, O_CLOEXEC) != 0) {
        return platform::failure(
            erroDoSistema(QStringLiteral("Erro ao abrir o socket %1").arg(rele->m_caminho)));
    }
    // Started last, since servir uses the listening socket and the pipe at once; it holds a plain
    // pointer, so the object must outlive the thread, which the join in fechar ensures.
    rele->m_thread = std::thread([r = rele.get()] { r->servir(); });
    return rele;
}

Rele::~Rele() {
    fechar();
}

void Rele::fechar() {
    // After the first join the thread is no longer joinable, so a second call, such as the
    // destructor's, skips this part. The byte written is never read back, so the pipe stays
    // readable for whichever poll the thread reaches next.
    if (m_thread.joinable()) {
        // Wakes the thread wherever it waits, a send to a server that reads nothing included.
        const char fim = 0;
        (void)!::write(m_parar[1], &fim, 1);
        // A shutdown ends a blocked send or recv but keeps the descriptor number taken; closing it
        // here could let the number be reused while the thread still works with it.
        for (const std::atomic<int>* fd : {&m_cliente, &m_remoto}) {
            if (const int f = fd->load(); f >= 0) {
                ::shutdown(f, SHUT_RDWR);
            }
        }
        m_thread.join();
    }
    if (m_escuta >= 0) {
        ::unlink(QFile::encodeName(m_caminho).constData());
    }
    for (int* fd : {&m_escuta, &m_parar[0], &m_parar[1]}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    for (std::atomic<int>* fd : {&m_cliente, &m_remoto}) {
        if (const int f = fd->exchange(-1); f >= 0) {
            ::close(f);
        }
    }
}

void Rele::servir() {
    // splice into the tool's socket cannot ask for no SIGPIPE as send does: a tool that is gone
    // (stopped at a stall, or by a comparison that found its difference) must end this copy with
    // EPIPE, never the whole program. The signal stays pending on this thread and goes with it.
    sigset_t semPipe;
    sigemptyset(&semPipe);
    sigaddset(&semPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &semPipe, nullptr);
    pollfd espera[2] = {{m_escuta, POLLIN, 0}, {m_parar[0], POLLIN, 0}};
    while (::poll(espera, 2, -1) < 0 && errno == EINTR) {
    }
    if (espera[1].revents != 0 || (espera[0].revents & POLLIN) == 0) {
        return;
    }
    m_cliente = ::accept4(m_escuta, nullptr, nullptr, SOCK_CLOEXEC);
    if (m_cliente < 0) {
        return;
    }
    // The server may trust the credentials of this process (a local root login by socket): only
    // a program of our own user may be let through, whatever the folder's rights.
    ucred credenciais{};
    socklen_t tamanho = sizeof(credenciais);
    if (::getsockopt(m_cliente, SOL_SOCKET, SO_PEERCRED, &credenciais, &tamanho) != 0 ||
        credenciais.uid != ::geteuid()) {
        return;
    }
    m_remoto = conectar(m_servidor);
    if (m_remoto < 0) {
        return;
    }
    QByteArray saudacao;
    char pedaco[65536];
    // Once the greeting has passed, what the server sends (the whole dump) goes on through a
    // pipe inside the kernel (splice), not through this process's memory: the relay then costs
    // next to nothing. Where splice is not to be had, the bytes are copied.
    int tubo[2] = {-1, -1};
    const bool comTubo = ::pipe2(tubo, O_CLOEXEC) == 0;
    struct FecharTubo {
        int* tubo;
        ~FecharTubo() {
            for (int i = 0; i < 2; ++i) {
                if (tubo[i] >= 0) {
                    ::close(tubo[i]);
                }
            }
        }
    } fecharTubo{tubo};
    bool emendar = comTubo;
    for (;;) {
        pollfd fds[3] = {{m_cliente, POLLIN, 0}, {m_remoto, POLLIN, 0}, {m_parar[0], POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[2].revents != 0) {
            return;
        }
        for (int lado = 0; lado < 2; ++lado) {
            if (fds[lado].revents == 0) {
                continue;
            }
            const int de = lado == 0 ? m_cliente.load() : m_remoto.load();
            const int para = lado == 0 ? m_remoto.load() : m_cliente.load();
            if (lado == 1 && emendar && m_sessao.load() != 0) {
                const int passou = emendarTudo(de, para, tubo);
                if (passou > 0) {
                    continue;
                }
                if (passou < 0) {
                    emendar = false; // splice refused: copy from here on
                } else {
                    return; // the server closed
                }
            }
            const ssize_t lidos = ::recv(de, pedaco, sizeof(pedaco), 0);
            if (lidos < 0 && errno == EINTR) {
                continue;
            }
            if (lidos <= 0) {
                // The tool or the server closed. A tool killed while its session waits is not
                // passed on: the session is left for KILL, and the server is not told until this
                // relay closes.
                if (lado == 0) {
                    fds[0].events = 0;
                    pollfd resto[2] = {{m_remoto, 0, 0}, {m_parar[0], POLLIN, 0}};
                    while (::poll(resto, 2, -1) < 0 && errno == EINTR) {
                    }
                }
                return;
            }
            if (lado == 1 && m_sessao.load() == 0 && saudacao.size() < 1024) {
                saudacao.append(pedaco, lidos);
                m_sessao = sessaoDaSaudacao(saudacao);
            }
            if (!escreverTudo(para, pedaco, lidos)) {
                return;
            }
        }
    }
}

} // namespace dump
