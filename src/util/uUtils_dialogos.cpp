#include "instalacao/Instalacao.h"
#include "instalacao/SenhaDesenvolvedor.h"
#include "platform/Paths.h"
#include "util/uUtils.h"

bool TdmUtils::senhaDesenvolvedores() const {
    const std::optional<QString> digitada = m_presenter->pedirSenhaDesenvolvedor(gTouch);
    if (!digitada) {
        return false;
    }
    // Read at each attempt, so a password set while the program runs counts at once.
    const QString resumo =
        ConfigInstalacao::ler(platform::installSettingsPath()).senhaDesenvolvedorHash;
    return senhadev::conferir(digitada->toLower(), resumo);
}

QString TdmUtils::inputPassword(const QString& ATitle, const QString& AMessage,
                                bool APasswordChar) const {
    return m_presenter->inputPassword(ATitle, AMessage, APasswordChar, gTouch);
}
