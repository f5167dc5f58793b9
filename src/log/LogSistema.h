#pragma once

#include "platform/Error.h"

#include <QDate>
#include <QString>

// The activity log: one file per client handle and day in the backup folder,
// "Log" + handle + ddmmyyyy + ".txt".
namespace logsistema {

QString nomeArquivo(int handle, const QDate& data);

// Creates the backup folder, where the logs are written, when it is missing: owner-only (0700)
// whatever the umask, for the logs and archives in it are the client's data. One level only:
// without the root folder there is no installation to write into. A failure shows up at the
// first line written. Called at the start of the window and of the service.
void criarPasta();

// Appends one line "handle|acao|descricao|resultado|excecao|HH:mm:ss" with CR LF, in UTF-8; a new
// file starts with the UTF-8 mark. Appends of all threads are serialised from open to close.
// Raises platform::Error naming the file when it cannot be written.
void anexarLinha(int handle, const QString& acao, const QString& descricao,
                 const QString& resultado, const QString& excecao);

// The same line for a step of an operation that must finish its work whatever happens to the
// log: a failure to write it goes to `falhas`, which the operation raises at its end, so the
// caller learns that the only record of the step is missing.
void registrarPasso(platform::DeferredErrors& falhas, int handle, const QString& acao,
                    const QString& descricao, const QString& resultado,
                    const QString& excecao) noexcept;

} // namespace logsistema
