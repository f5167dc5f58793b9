#include "util/uUtils.h"

#include <array>
#include <vector>

// The state registration check is driven by the tables below, not by code per state: a state's
// rule is a length, a mask of what each position may hold, and one or two check digits, each
// computed from a row of the common weights table, a modulus and routine letters.

namespace {

constexpr int kCampo = 14; // numbers are aligned to the right of a 14-character field

// Column 1 weighs the last character of the field, column 14 the first.
constexpr int kPesos[13][kCampo] = {
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},   // 1
    {0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5},   // 2
    {2, 0, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},   // 3
    {0, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0},   // 4
    {0, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0},   // 5
    {0, 2, 3, 4, 5, 6, 7, 0, 0, 8, 9, 0, 0, 0},   // 6
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5},   // 7
    {0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 8},   // 8
    {0, 0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7},   // 9
    {0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 1, 2, 1, 0},   // 10
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 3, 0}, // 11
    {0, 0, 0, 0, 10, 8, 7, 6, 5, 4, 3, 1, 0, 0},  // 12
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 3, 0, 0},  // 13
};

// Routine letters: A adds the tens of each product to the sum, B multiplies the sum by 10, C
// adds 5 + 4 × the digit for 11, E takes the modulus minus the remainder; D (a plain
// remainder) does nothing of its own.
struct Digito {
    const char* rotina;
    int modulo;
    int linha; // 0: no such check digit
};

// Which numbers a rule applies to, tested on the number before it is filled with zeros. The
// rules of a state are tried in order; "Qualquer" also serves as "any other".
enum class Aplica { Qualquer, Tamanho, ComecaComP };

struct Regra {
    const char* uf;
    Aplica aplica;
    int tamanho; // for Aplica::Tamanho
    int len;     // 0: no rule
    // What each position may hold, from left to right, separated by blanks; "× n" repeats the
    // item before it for n positions in all.
    const char16_t* mascara;
    Digito x;
    Digito y;
    int digito10;
    int digito11;
};

constexpr Digito kNenhum{"", 0, 0};

constexpr std::array<Regra, 34> kRegras{{
    {"AC", Aplica::Tamanho, 9, 9, u"0 1 0-9 × 6 DVX", {"E", 11, 1}, kNenhum, 0, 0},
    {"AC", Aplica::Tamanho, 13, 13, u"0 1 0-9 × 9 DVX DVY", {"E", 11, 2}, {"E", 11, 1}, 0, 0},
    {"AL", Aplica::Qualquer, 0, 9, u"2 4 0-9 × 6 DVX", {"BD", 11, 1}, kNenhum, 0, 0},
    {"AP", Aplica::Tamanho, 9, 9, u"0 3 0-9 × 6 DVX", {"CE", 11, 1}, kNenhum, 0, 0},
    {"AM", Aplica::Qualquer, 0, 9, u"0-9 × 8 DVX", {"E", 11, 1}, kNenhum, 0, 0},
    {"BA", Aplica::Qualquer, 0, 9, u"0-9 × 7 DVY DVX", {"E", 11, 2}, {"E", 11, 3}, 0, 0},
    {"CE", Aplica::Qualquer, 0, 9, u"0 0-9 × 7 DVX", {"E", 11, 1}, kNenhum, 0, 0},
    {"DF", Aplica::Qualquer, 0, 13, u"0 7 0-9 × 9 DVX DVY", {"E", 11, 2}, {"E", 11, 1}, 0, 0},
    {"ES", Aplica::Qualquer, 0, 9, u"0-9 × 8 DVX", {"E", 11, 1}, kNenhum, 0, 0},
    {"GO", Aplica::Tamanho, 9, 9, u"1 0,1,5 0-9 × 6 DVX", {"E", 11, 1}, kNenhum, 0, 0},
    {"MA", Aplica::Qualquer, 0, 9, u"1 2 0-9 × 6 DVX", {"E", 11, 1}, kNenhum, 0, 0},
    {"MT", Aplica::Qualquer, 0, 11, u"0-9 × 10 DVX", {"E", 11, 1}, kNenhum, 0, 0},
    {"MS", Aplica::Qualquer, 0, 9, u"2 8 0-9 × 6 DVX", {"E", 11, 1}, kNenhum, 0, 0},
    {"MG", Aplica::Qualquer, 0, 13, u"0-9 × 11 DVX DVY", {"AE", 10, 10}, {"E", 11, 11}, 0, 0},
    {"PA", Aplica::Qualquer, 0, 9, u"1 5 0-9 × 6 DVX", {"E", 11, 1}, kNenhum, 0, 0},
    {"PB", Aplica::Qualquer, 0, 9, u"1 6 0-9 × 6 DVX", {"E", 11, 1}, kNenhum, 0, 0},
    {"PR", Aplica::Qualquer, 0, 10, u"0-9 × 8 DVX DVY", {"E", 11, 9}, {"E", 11, 8}, 0, 0},
    {"PE", Aplica::Tamanho, 14, 14, u"1 8 1-9 0-9 × 10 DVX", {"E", 11, 7}, kNenhum, 0, 1},
    {"PE", Aplica::Tamanho, 9, 9, u"0-9 × 7 DVX DVY", {"E", 11, 9}, {"E", 11, 7}, 0, 0},
    {"PI", Aplica::Qualquer, 0, 9, u"1 9 0-9 × 6 DVX", {"E", 11, 1}, kNenhum, 0, 0},
    {"RJ", Aplica::Qualquer, 0, 8, u"1,7,8,9 0-9 × 6 DVX", {"E", 11, 8}, kNenhum, 0, 0},
    {"RN", Aplica::Tamanho, 9, 9, u"2 0 0-9 × 6 DVX", {"BD", 11, 1}, kNenhum, 0, 0},
    {"RN", Aplica::Tamanho, 10, 10, u"2 0 0-9 × 7 DVX", {"BD", 11, 11}, kNenhum, 0, 0},
    {"RS", Aplica::Qualquer, 0, 10, u"0-4 0-9 × 8 DVX", {"E", 11, 1}, kNenhum, 0, 0},
    {"RO", Aplica::Tamanho, 9, 9, u"1-9 0-9 × 7 DVX", {"E", 11, 4}, kNenhum, 0, 1},
    {"RO", Aplica::Tamanho, 14, 14, u"0-9 × 13 DVX", {"E", 11, 1}, kNenhum, 0, 1},
    {"RR", Aplica::Qualquer, 0, 9, u"2 4 0-9 × 6 DVX", {"D", 9, 5}, kNenhum, 0, 0},
    {"SC", Aplica::Qualquer, 0, 9, u"0-9 × 8 DVX", {"E", 11, 1}, kNenhum, 0, 0},
    {"SE", Aplica::Qualquer, 0, 9, u"0-9 × 8 DVX", {"E", 11, 1}, kNenhum, 0, 0},
    {"SP", Aplica::ComecaComP, 0, 13, u"P 0-9 × 8 DVX 0-9 × 3", {"D", 11, 12}, kNenhum, 0, 0},
    {"SP", Aplica::Qualquer, 0, 12, u"0-9 × 8 DVX 0-9 × 2 DVY", {"D", 11, 12}, {"D", 11, 13}, 0, 0},
    {"TO", Aplica::Tamanho, 11, 11, u"2 9 0,9 1,2,3,9 0-9 × 6 DVX", {"E", 11, 6}, kNenhum, 0, 0},
    {"TO", Aplica::Qualquer, 0, 9, u"0-9 × 8 DVX", {"E", 11, 1}, kNenhum, 0, 0},
    {"EX", Aplica::Qualquer, 0, 0, u"", kNenhum, kNenhum, 0, 0},
}};

constexpr bool digitosValidos() {
    for (const Regra& r : kRegras) {
        if (r.len > 0 && r.x.linha == 0) {
            return false;
        }
        for (const Digito& d : {r.x, r.y}) {
            if (d.linha < 0 || d.linha > 13 || (d.linha > 0 && d.modulo <= 0)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(digitosValidos(), "every rule has a check digit X; each check digit names a row of "
                                "the weights table and a modulus");

// Rules that some states adjust by the number's value, tested on the number filled with zeros
// to the rule's length: a range of numbers compared as texts (check digit included), or a
// position holding one of some characters. Zero or empty fields keep the rule's value.
struct Ajuste {
    const char* uf;
    const char* de; // range, inclusive; nullptr for a position test
    const char* ate;
    int posicao; // 1-based
    const char* caracteres;
    const char* rotinaX;
    int modulo; // of both check digits
    int digito10;
    int digito11;
};

constexpr std::array<Ajuste, 4> kAjustes{{
    // AP: 5 is added below the range, 9 inside it, nothing from 030190230 on.
    {"AP", "030170010", "030190229", 0, nullptr, nullptr, 0, 0, 1},
    {"AP", "030190230", "999999999", 0, nullptr, "E", 0, 0, 0},
    {"GO", "101031050", "101199979", 0, nullptr, nullptr, 0, 1, 0},
    // BA: modulus 10 for these second digits, 11 for the others.
    {"BA", nullptr, nullptr, 2, "0123458", nullptr, 10, 0, 0},
}};

constexpr char kUFs[] = ",AC,AL,AP,AM,BA,CE,DF,ES,GO,MA,MT,MS,MG,PA,PB,PR,PE,PI,RJ,RN,RS,RO,RR,"
                        "SC,SP,SE,TO,EX,";

struct Calculo {
    QString rotina;
    int modulo;
    int linha;
};

struct RegraCarregada {
    int len = 0;
    QStringList posicoes; // what each character of the number may hold
    Calculo x{QStringLiteral("E"), 11, 1};
    Calculo y{QString(), 0, 0};
    int digito10 = 0;
    int digito11 = 0;
};

QStringList expandirMascara(const char16_t* mascara) {
    QStringList posicoes;
    const QStringList itens =
        QString::fromUtf16(mascara).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < itens.size(); ++i) {
        if (itens.at(i) == QStringLiteral("×") && i + 1 < itens.size() && !posicoes.isEmpty()) {
            const int vezes = itens.at(++i).toInt();
            for (int n = 1; n < vezes; ++n) {
                posicoes << posicoes.back();
            }
        } else {
            posicoes << itens.at(i);
        }
    }
    return posicoes;
}

bool aplica(const Regra& r, const QString& numero) {
    switch (r.aplica) {
    case Aplica::Qualquer:
        return true;
    case Aplica::Tamanho:
        return numero.size() == r.tamanho;
    case Aplica::ComecaComP:
        return numero.startsWith(QLatin1Char('P'));
    }
    return false;
}

RegraCarregada carregar(const QString& uf, const QString& numero) {
    RegraCarregada carregada;
    for (const Regra& r : kRegras) {
        if (uf == QLatin1String(r.uf) && aplica(r, numero)) {
            carregada.len = r.len;
            carregada.posicoes = expandirMascara(r.mascara);
            carregada.x = {QString::fromLatin1(r.x.rotina), r.x.modulo, r.x.linha};
            carregada.y = {QString::fromLatin1(r.y.rotina), r.y.modulo, r.y.linha};
            carregada.digito10 = r.digito10;
            carregada.digito11 = r.digito11;
            break;
        }
    }
    return carregada;
}

void ajustar(RegraCarregada& regra, const QString& uf, const QString& numero) {
    for (const Ajuste& a : kAjustes) {
        if (uf != QLatin1String(a.uf)) {
            continue;
        }
        const bool vale = a.de != nullptr
                              ? numero >= QLatin1String(a.de) && numero <= QLatin1String(a.ate)
                              : a.posicao <= numero.size() &&
                                    QLatin1String(a.caracteres).contains(numero.at(a.posicao - 1));
        if (!vale) {
            continue;
        }
        if (a.rotinaX != nullptr) {
            regra.x.rotina = QString::fromLatin1(a.rotinaX);
        }
        if (a.modulo > 0) {
            regra.x.modulo = a.modulo;
            regra.y.modulo = a.modulo;
        }
        if (a.digito10 > 0) {
            regra.digito10 = a.digito10;
        }
        if (a.digito11 > 0) {
            regra.digito11 = a.digito11;
        }
    }
}

bool ehDigito(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Whether a character fits what its position may hold; an empty item is a position left of the
// number.
bool confere(QChar c, const QString& item) {
    if (item.isEmpty()) {
        return c == QLatin1Char(' ');
    }
    if (item == QLatin1String("DVX") || item == QLatin1String("DVY") ||
        item == QLatin1String("0-9")) {
        return ehDigito(c);
    }
    if (item.contains(QLatin1Char(','))) {
        return item.contains(c);
    }
    if (item.contains(QLatin1Char('-')) && item.size() >= 3) {
        return c >= item.at(0) && c <= item.at(2);
    }
    return item == QString(c);
}

int digitoCalculado(const QString& campo, const Calculo& calculo, const RegraCarregada& regra) {
    int soma = 0;
    int dezenas = 0;
    const bool a = calculo.rotina.contains(QLatin1Char('A'));
    for (int i = 0; i < kCampo; ++i) {
        if (!ehDigito(campo.at(i))) {
            continue;
        }
        const int produto = campo.at(i).digitValue() * kPesos[calculo.linha - 1][kCampo - 1 - i];
        soma += produto;
        if (a) {
            dezenas += produto / 10;
        }
    }
    if (a) {
        soma += dezenas;
    } else if (calculo.rotina.contains(QLatin1Char('B'))) {
        soma *= 10;
    } else if (calculo.rotina.contains(QLatin1Char('C'))) {
        soma += 5 + 4 * regra.digito11;
    }
    int r = soma % calculo.modulo;
    if (calculo.rotina.contains(QLatin1Char('E'))) {
        r = calculo.modulo - r;
    }
    if (r == 10) {
        r = regra.digito10;
    } else if (r == 11) {
        r = regra.digito11;
    }
    return r;
}

} // namespace

bool TdmUtils::validaIE(const QString& AInscEst, const QString& AUf) {
    if (AInscEst.trimmed().toUpper() == QLatin1String("ISENTO")) {
        return true;
    }
    if (AUf.isEmpty() || !QLatin1String(kUFs).contains(QLatin1Char(',') + AUf + QLatin1Char(','))) {
        return false;
    }

    QString numero = soNumericos(AInscEst);
    if (AInscEst.startsWith(QLatin1Char('P'))) {
        numero.prepend(QLatin1Char('P'));
    }
    if (numero.size() < 2 || !strIsNumber(numero.mid(1)) ||
        !(ehDigito(numero.at(0)) || numero.at(0) == QLatin1Char('P'))) {
        return false;
    }

    RegraCarregada regra = carregar(AUf, numero);
    numero = insereCaracter(QStringLiteral("E"), QStringLiteral("0"), numero, regra.len);
    if (regra.len == 0 || numero.size() != regra.len || regra.posicoes.size() != regra.len) {
        return false;
    }
    ajustar(regra, AUf, numero);
    const QString campo = insereCaracter(QStringLiteral("E"), QStringLiteral(" "), numero, kCampo);

    int x = -1;
    int y = -1;
    const qsizetype inicio = kCampo - regra.len;
    for (int i = 0; i < kCampo; ++i) {
        const QString item = i < inicio ? QString() : regra.posicoes.at(i - inicio);
        const QChar c = campo.at(i);
        if (!confere(c, item)) {
            return false;
        }
        if (item == QLatin1String("DVX")) {
            x = c.digitValue();
        } else if (item == QLatin1String("DVY")) {
            y = c.digitValue();
        }
    }

    if (digitoCalculado(campo, regra.x, regra) != x) {
        return false;
    }
    return regra.y.linha == 0 || digitoCalculado(campo, regra.y, regra) == y;
}
