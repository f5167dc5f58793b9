#include "platform/FileLock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

FileLock::FileLock(QString path) : m_path(std::move(path)) {}

FileLock::~FileLock() {
    unlock();
}

Result<bool> FileLock::tryLock() {
    if (m_fd >= 0) {
        return true;
    }
    const QByteArray nome = QFile::encodeName(m_path);
    // flock, not fcntl locks: those belong to the process and would let a second holder in the
    // same process through, and any close of the file by the process would drop them.
    const int fd = ::open(nome.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return failure(QStringLiteral("Erro ao abrir \"%1\": %2")
                           .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
    }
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
        return failure(QStringLiteral("Erro ao travar \"%1\": %2")
                           .arg(m_path, QString::fromLocal8Bit(std::strerror(erro))));
    }
    m_fd = fd;
    return true;
}

void FileLock::unlock() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace platform
