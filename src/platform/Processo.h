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
    // Receives the program's standard output as it comes, on a thread of the runner's own; the
    // program waits while the handler does. A handler that raises ends the program, and the run
    // fails with the handler's message.
    std::function<void(const char* dados, qsizetype tamanho)> saida;
    // Called on the calling thread every `intervaloMs` while the program runs, so that a window
    // can repaint.
    std::function<void()> enquantoEspera;
    int intervaloMs = 100;
};

struct FimDoProcesso {
    bool terminouNormalmente = false; // false when a signal ended it
    int codigoSaida = -1;
    QString ultimaLinhaDeErro; // the last line it wrote to its standard error, if any
};

// Starts the program and waits for its end, without a time limit. The failure's reason says why
// it could not be started or why its output could not be taken.
Result<FimDoProcesso> executarProcesso(const Processo& processo);

} // namespace platform
