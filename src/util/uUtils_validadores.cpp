#include "util/uUtils.h"

bool TdmUtils::validaEMail(const QString& AEMailIn) {
    const QString& email = AEMailIn;
    if (email.isEmpty()) {
        return true;
    }
    // The 39 characters no address of the ERP may hold.
    static const QString recusados = QStringLiteral("!#$%¨&*()+=§¬¢¹²³£´çÇ,;:<>~^?/|[]{}ºª°`");
    const qsizetype arroba = email.indexOf(QLatin1Char('@'));
    const qsizetype ponto = email.indexOf(QLatin1Char('.'));
    const qsizetype ultimo = email.size() - 1;
    if (arroba < 0 || ponto < 0) {
        return false;
    }
    if (arroba == 0 || arroba == ultimo || ponto == 0 || ponto == ultimo) {
        return false;
    }
    if (email.contains(QLatin1Char(' '))) {
        return false;
    }
    if (qAbs(arroba - ponto) == 1) {
        return false;
    }
    for (const QChar c : email) {
        if (recusados.contains(c)) {
            return false;
        }
    }
    if (email.contains(QStringLiteral(".."))) {
        return false;
    }
    if (email.count(QLatin1Char('@')) != 1) {
        return false;
    }
    if (email.endsWith(QLatin1Char('.')) || email.startsWith(QLatin1Char('.')) ||
        email.startsWith(QLatin1Char('_')) || email.startsWith(QLatin1Char('-'))) {
        return false;
    }
    for (const QChar vizinho : {QLatin1Char('-'), QLatin1Char('_')}) {
        const qsizetype pos = email.indexOf(vizinho);
        if (pos >= 0 && qAbs(arroba - pos) == 1) {
            return false;
        }
    }
    return true;
}
