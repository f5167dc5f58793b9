#pragma once

#include "platform/Result.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// A program run directly, without a shell, so that every argument reaches it exactly as given
// whatever characters it holds.
struct Processo {
    QString programa;
    QStringList argumentos;
    // The program's whole environment: nothing of this process's own is passed on unless it is
    // here, so no secret of ours reaches it by accident.
    QProcessEnvironment ambiente;
    // Receives the program's standard output as it comes, on the calling thread; the program
    // waits while the handler does. A handler that fails ends the program, and the run fails
    // with the handler's reason.
    std::function<Status(const char* dados, qsizetype tamanho)> saida;
    // When set, gives the program's standard input as the program takes it: up to `maximo` bytes
    // into `destino`, 0 at the end (the input is then closed). The program waits while the
    // source does, and no more than a few megabytes are ever held on our side. A source that
    // fails ends the program, and the run fails with the source's reason. Without it the
    // program reads nothing (/dev/null).
    std::function<Result<qsizetype>(char* destino, qsizetype maximo)> entrada;
    // When 0 or more, the program's standard output goes straight into this open file of ours
    // (the program inherits it as its standard output) instead of to `saida`: none of its bytes
    // passes through this process.
    int saidaDescritor = -1;
    // Polled while the program runs: a measure of progress that does not pass through this
    // process (the length of the file it writes into saidaDescritor). When it grows, the program
    // counts as making progress for semSaidaLimiteMs.
    std::function<qint64()> progresso;
    // When above 0, a program that writes nothing to its standard output and takes nothing from
    // its standard input for this long (on the system clock; the time `saida` and `entrada`
    // take does not count) is killed and the run ends with FimDoProcesso::parado: a program
    // stuck on a lock would otherwise be waited for for ever.
    qint64 semSaidaLimiteMs = 0;
};

struct FimDoProcesso {
    bool terminouNormalmente = false; // false when a signal ended it
    int codigoSaida = -1;
    QString ultimaLinhaDeErro; // the last line it wrote to its standard error, if any
    bool parado = false;       // killed after semSaidaLimiteMs without output
};

// Starts the program and waits for its end, bounded only by semSaidaLimiteMs. The failure's
// reason says why it could not be started or why its output could not be taken.
Result<FimDoProcesso> executarProcesso(const Processo& processo);

} // namespace platform

namespace platform {

// The folders a program run as root is looked for in when its usual place is not safe.
inline constexpr char kPathSeguro[] = "/usr/sbin:/usr/bin:/sbin:/bin";

// `caminho` resolved to its real path when that file and every folder above it belong to root
// (or to this process's own user, who could run anything anyway) and no one else may write
// them; otherwise the reason, naming the part that fails. Whoever can write such a file or
// folder could otherwise swap the program that root is about to run. Run the returned path,
// not the given one: a link checked here could be changed afterwards.
Result<QString> programaConfiavel(const QString& caminho);

// `nome` found in kPathSeguro and trusted (programaConfiavel); the reason when none is.
Result<QString> programaNoPathSeguro(const QString& nome);

} // namespace platform
