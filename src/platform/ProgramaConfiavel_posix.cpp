/*
 * Decides whether a program may be run by checking the owner and write bits of its real file and
 * of each folder above it, up to the root. The search by name tries the fixed folders in order and
 * puts each file it finds through that same check.
 */
#include "platform/Processo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Nobody but root (or ourselves) may change it: owner, and no write for group or others.
QString motivoInseguro(const QString& caminho, bool pasta) {
    struct stat info {};
    // lstat does not follow links, so a link put in place after the path was resolved fails the
    // type test below.
    if (::lstat(QFile::encodeName(caminho).constData(), &info) != 0) {
        return QStringLiteral("\"%1\": %2")
            .arg(caminho, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (pasta ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) {
        return QStringLiteral("\"%1\" nao e %2").arg(caminho, pasta ? "uma pasta" : "um arquivo");
    }
    if (info.st_uid != 0 && info.st_uid != ::geteuid()) {
        return QStringLiteral("\"%1\" pertence a outro usuario (uid %2)")
            .arg(caminho)
            .arg(info.st_uid);
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return QStringLiteral("\"%1\" pode ser alterado por outros usuarios").arg(caminho);
    }
    return {};
}

} // namespace

Result<QString> programaConfiavel(const QString& caminho) {
    char real[PATH_MAX];
    if (::realpath(QFile::encodeName(caminho).constData(), real) == nullptr) {
        return failure(QStringLiteral("\"%1\": %2")
                           .arg(caminho, QString::fromLocal8Bit(std::strerror(errno))));
    }
    const QString resolvido = QFile::decodeName(real);
    QString motivo = motivoInseguro(resolvido, false);
    // Climbs until a folder fails or "/" has been checked: /usr/bin/x leads to /usr/bin, /usr and
    // "/". The break is needed because the parent of "/" is "/" again.
    for (QString pasta = QFileInfo(resolvido).path(); motivo.isEmpty();
         pasta = QFileInfo(pasta).path()) {
        motivo = motivoInseguro(pasta, true);
        if (pasta == QLatin1String("/")) {
            break;
        }
    }
    if (!motivo.isEmpty()) {
        return failure(motivo);
    }
    // access answers for the real user id, while the owner test above uses the effective one.
    if (::access(real, X_OK) != 0) {
        return failure(QStringLiteral("\"%1\" nao e executavel").arg(resolvido));
    }
    return resolvido;
}

Result<QString> programaNoPathSeguro(const QString& nome) {
    QString motivo = QStringLiteral("\"%1\" nao foi encontrado em %2")
                         .arg(nome, QString::fromLatin1(kPathSeguro));
    for (const QString& pasta : QString::fromLatin1(kPathSeguro).split(QLatin1Char(':'))) {
        const QString candidato = QDir(pasta).filePath(nome);
        if (!QFileInfo::exists(candidato)) {
            continue;
        }
        Result<QString> confiavel = programaConfiavel(candidato);
        if (confiavel) {
            return confiavel;
        }
        // A rejected candidate does not end the search; if no later folder has an accepted one,
        // the last rejection replaces the "not found" reason.
        motivo = confiavel.error();
    }
    return failure(motivo);
}

} // namespace platform
