#pragma once

#include <exception>

class TdmUtils;

namespace ui {

// The application's default error display: the error's own text in a message box, titled with
// the application's name. Errors cannot travel through Qt's event loop, so each handler that a
// click starts ends its errors here and the program goes on.
void exibirErro(const TdmUtils& utils, const std::exception& erro);

template <typename Acao> void comErroExibido(const TdmUtils& utils, Acao&& acao) {
    try {
        acao();
    } catch (const std::exception& e) {
        exibirErro(utils, e);
    }
}

} // namespace ui
