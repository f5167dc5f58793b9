/*
 * Prints title and text to stderr; returning !pergunta accepts plain messages and declines
 * questions.
 */
#include "util/Presenter.h"

#include <cstdio>

namespace ui {

bool ConsolePresenter::exibeMsg(const QString& msg, const QString& titulo, bool pergunta, bool) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(titulo), qPrintable(msg));
    return !pergunta;
}

} // namespace ui
