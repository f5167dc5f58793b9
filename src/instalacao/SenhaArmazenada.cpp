#include "instalacao/SenhaArmazenada.h"

#include <QRandomGenerator>

namespace senha {

const QString kAlfabetoEnchimento = QStringLiteral("qWeRtYuIoPaSdFgHjKlZxCvBnM");

QString codificar(const QString& senha) {
    QString s = senha;
    // Counting positions from 1 as the stored form is defined: before position i go three fillers.
    qsizetype i = 2;
    while (i < s.size() + 2) {
        QString enchimento;
        for (int k = 0; k < 3; ++k) {
            const auto sorteio = QRandomGenerator::system()->bounded(kAlfabetoEnchimento.size());
            enchimento.append(kAlfabetoEnchimento.at(sorteio));
        }
        s.insert(i - 1, enchimento);
        i += 4;
    }
    return s;
}

QString decodificar(const QString& armazenada) {
    QString s = armazenada;
    qsizetype i = 2;
    while (i < s.size() + 1) {
        s.remove(i - 1, 3);
        i += 1;
    }
    return s;
}

} // namespace senha
