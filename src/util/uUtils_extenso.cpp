/*
 * Spells amounts, days of the month and month names in Portuguese from constant word tables. An
 * amount is split into whole part and cents, and the whole part is cut into groups of three
 * digits, starting at the units. One helper words each group, a scale word such as "mil" is added,
 * and the group goes in front of the text built so far. The currency words are chosen last, from
 * which groups turned out not to be zero.
 */
#include "util/uUtils.h"

#include <array>
#include <cmath>

namespace {

constexpr std::array<const char16_t*, 20> kUnidades{
    u"",         u"um",     u"dois",      u"três",      u"quatro",  u"cinco",   u"seis",
    u"sete",     u"oito",   u"nove",      u"dez",       u"onze",    u"doze",    u"treze",
    u"quatorze", u"quinze", u"dezesseis", u"dezessete", u"dezoito", u"dezenove"};

// Index 1 to 9; index 0 is never used.
constexpr std::array<const char16_t*, 10> kCentenas{
    u"",           u"cento",      u"duzentos",   u"trezentos",  u"quatrocentos",
    u"quinhentos", u"seiscentos", u"setecentos", u"oitocentos", u"novecentos"};

// Index 2 to 9; indexes 0 and 1 are never used.
constexpr std::array<const char16_t*, 10> kDezenas{
    u"",          u"",         u"vinte",   u"trinta",  u"quarenta",
    u"cinquenta", u"sessenta", u"setenta", u"oitenta", u"noventa"};

// Index 1 (thousands) to 4 (trillions).
constexpr std::array<const char16_t*, 5> kEscalaSingular{u"", u"mil", u"milhão", u"bilhão",
                                                         u"trilhão"};
// Must keep the same indexes as the singular table, since both are read with the group's position.
// "mil" is the same in both: 1000 gives "um mil", 2000 "dois mil".
constexpr std::array<const char16_t*, 5> kEscalaPlural{u"", u"mil", u"milhões", u"bilhões",
                                                       u"trilhões"};

constexpr std::array<const char16_t*, 10> kOrdinaisUnidades{
    u"",       u"primeiro", u"segundo", u"terceiro", u"quarto",
    u"quinto", u"sexto",    u"sétimo",  u"oitavo",   u"nono"};
// Tens of the ordinals: 1 décimo, 2 vigésimo, 3 trigésimo.
constexpr std::array<const char16_t*, 4> kOrdinaisDezenas{u"", u"décimo", u"vigésimo",
                                                          u"trigésimo"};

constexpr std::array<const char16_t*, 12> kMeses{
    u"Janeiro", u"Fevereiro", u"Março",    u"Abril",   u"Maio",     u"Junho",
    u"Julho",   u"Agosto",    u"Setembro", u"Outubro", u"Novembro", u"Dezembro"};

QString palavra(const char16_t* p) {
    return QString::fromUtf16(p);
}

// The words of a number from 0 to 999, joined by " e ". 0 has none.
QString grupoPorExtenso(int g) {
    // Only an exact hundred is "cem"; 101 to 199 take "cento" from the table.
    if (g == 100) {
        return QStringLiteral("cem");
    }
    QStringList palavras;
    if (g >= 100) {
        palavras << palavra(kCentenas[g / 100]);
    }
    const int h = g % 100;
    // From 20 on, tens and units are separate words; below that one table entry covers both. 342
    // gives "trezentos e quarenta e dois", 115 "cento e quinze".
    if (h >= 20) {
        palavras << palavra(kDezenas[h / 10]);
        if (h % 10 > 0) {
            palavras << palavra(kUnidades[h % 10]);
        }
    } else if (h > 0) {
        palavras << palavra(kUnidades[h]);
    }
    return palavras.join(QStringLiteral(" e "));
}

// Fifteen whole digits are the most the scales can name (999 trillions).
constexpr double kLimite = 1e15;

} // namespace

QString TdmUtils::valorPorExtenso(double AValor, bool AMonetario) {
    if (AValor == 0) {
        return QStringLiteral("zero");
    }
    const QString erro =
        QStringLiteral("Erro por extenso: valor não pode ser superior a 999 trilhões.");
    // Must come before the cast to an integer below; the limit also keeps the group index within
    // the scale tables, at 4 or less.
    if (!std::isfinite(AValor) || std::fabs(AValor) >= kLimite) {
        return erro;
    }
    if (AValor < 0) {
        const QString texto = valorPorExtenso(-AValor, AMonetario);
        // An amount without words, such as -0.5 without currency, stays empty instead of becoming
        // a lone "menos ".
        return texto.isEmpty() ? texto : QStringLiteral("menos ") + texto;
    }

    const double inteira = std::trunc(AValor);
    qint64 inteiro = static_cast<qint64>(inteira);
    // The default rounding mode rounds an exact half to the even neighbour.
    qint64 centavos = std::llrint((AValor - inteira) * 100);
    // 1.999 has 99.9 cents, which round to 100, so it becomes 2 with no cents. The carry happens
    // without currency too: the same value then reads "dois".
    if (centavos >= 100) {
        ++inteiro;
        centavos -= 100;
        if (inteiro >= static_cast<qint64>(kLimite)) {
            return erro;
        }
    }

    QString texto;
    bool singular = false;
    bool temUnidadesOuMilhares = false;
    qint64 resto = inteiro;
    // Runs for at least the units and thousands groups, then until no digits are left.
    for (int indice = 0; resto > 0 || indice < 2; ++indice) {
        const int g = static_cast<int>(resto % 1000);
        resto /= 1000;
        if (g > 0) {
            QString grupo = grupoPorExtenso(g);
            if (g == 1) {
                if (indice == 0) {
                    singular = true;
                } else {
                    grupo += QLatin1Char(' ') + palavra(kEscalaSingular[indice]);
                }
            } else if (indice > 0) {
                grupo += QLatin1Char(' ') + palavra(kEscalaPlural[indice]);
            }
            // Lower groups come first, so each new one is prepended: 2 005 300 grows from
            // "trezentos" to "cinco mil, trezentos" to "dois milhões, cinco mil, trezentos". Zero
            // groups leave no trace.
            texto = texto.isEmpty() ? grupo : grupo + QStringLiteral(", ") + texto;
        }
        if (indice <= 1) {
            // After the thousands group the text holds nothing larger yet, so the flag tells
            // whether the last six digits are all zero. 1 000 000 leaves it false and gets "de
            // reais"; 1 001 000 sets it and gets "reais".
            temUnidadesOuMilhares = !texto.isEmpty();
        }
    }

    if (!AMonetario) {
        return texto;
    }
    if (!texto.isEmpty()) {
        if (singular) {
            texto += QStringLiteral(" real");
        } else if (temUnidadesOuMilhares) {
            texto += QStringLiteral(" reais");
        } else {
            texto += QStringLiteral(" de reais");
        }
    }
    if (centavos != 0) {
        // Cents alone need no joining word: 0.50 gives "cinquenta centavos". An amount that rounds
        // to no cents at all, such as 0.001, ends as empty text, not "zero".
        if (!texto.isEmpty()) {
            texto += QStringLiteral(" e ");
        }
        const int c = static_cast<int>(centavos);
        if (c == 1) {
            texto += QStringLiteral("um centavo");
        } else {
            texto += grupoPorExtenso(c) + QStringLiteral(" centavos");
        }
    }
    return texto;
}

QString TdmUtils::diaDoMesOrdinal(int ADia) {
    if (ADia < 1 || ADia > 31) {
        return {};
    }
    QStringList partes;
    // Tens and units are looked up apart: 21 gives "vigésimo primeiro", while 10, 20 and 30 have
    // the tens word alone.
    if (ADia >= 10) {
        partes << palavra(kOrdinaisDezenas[ADia / 10]);
    }
    if (ADia % 10 > 0) {
        partes << palavra(kOrdinaisUnidades[ADia % 10]);
    }
    return partes.join(QLatin1Char(' '));
}

QString TdmUtils::mesPorExtenso(TDate AData) {
    const QDate data = datahora::paraQDate(AData);
    // Months count from 1, the table from 0. A value of 0, which deQDate returns for an invalid
    // date, is 30 December 1899 and gives "Dezembro", not the empty text.
    return data.isValid() ? palavra(kMeses[data.month() - 1]) : QString();
}
