/*
 * Checks Brazilian taxpayer numbers, vehicle plates, state codes and e-mail addresses by their
 * form alone, without looking anything up outside. Both taxpayer checks reduce the input to digits
 * and pass them to one weighted-sum helper, first for the first check digit and then, with that
 * digit included, for the second. The state methods share one constant table searched by estado().
 * Nothing here keeps state between calls or tells the user anything; callers get a bool or a text
 * that may be empty.
 */
#include "util/uUtils.h"

#include <array>

namespace {

struct Estado {
    const char* sigla;
    const char* codigo; // IBGE
    // The names have accents, so they are UTF-16 literals; the other two columns are plain ASCII
    // and can be read as Latin-1.
    const char16_t* nome;
};

// "EX" (abroad) is a valid code with neither a numeric code nor a name.
constexpr std::array<Estado, 28> kEstados{{
    {"AC", "12", u"Acre (AC)"},
    {"AL", "27", u"Alagoas (AL)"},
    {"AP", "16", u"Amapá (AP)"},
    {"AM", "13", u"Amazonas (AM)"},
    {"BA", "29", u"Bahia (BA)"},
    {"CE", "23", u"Ceará (CE)"},
    {"DF", "53", u"Distrito Federal (DF)"},
    {"ES", "32", u"Espírito Santo (ES)"},
    {"GO", "52", u"Goiás (GO)"},
    {"MA", "21", u"Maranhão (MA)"},
    {"MT", "51", u"Mato Grosso (MT)"},
    {"MS", "50", u"Mato Grosso do Sul (MS)"},
    {"MG", "31", u"Minas Gerais (MG)"},
    {"PA", "15", u"Pará (PA)"},
    {"PB", "25", u"Paraíba (PB)"},
    {"PR", "41", u"Paraná (PR)"},
    {"PE", "26", u"Pernambuco (PE)"},
    {"PI", "22", u"Piauí (PI)"},
    {"RJ", "33", u"Rio de Janeiro (RJ)"},
    {"RN", "24", u"Rio Grande do Norte (RN)"},
    {"RS", "43", u"Rio Grande do Sul (RS)"},
    {"RO", "11", u"Rondônia (RO)"},
    {"RR", "14", u"Roraima (RR)"},
    {"SC", "42", u"Santa Catarina (SC)"},
    {"SP", "35", u"São Paulo (SP)"},
    {"SE", "28", u"Sergipe (SE)"},
    {"TO", "17", u"Tocantins (TO)"},
    {"EX", "", u""},
}};

// The comparison is exact, so "sp" is not found. The pointer leads into the constant table and
// stays valid; nullptr means unknown.
const Estado* estado(const QString& sigla) {
    for (const Estado& e : kEstados) {
        if (sigla == QLatin1String(e.sigla)) {
            return &e;
        }
    }
    return nullptr;
}

// A taxpayer number's check digit: 11 minus the remainder of the weighted sum by 11, where 10 and
// 11 both stand for 0.
int digitoVerificador(const QString& digitos, const int* pesos, int quantos) {
    int soma = 0;
    for (int i = 0; i < quantos; ++i) {
        soma += pesos[i] * digitos.at(i).digitValue();
    }
    const int d = 11 - soma % 11;
    return d >= 10 ? 0 : d;
}

} // namespace

bool TdmUtils::validaCPF(const QString& ANum) {
    const QString digitos = soNumericos(ANum).left(11);
    // Repeated digits must be refused by hand because they pass the arithmetic: nine 1s give the
    // sum 54, remainder 10 and digit 1, and the second digit comes out as 1 too.
    if (digitos.size() < 11 || digitos.count(digitos.at(0)) == 11) {
        return false;
    }
    static constexpr int kPesos1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int kPesos2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    // For 123456789 the sum is 210, remainder 1, so 10 becomes 0. With that 0 added the second sum
    // is 255, remainder 2, digit 9: 123.456.789-09 is valid.
    const int d1 = digitoVerificador(digitos, kPesos1, 9);
    if (digitos.at(9).digitValue() != d1) {
        return false;
    }
    return digitos.at(10).digitValue() == digitoVerificador(digitos, kPesos2, 10);
}

bool TdmUtils::validaCNPJ(const QString& ANum) {
    const QString digitos = soNumericos(ANum).left(14);
    if (digitos.size() < 14) {
        return false;
    }
    static constexpr int kPesos1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int kPesos2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    // The weights run from 2 to 9 from the right and start over. For 112223330001 the sum is 102,
    // remainder 3, digit 8; the second sum is 120, remainder 10, digit 1, so the number ends in
    // 81.
    const int d1 = digitoVerificador(digitos, kPesos1, 12);
    if (digitos.at(12).digitValue() != d1) {
        return false;
    }
    return digitos.at(13).digitValue() == digitoVerificador(digitos, kPesos2, 13);
}

bool TdmUtils::validaPlacaVeiculo(const QString& APlaca) {
    QString placa = APlaca;
    // ABC-1234 and ABC1234 are thus treated alike. Letters must be upper case.
    placa.remove(QLatin1Char('-'));
    if (placa.size() < 7) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        const QChar c = placa.at(i);
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) {
            return false;
        }
    }
    for (int i = 3; i < 7; ++i) {
        const QChar c = placa.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

bool TdmUtils::estadoUFValido(const QString& AUF) {
    return estado(AUF) != nullptr;
}

QString TdmUtils::codigoUF(const QString& AUF) {
    const Estado* e = estado(AUF);
    // "EX" gives an empty text just as an unknown code does; estadoUFValido tells the two apart.
    return e != nullptr ? QString::fromLatin1(e->codigo) : QString();
}

QString TdmUtils::siglaUFtoNomeEstado(const QString& ASigla) {
    const Estado* e = estado(ASigla);
    return e != nullptr ? QString::fromUtf16(e->nome) : QString();
}

bool TdmUtils::validaEMail(const QString& AEMailIn) {
    const QString& email = AEMailIn;
    // An empty address passes, so a caller that requires one must test for that itself.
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
    // From here on `arroba` is the position of the only @, which the neighbour test below relies
    // on.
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
