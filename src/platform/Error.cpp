/*
 * Gets the text out of an exception and holds back a first error until rethrow() raises it.
 */
#include "platform/Error.h"

#include <utility>

namespace platform {

QString mensagemDe(const std::exception& e) {
    if (const auto* erro = dynamic_cast<const Error*>(&e)) {
        return erro->mensagem();
    }
    return QString::fromUtf8(e.what());
}

void DeferredErrors::keep(std::exception_ptr error) noexcept {
    if (!m_first) {
        m_first = std::move(error);
    }
}

void DeferredErrors::rethrow() {
    // Emptied before the throw, so a second call raises nothing.
    if (std::exception_ptr first = std::exchange(m_first, nullptr)) {
        std::rethrow_exception(first);
    }
}

} // namespace platform
