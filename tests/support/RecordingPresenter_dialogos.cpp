/*
 * Answers password prompts from a queue filled by the test, after recording each request. Both
 * prompts draw on the same list, so answers must be queued in the order the prompts come.
 */
#include "support/TestSupport.h"

namespace testsupport {

namespace {

std::optional<QString> proximo(QList<std::optional<QString>>& digitados) {
    return digitados.isEmpty() ? std::nullopt : digitados.takeFirst();
}

} // namespace

std::optional<QString> RecordingPresenter::pedirSenhaDesenvolvedor(bool touch) {
    pedidosDeSenha.append(touch);
    return proximo(digitados);
}

QString RecordingPresenter::inputPassword(const QString& titulo, const QString& mensagem,
                                          bool ocultar, bool touch) {
    entradas.append({titulo, mensagem, ocultar, touch});
    // A nullopt answer and an exhausted queue both become an empty string.
    return proximo(digitados).value_or(QString());
}

} // namespace testsupport
