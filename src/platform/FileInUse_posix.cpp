/*
 * Tells whether a file is open by comparing its device and inode with those behind the descriptors
 * listed in /proc, so a hard link to the same file counts too. fileInUse() walks the processes and
 * processoAbre() the descriptors of one, both stopping at the first match. A process whose
 * descriptors cannot be listed counts as not holding the file.
 */
#include "platform/FileInUse.h"

#include <QByteArray>
#include <QFile>
#include <dirent.h>
#include <sys/stat.h>

namespace platform {

namespace {

bool todosDigitos(const char* nome) {
    if (*nome == '\0') {
        return false;
    }
    for (; *nome != '\0'; ++nome) {
        if (*nome < '0' || *nome > '9') {
            return false;
        }
    }
    return true;
}

// Whether one of the descriptors in /proc/<pid>/fd refers to the file (device and inode).
bool processoAbre(const QByteArray& pastaFd, dev_t dispositivo, ino_t inode) {
    DIR* pasta = opendir(pastaFd.constData());
    if (pasta == nullptr) {
        return false; // gone meanwhile, or another user's process we may not look into
    }
    bool aberto = false;
    while (const dirent* entrada = readdir(pasta)) {
        // Passes over the "." and ".." entries.
        if (!todosDigitos(entrada->d_name)) {
            continue;
        }
        struct stat alvo {};
        const QByteArray link = pastaFd + '/' + entrada->d_name;
        // stat follows the link to the open file itself, so a file renamed after it was opened
        // still matches.
        if (stat(link.constData(), &alvo) == 0 && alvo.st_dev == dispositivo &&
            alvo.st_ino == inode) {
            aberto = true;
            break;
        }
    }
    closedir(pasta);
    return aberto;
}

} // namespace

bool fileInUse(const QString& path) {
    struct stat arquivo {};
    if (stat(QFile::encodeName(path).constData(), &arquivo) != 0 || !S_ISREG(arquivo.st_mode)) {
        return false;
    }
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return false;
    }
    bool emUso = false;
    while (const dirent* entrada = readdir(proc)) {
        if (todosDigitos(entrada->d_name) &&
            processoAbre(QByteArray("/proc/") + entrada->d_name + "/fd", arquivo.st_dev,
                         arquivo.st_ino)) {
            emUso = true;
            break;
        }
    }
    closedir(proc);
    return emUso;
}

} // namespace platform
