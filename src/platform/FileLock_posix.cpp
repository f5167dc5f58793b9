#include "platform/Clock.h"
#include "platform/FileLock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString textoErro(int erro) {
    return QString::fromLocal8Bit(std::strerror(erro));
}

// The lock file, created owner-only when absent. Never through a link (it lies in folders a
// technician may have opened to others), and nothing but a regular file: O_NONBLOCK keeps a
// planted FIFO from blocking the open.
Result<int> abrirArquivoDaTrava(const QString& caminho) {
    const QByteArray nome = QFile::encodeName(caminho);
    for (int tentativa = 0;; ++tentativa) {
        int fd = ::open(nome.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // The umask may have taken bits from the mode asked for (never added any).
            (void)::fchmod(fd, 0600);
            return fd;
        }
        if (errno == EEXIST) {
            fd = ::open(nome.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        }
        if (fd < 0) {
            const int erro = errno;
            // Removed between the two opens: make it again, a few times at most.
            if (erro == ENOENT && tentativa < 8) {
                continue;
            }
            if (erro == ELOOP) {
                return failure(QStringLiteral("Erro ao abrir \"%1\": é um link").arg(caminho));
            }
            return failure(
                QStringLiteral("Erro ao abrir \"%1\": %2").arg(caminho, textoErro(erro)));
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return failure(
                QStringLiteral("Erro ao abrir \"%1\": não é um arquivo comum").arg(caminho));
        }
        return fd;
    }
}

} // namespace

FileLock::FileLock(QString path) : m_path(std::move(path)) {}

FileLock::~FileLock() {
    unlock();
}

Result<bool> FileLock::tryLock() {
    if (m_fd >= 0) {
        return true;
    }
    // flock, not fcntl locks: those belong to the process and would let a second holder in the
    // same process through, and any close of the file by the process would drop them.
    const Result<int> aberto = abrirArquivoDaTrava(m_path);
    if (!aberto) {
        return failure(aberto.error());
    }
    const int fd = *aberto;
    int resultado;
    do {
        resultado = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (resultado != 0 && errno == EINTR);
    if (resultado != 0) {
        const int erro = errno;
        ::close(fd);
        if (erro == EWOULDBLOCK) {
            return false;
        }
        return failure(QStringLiteral("Erro ao travar \"%1\": %2").arg(m_path, textoErro(erro)));
    }
    m_fd = fd;
    return true;
}

Result<bool> FileLock::lockWithin(int limitMs) {
    // A short pause between looks: a holder that writes key after key releases the lock only
    // for an instant between two writes, and a long pause would keep missing that instant.
    constexpr int kPausaMs = 2;
    Result<bool> tomada = false;
    pollUntil(systemClock(), limitMs, kPausaMs, [&] {
        tomada = tryLock();
        return !tomada || *tomada;
    });
    return tomada;
}

void FileLock::unlock() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace platform
