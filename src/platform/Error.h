#pragma once

#include <QString>
#include <exception>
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

// For an operation that must run all of its steps even when one fails, and whose caller must
// still learn of the failure: run() keeps the first error a step raises and goes on, and
// rethrow() raises it once the work is done. Used where a failed write of the log or of the
// settings file must reach the error display without leaving a flow half done.
class DeferredErrors {
public:
    template <typename Step> void run(Step&& step) noexcept {
        try {
            step();
        } catch (...) {
            keep(std::current_exception());
        }
    }
    void keep(std::exception_ptr error) noexcept;
    bool empty() const noexcept { return !m_first; }
    // Raises the first error kept, if any, and forgets it.
    void rethrow();

private:
    std::exception_ptr m_first;
};

} // namespace platform
