/*
 * Makes one private folder for the process under a base folder for its user, and hands back the
 * same path on later calls. The base is created and then checked before anything inside it is
 * swept or added. Creation and removal share the remembered path under one mutex, and the first
 * success also registers the removal to run at exit.
 */
#include "platform/ArquivoSeguro.h"
#include "platform/Paths.h"
#include "platform/System.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QMutex g_mutex;
QString g_pasta; // this process's folder once made

QString pastaBase() {
    if (::geteuid() == 0) {
        return QStringLiteral("/run/tolvmonitor");
    }
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty()) {
        base = tempDir();
    }
    return QDir(base).filePath(QStringLiteral("tolvmonitor-%1").arg(::geteuid()));
}

// The base folder must be ours alone: one made by another user could be read or swapped.
QString motivoBaseInsegura(const QString& base) {
    struct stat info {};
    // lstat does not follow a link, so a link at the base's name fails the directory test below.
    if (::lstat(QFile::encodeName(base).constData(), &info) != 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    // Any group or other bit refuses the base: 0750 & 077 leaves 050, while 0700 leaves 0.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        return QStringLiteral("a pasta \"%1\" nao e privada deste usuario").arg(base);
    }
    return {};
}

} // namespace

Result<QString> pastaExecucao() {
    QMutexLocker trava(&g_mutex);
    if (!g_pasta.isEmpty()) {
        return g_pasta;
    }
    const QString base = pastaBase();
    if (const Status criada = criarPastaPrivada(base); !criada) {
        return failure(criada.error());
    }
    if (const QString motivo = motivoBaseInsegura(base); !motivo.isEmpty()) {
        return failure(motivo);
    }
    const QDir dir(base);
    for (const QString& nome : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const qsizetype traco = nome.indexOf(QLatin1Char('-'));
        if (traco <= 0) {
            continue;
        }
        // A folder "812-5567" stays only while process 812 has start 5567, so a reused pid does
        // not keep a dead process's folder.
        if (inicioDoProcesso(nome.left(traco)) != nome.mid(traco + 1)) {
            QDir(dir.filePath(nome)).removeRecursively();
        }
    }
    const QString pid = QString::number(::getpid());
    const QString propria = dir.filePath(pid + QLatin1Char('-') + inicioDoProcesso(pid));
    // mkdir fails on a name that already exists, so a folder found there is not adopted.
    if (::mkdir(QFile::encodeName(propria).constData(), 0700) != 0) {
        return failure(QStringLiteral("Erro ao criar a pasta \"%1\": %2")
                           .arg(propria, QString::fromLocal8Bit(std::strerror(errno))));
    }
    g_pasta = propria;
    // Gone when the program ends normally, whichever way its main returns; a killed one's
    // folder goes at the next start of any of the programs.
    static std::once_flag registro;
    std::call_once(registro, [] { std::atexit(removerPastaExecucao); });
    return g_pasta;
}

void removerPastaExecucao() {
    QMutexLocker trava(&g_mutex);
    if (!g_pasta.isEmpty()) {
        QDir(g_pasta).removeRecursively();
        // With the path empty, a later pastaExecucao() makes a new folder instead of returning the
        // removed one.
        g_pasta.clear();
    }
}

} // namespace platform
