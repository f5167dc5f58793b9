/*
 * Shows an exception's message through the shared message routine, under a fixed title when the
 * application's display name is empty.
 */
#include "dialogs/ErroExibido.h"

#include "platform/Error.h"
#include "util/uUtils.h"

#include <QGuiApplication>

namespace ui {

void exibirErro(const TdmUtils& utils, const std::exception& erro) {
    const QString titulo = QGuiApplication::applicationDisplayName();
    utils.exibeMsg(platform::mensagemDe(erro),
                   titulo.isEmpty() ? QStringLiteral("TolvMonitor") : titulo, false);
}

} // namespace ui
