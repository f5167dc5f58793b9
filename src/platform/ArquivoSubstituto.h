#pragma once

#include "platform/Result.h"

#include <QFile>
#include <QString>

namespace platform {

// A file that takes the place of `destino` only when it is complete. It is written under an
// unguessable temporary name beside the target (".tolvtmp-…"), created exclusively without
// following links and readable by its owner only whatever the umask, then flushed and renamed
// over the target. Until then an older file of that name stays as it was; a file never
// concluded is removed.
class ArquivoSubstituto {
public:
    explicit ArquivoSubstituto(QString destino);
    ~ArquivoSubstituto();
    ArquivoSubstituto(const ArquivoSubstituto&) = delete;
    ArquivoSubstituto& operator=(const ArquivoSubstituto&) = delete;

    // Creates the temporary file; `sufixo` ends its name.
    Status abrir(const QString& sufixo);
    QFile& arquivo() { return m_arquivo; }
    const QString& destino() const { return m_destino; }
    // Flushes, closes and renames the file over the target.
    Status concluir();
    // Closes and removes the temporary file (also done by the destructor when not concluded).
    void descartar();

private:
    QString m_destino;
    QString m_temporario;
    QFile m_arquivo;
};

} // namespace platform
