#pragma once

#include <QString>
#include <optional>

// Standard input of a command-line tool.
namespace platform {

bool entradaEhTerminal();

// One line of standard input without its line end (LF or CR LF); nothing at the end of input.
// With `semEco` and a terminal, the typed characters are not shown.
std::optional<QString> lerLinhaDaEntrada(bool semEco);

} // namespace platform
