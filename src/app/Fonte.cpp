#include "app/Fonte.h"

#include "dialogs/Fontes.h"

#include <QFontMetrics>

namespace app {

QString familiaDaFonte() {
    return ui::garantirTahoma() ? QStringLiteral("Tahoma") : QStringLiteral("DejaVu Sans");
}

QFont fonteDaJanela(int pontos, bool negrito) {
    QFont fonte(familiaDaFonte());
    // Windows rounds a point size at 96 dpi to whole pixels the same way: 8 pt is 11 px.
    fonte.setPixelSize((pontos * 96 + 36) / 72);
    fonte.setBold(negrito);
    return fonte;
}

int folgaDeAcentos(const QFont& fonte) {
    const QFontMetrics medidas(fonte);
    return qMax(0, -medidas.boundingRect(QStringLiteral("ÚÃÉÂ")).top() - medidas.ascent());
}

} // namespace app
