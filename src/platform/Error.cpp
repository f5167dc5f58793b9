#include "platform/Error.h"

namespace platform {

QString mensagemDe(const std::exception& e) {
    if (const auto* erro = dynamic_cast<const Error*>(&e)) {
        return erro->mensagem();
    }
    return QString::fromUtf8(e.what());
}

} // namespace platform
