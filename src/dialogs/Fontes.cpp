/*
 * Builds Tahoma fonts, first loading font files into the program when the system lacks the family.
 * The result of the single attempt is kept in function statics for later calls.
 */
#include "dialogs/Fontes.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

namespace ui {

namespace {

const QString kFamilia = QStringLiteral("Tahoma");
const char* const kArquivos[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                 "/usr/share/wine/fonts/tahomabd.ttf"};

} // namespace

bool garantirTahoma() {
    static bool tentado = false;
    static bool disponivel = false;
    if (tentado) {
        return disponivel;
    }
    if (QGuiApplication::instance() == nullptr) {
        return false; // the font database does not exist yet; try again later
    }
    // Set only once the application object exists, so a call made too early does not use up the
    // attempt.
    tentado = true;
    if (!QFontDatabase::families().contains(kFamilia, Qt::CaseInsensitive)) {
        for (const char* arquivo : kArquivos) {
            if (QFile::exists(QString::fromLatin1(arquivo))) {
                QFontDatabase::addApplicationFont(QString::fromLatin1(arquivo));
            }
        }
    }
    // Asked again, since the files may be missing; tahoma() then still returns a font and Qt
    // substitutes another family.
    disponivel = QFontDatabase::families().contains(kFamilia, Qt::CaseInsensitive);
    return disponivel;
}

QFont tahoma(int pixels, bool negrito) {
    garantirTahoma();
    QFont fonte(kFamilia);
    fonte.setPixelSize(pixels);
    fonte.setBold(negrito);
    return fonte;
}

} // namespace ui
