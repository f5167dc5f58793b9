/*
 * Reads lines from standard input, switching off the terminal's echo for the length of one read
 * when asked.
 */
#include "platform/Terminal.h"

#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace platform {

bool entradaEhTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

std::optional<QString> lerLinhaDaEntrada(bool semEco) {
    termios anterior{};
    bool ecoDesligado = false;
    if (semEco && entradaEhTerminal() && ::tcgetattr(STDIN_FILENO, &anterior) == 0) {
        termios semMostrar = anterior;
        semMostrar.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        semMostrar.c_lflag |= ECHONL; // the Enter still moves to the next line
        // TCSAFLUSH also discards input typed but not yet read.
        ecoDesligado = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &semMostrar) == 0;
    }
    std::string linha;
    const bool lida = static_cast<bool>(std::getline(std::cin, linha));
    // Comes before the end-of-input return, so the echo is back on either way.
    if (ecoDesligado) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &anterior);
    }
    // An empty line gives an empty text, not nullopt.
    if (!lida) {
        return std::nullopt;
    }
    if (!linha.empty() && linha.back() == '\r') {
        linha.pop_back();
    }
    return QString::fromStdString(linha);
}

} // namespace platform
