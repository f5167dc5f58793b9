/*
 * Tells, as text ready to show, who else could replace files in the root folder. The owner and the
 * group's write bit are judged separately, so the answer can hold no reason, one, or both joined
 * by "; ".
 */
#include "platform/PastaRaiz.h"

#include <QFile>
#include <QStringList>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString nomeDoUsuario(uid_t uid) {
    const passwd* usuario = ::getpwuid(uid);
    // An id with no account entry is shown as its number.
    return usuario != nullptr ? QString::fromLocal8Bit(usuario->pw_name) : QString::number(uid);
}

QString nomeDoGrupo(gid_t gid) {
    const group* grupo = ::getgrgid(gid);
    return grupo != nullptr ? QString::fromLocal8Bit(grupo->gr_name) : QString::number(gid);
}

} // namespace

QString aberturaDaPastaRaiz(const QString& pasta) {
    struct stat info {};
    // stat follows a link, so a linked root folder is judged by its target; a path that is not a
    // folder also reads as nothing to report.
    if (::stat(QFile::encodeName(pasta).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return {};
    }
    QStringList motivos;
    // This process's own user may change it anyway: a test's or a user's installation.
    if (info.st_uid != 0 && info.st_uid != ::geteuid()) {
        motivos << QStringLiteral("a pasta %1 pertence ao usuario %2 (uid %3), que pode "
                                  "substituir os arquivos de configuracao lidos como root")
                       .arg(pasta, nomeDoUsuario(info.st_uid))
                       .arg(info.st_uid);
    }
    if ((info.st_mode & S_IWGRP) != 0) {
        motivos << QStringLiteral("o grupo %1 pode gravar na pasta %2: os seus membros podem "
                                  "substituir os arquivos de configuracao lidos como root")
                       .arg(nomeDoGrupo(info.st_gid), pasta);
    }
    return motivos.join(QStringLiteral("; "));
}

} // namespace platform
