#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

// The one exception type of the program. Its message is shown to the user or written to the
// activity log, so it carries a readable text in Portuguese wherever it reaches a person.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem) {}
    const QString& mensagem() const noexcept { return m_mensagem; }

private:
    QString m_mensagem;
};

// The text of any exception, for log lines and messages.
QString mensagemDe(const std::exception& e);

} // namespace platform
