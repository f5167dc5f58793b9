#include "platform/ArquivoSeguro.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace platform {

namespace {

QString textoErro(int erro) {
    return QString::fromLocal8Bit(std::strerror(erro));
}

Failure falha(const QString& acao, const QString& caminho, int erro) {
    return failure(QStringLiteral("Erro ao %1 \"%2\": %3").arg(acao, caminho, textoErro(erro)));
}

int flagsDe(QIODevice::OpenMode abertura) {
    const bool le = abertura.testFlag(QIODevice::ReadOnly);
    return le ? O_RDWR : O_WRONLY;
}

const QString kExiste = QStringLiteral("existe");

} // namespace

void restringirUmask() {
    ::umask(077);
}

Status abrirNovo(QFile& arquivo, QIODevice::OpenMode abertura, unsigned modo) {
    const QByteArray nome = QFile::encodeName(arquivo.fileName());
    const int fd = ::open(nome.constData(),
                          flagsDe(abertura) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modo);
    if (fd < 0) {
        const int erro = errno;
        Failure f = falha(QStringLiteral("criar"), arquivo.fileName(), erro);
        errno = erro; // criarTemporario tells a taken name from other failures by it
        return f;
    }
    // The umask may have taken bits away; it never adds any, so fchmod only restores the ask.
    // A file system without Unix rights refuses or ignores it: not an error (guardaPermissoes).
    (void)::fchmod(fd, modo);
    if (!arquivo.open(fd, abertura | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failure(QStringLiteral("Erro ao abrir \"%1\": %2")
                           .arg(arquivo.fileName(), arquivo.errorString()));
    }
    return done();
}

QString nomeImprevisivel(const QString& prefixo, const QString& sufixo) {
    static constexpr char kLetras[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString aleatorio;
    aleatorio.reserve(16);
    for (int i = 0; i < 16; ++i) {
        aleatorio += QLatin1Char(kLetras[QRandomGenerator::system()->bounded(36)]);
    }
    return prefixo + aleatorio + sufixo;
}

Result<QString> criarTemporario(QFile& arquivo, const QString& pasta, const QString& prefixo,
                                const QString& sufixo, unsigned modo,
                                QIODevice::OpenMode abertura) {
    for (int tentativa = 0;; ++tentativa) {
        const QString caminho = QDir(pasta).filePath(nomeImprevisivel(prefixo, sufixo));
        arquivo.setFileName(caminho);
        const Status aberto = abrirNovo(arquivo, abertura, modo);
        if (aberto) {
            return caminho;
        }
        // Only a name already taken is worth another try; 16 random characters make that
        // practically impossible, so a few tries bound a folder that answers EEXIST to all.
        if (errno != EEXIST || tentativa >= 8) {
            return failure(aberto.error());
        }
    }
}

Status renomearSemSubstituir(const QString& origem, const QString& destino) {
    const QByteArray de = QFile::encodeName(origem);
    const QByteArray para = QFile::encodeName(destino);
    if (::renameat2(AT_FDCWD, de.constData(), AT_FDCWD, para.constData(), RENAME_NOREPLACE) == 0) {
        return done();
    }
    int erro = errno;
    if (erro == EINVAL || erro == ENOSYS || erro == EOPNOTSUPP) {
        // The file system has no RENAME_NOREPLACE: a link fails on an existing target just
        // as atomically.
        if (::link(de.constData(), para.constData()) == 0) {
            ::unlink(de.constData());
            return done();
        }
        erro = errno;
        if (erro == EPERM || erro == EOPNOTSUPP || erro == ENOSYS) {
            // No hard links either (FAT): only the check is left.
            struct stat info {};
            if (::lstat(para.constData(), &info) == 0) {
                erro = EEXIST;
            } else if (::rename(de.constData(), para.constData()) == 0) {
                return done();
            } else {
                erro = errno;
            }
        }
    }
    if (erro == EEXIST) {
        return failure(QStringLiteral("Erro ao renomear \"%1\" para \"%2\": o destino ja %3")
                           .arg(origem, destino, kExiste));
    }
    return failure(QStringLiteral("Erro ao renomear \"%1\" para \"%2\": %3")
                       .arg(origem, destino, textoErro(erro)));
}

bool falhouPorExistir(const Status& resultado) {
    return !resultado.ok() && resultado.error().endsWith(QStringLiteral("ja ") + kExiste);
}

namespace {

Status sincronizar(const QString& caminho, int flags, const QString& acao) {
    const QByteArray nome = QFile::encodeName(caminho);
    const int fd = ::open(nome.constData(), flags | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return falha(acao, caminho, errno);
    }
    int resultado;
    do {
        resultado = ::fsync(fd);
    } while (resultado != 0 && errno == EINTR);
    const int erro = errno;
    const int fechou = ::close(fd);
    if (resultado != 0) {
        // Some file systems (and folders on a few of them) cannot be flushed: their data goes
        // out with the next sync; nothing a caller could do differs.
        if (erro == EINVAL || erro == EROFS) {
            return done();
        }
        return falha(acao, caminho, erro);
    }
    if (fechou != 0) {
        return falha(acao, caminho, errno);
    }
    return done();
}

} // namespace

Status sincronizarArquivo(const QString& caminho) {
    return sincronizar(caminho, O_RDONLY, QStringLiteral("gravar no disco"));
}

Status sincronizarPasta(const QString& pasta) {
    return sincronizar(pasta, O_RDONLY | O_DIRECTORY, QStringLiteral("gravar no disco a pasta"));
}

Status criarPastaPrivada(const QString& caminho) {
    const QString absoluto = QDir::cleanPath(QFileInfo(caminho).absoluteFilePath());
    const QStringList partes = absoluto.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString atual;
    for (const QString& parte : partes) {
        atual += QLatin1Char('/') + parte;
        const QByteArray nome = QFile::encodeName(atual);
        if (::mkdir(nome.constData(), 0700) == 0) {
            (void)::chmod(nome.constData(), 0700);
            continue;
        }
        const int erro = errno;
        struct stat info {};
        if (erro == EEXIST && ::lstat(nome.constData(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) {
                continue;
            }
            // A link to a folder is fine above the folders we create (/var/run, a mount
            // point), never for the folder asked for itself.
            if (S_ISLNK(info.st_mode) && atual != absoluto && QFileInfo(atual).isDir()) {
                continue;
            }
            return failure(
                QStringLiteral("Erro ao criar a pasta \"%1\": \"%2\" existe e nao e uma pasta")
                    .arg(absoluto, atual));
        }
        return falha(QStringLiteral("criar a pasta"), atual, erro);
    }
    return done();
}

bool arquivoRegular(const QString& caminho) {
    struct stat info {};
    return ::lstat(QFile::encodeName(caminho).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool guardaPermissoes(const QString& caminho) {
    struct statfs info {};
    if (::statfs(QFile::encodeName(caminho).constData(), &info) != 0) {
        return true;
    }
    switch (static_cast<unsigned long>(info.f_type)) {
    case MSDOS_SUPER_MAGIC:
    case 0x5346544e: // NTFS (ntfs3 and the old driver)
    case 0x2011bab0: // exFAT
    case 0xff534d42: // CIFS
    case 0xfe534d42: // SMB2
    case SMB_SUPER_MAGIC:
    case 0x65735546: // FUSE (ntfs-3g, exfat-fuse)
        return false;
    default:
        return true;
    }
}

} // namespace platform
