#include "app/Fonte.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

namespace app {

namespace {

const QString kTahoma = QStringLiteral("Tahoma");

QString carregarFamilia() {
    if (QFontDatabase::families().contains(kTahoma)) {
        return kTahoma;
    }
    const QStringList arquivos = {QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"),
                                  QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf")};
    bool carregada = false;
    for (const QString& arquivo : arquivos) {
        if (QFile::exists(arquivo) && QFontDatabase::addApplicationFont(arquivo) >= 0) {
            carregada = true;
        }
    }
    if (carregada && QFontDatabase::families().contains(kTahoma)) {
        return kTahoma;
    }
    return QStringLiteral("DejaVu Sans");
}

} // namespace

QString familiaDaFonte() {
    static const QString familia = carregarFamilia();
    return familia;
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
