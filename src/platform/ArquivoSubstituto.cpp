/*
 * Writes a replacement beside its target and swaps it in by rename, so readers find the old
 * content or the new. A non-empty m_temporario marks a pending file: abrir sets it, concluir needs
 * it, and descartar removes that file on failure, reopening or destruction.
 */
#include "platform/ArquivoSubstituto.h"

#include "platform/ArquivoSeguro.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

ArquivoSubstituto::ArquivoSubstituto(QString destino) : m_destino(std::move(destino)) {}

ArquivoSubstituto::~ArquivoSubstituto() {
    descartar();
}

Status ArquivoSubstituto::abrir(const QString& sufixo) {
    descartar();
    // The target's own folder is used because rename cannot cross file systems: "/d/a.sql" with
    // ".sql" gives "/d/.tolvtmp-<16 characters>.sql".
    const Result<QString> criado =
        criarTemporario(m_arquivo, QFileInfo(m_destino).absolutePath(), kPrefixoTemporario, sufixo);
    if (!criado) {
        return failure(criado.error());
    }
    m_temporario = *criado;
    return done();
}

Status ArquivoSubstituto::concluir() {
    if (m_temporario.isEmpty()) {
        return failure(QStringLiteral("Erro ao gravar \"%1\": arquivo não aberto").arg(m_destino));
    }
    const bool gravou = m_arquivo.flush() && m_arquivo.error() == QFileDevice::NoError;
    // Copied before close(), which clears the error text.
    const QString erroGravacao = m_arquivo.errorString();
    m_arquivo.close();
    if (!gravou) {
        descartar();
        return failure(QStringLiteral("Erro ao gravar \"%1\": %2").arg(m_destino, erroGravacao));
    }
    // Data reaches the disk before the rename, or a power cut could leave the target name on an
    // incomplete file.
    if (const Status s = sincronizarArquivo(m_temporario); !s) {
        descartar();
        return s;
    }
    // rename replaces the name itself: a link planted there is replaced, never followed.
    if (std::rename(QFile::encodeName(m_temporario).constData(),
                    QFile::encodeName(m_destino).constData()) != 0) {
        // Read before descartar(), whose system calls may change errno.
        const QString motivo = QString::fromLocal8Bit(std::strerror(errno));
        descartar();
        return failure(QStringLiteral("Erro ao gravar \"%1\": %2").arg(m_destino, motivo));
    }
    // Leaves the destructor nothing to remove and makes a second concluir() fail until abrir()
    // runs again.
    m_temporario.clear();
    return done();
}

void ArquivoSubstituto::descartar() {
    if (m_arquivo.isOpen()) {
        m_arquivo.close();
    }
    if (!m_temporario.isEmpty()) {
        QFile::remove(m_temporario);
        m_temporario.clear();
    }
}

} // namespace platform
