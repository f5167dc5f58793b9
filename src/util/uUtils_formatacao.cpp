/*
 * Cleans, pads and converts text for the rest of the program: typed numbers, dates and times,
 * cheque and invoice numbers, code descriptions and rounded values. The parsers in the unnamed
 * namespace do the reading: lerInteiro and lerNumero answer bad input with an empty optional,
 * lerData and lerHora with an invalid value, and the strIsDate, strIsFloat and similar tests just
 * ask whether a value came back. Two things outside the arguments change results:
 * platform::clock(), for missing or short years and the fallback date, and LC_NUMERIC, for the
 * decimal separator. On bad input myTextToFloat throws, while getDateFromString falls back to
 * today and the lookups to an empty string.
 */
#include "platform/Clock.h"
#include "platform/Error.h"
#include "util/uUtils.h"

#include <QLocale>
#include <QRegularExpression>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

// ---- Tables ---------------------------------------------------------------------------------

struct Troca {
    const char16_t* de;
    char16_t para;
};

// Each entry maps single UTF-16 units one to one. An accent stored as a separate combining mark
// matches no row and stays in the text.
constexpr std::array<Troca, 17> kTrocasArrumaStr{{
    {u"ÀÁÂÃÄ", u'A'},
    {u"ÈÉÊË", u'E'},
    {u"ÌÍÎÏ", u'I'},
    {u"ÒÓÔÕÖ", u'O'},
    {u"ÙÚÛÜ", u'U'},
    {u"Ç", u'C'},
    {u"Ñ", u'N'},
    {u"àáâãä", u'a'},
    {u"èéêë", u'e'},
    {u"ìíîï", u'i'},
    {u"òóôõö", u'o'},
    {u"ùúûü", u'u'},
    {u"ç", u'c'},
    {u"ñ", u'n'},
    {u"ªº®", u'.'},
    {u"&", u'e'},
    {u"\"", u' '},
}};

// Words written in small letters by PrimeirasMaiusculas: a word (with the blank after it) that
// occurs anywhere in this text, so fragments such as "A " and "OS " count too.
constexpr char16_t kPalavrasMinusculas[] = u" DA - DAS - DE - DO - DOS - E";

struct Codigo {
    const char* codigo;
    const char16_t* descricao;
};

constexpr std::array<Codigo, 6> kIndicadoresPresenca{{
    {"0", u"0 - Não se aplica"},
    {"1", u"1 - Operação presencial"},
    {"2", u"2 - Operação não presencial, pela Internet"},
    {"3", u"3 - Operação não presencial, Teleatendimento"},
    {"4", u"4 - NFC-e em operação com entrega em domicílio"},
    {"9", u"9 - Operação não presencial, outros"},
}};

// Indexed by the kind's code.
constexpr std::array<const char16_t*, 14> kTiposVenda{
    u"Venda",   u"Bonificação", u"Consignação", u"Devolução", u"Garantia",
    u"Locação", u"Troca",       u"Recebim",     u"A_Rec",     u"Agrupada",
    u"JUNTADO", u"Pré-Venda",   u"Nota Fiscal", u"Cancela"};
// Also indexed by the kind's code, so a new kind goes at the end; inserting one in the middle
// would rename those after it.
constexpr std::array<const char16_t*, 6> kTiposCompra{
    u"Compra", u"Despesa", u"Previsão de Compra", u"A_Pag", u"Compra Complementar", u"Pagto"};

// The second invoice series starts here.
constexpr int kDeslocamentoNF = 50000000;

// ---- Helpers --------------------------------------------------------------------------------

bool ehDigito(QChar c) {
    // ASCII digits only. QChar::isDigit would also let through digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Blanks and control characters, the way the ERP's trimming sees them.
bool ehBranco(QChar c) {
    return c.unicode() < 33;
}

QString aparar(const QString& s) {
    // For a text of nothing but blanks the first loop runs to the end, the second does not start,
    // and the result is empty.
    qsizetype inicio = 0;
    qsizetype fim = s.size();
    while (inicio < fim && ehBranco(s.at(inicio))) {
        ++inicio;
    }
    while (fim > inicio && ehBranco(s.at(fim - 1))) {
        --fim;
    }
    return s.mid(inicio, fim - inicio);
}

QString repetir(const QString& s, qsizetype vezes) {
    // Callers pass "width minus length" unchecked; a text already too long gives a negative count
    // and so no padding.
    return vezes > 0 ? s.repeated(vezes) : QString();
}

// A decimal whole number: blanks in front allowed, an optional sign, ASCII digits.
std::optional<qint64> lerInteiro(const QString& texto, qint64 minimo, qint64 maximo) {
    static const QRegularExpression kInteiro(QStringLiteral("^[\\x00-\\x20]*[+-]?[0-9]+$"));
    if (!kInteiro.match(texto).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    // The pattern sets no limit on the number of digits, so a number too big for 64 bits is caught
    // here through ok.
    const qint64 valor = aparar(texto).toLongLong(&ok, 10);
    if (!ok || valor < minimo || valor > maximo) {
        return std::nullopt;
    }
    return valor;
}

// The decimal separator of the process's number settings (LC_NUMERIC), which stand for the
// regional settings of the user's account.
QString separadorDecimal() {
    return QString::fromLocal8Bit(std::localeconv()->decimal_point);
}

// A number typed the way the process's number settings write it: blanks around it, an optional
// sign, digits with the decimal separator, an optional exponent; no thousands separators.
std::optional<double> lerNumero(const QString& texto) {
    static const QRegularExpression kNumero(
        QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    QString t = aparar(texto);
    const QString separador = separadorDecimal();
    if (separador != QLatin1String(".")) {
        // A dot must be refused before the separator becomes one, or it would pass as a decimal
        // point. With a comma as separator "1,5" becomes "1.5", while "1.5" and "1.234,5" are
        // refused.
        if (t.contains(QLatin1Char('.'))) {
            return std::nullopt;
        }
        t.replace(separador, QStringLiteral("."));
    }
    if (!kNumero.match(t).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double valor = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(valor)) {
        return std::nullopt;
    }
    return valor;
}

// A year of one or two digits lies within 50 years of today, as the ERP's date entry has it.
int anoCompleto(int ano) {
    // With today in 2025 the base is 1975 and its century 1900: 80 becomes 1980 and stays, 30
    // becomes 1930, lies before the base and moves to 2030. The window runs from 1975 to 2074.
    const int base = platform::clock().today().year() - 50;
    ano += base / 100 * 100;
    return ano < base ? ano + 100 : ano;
}

// day/month[/year] with "/" between the parts, as dates are typed in Brazil.
QDate lerData(const QString& texto) {
    const QStringList partes = aparar(texto).split(QLatin1Char('/'));
    if (partes.size() < 2 || partes.size() > 3) {
        return {};
    }
    for (const QString& parte : partes) {
        // The empty test is needed because all_of is true for an empty part. Four digits at most
        // keep toInt from overflowing, and signs or inner blanks are refused.
        if (parte.isEmpty() || parte.size() > 4 ||
            !std::all_of(parte.begin(), parte.end(), ehDigito)) {
            return {};
        }
    }
    int ano = platform::clock().today().year();
    if (partes.size() == 3) {
        ano = partes.at(2).toInt();
        // The typed length decides, not the value: "5" is completed to a nearby year, "0005" stays
        // the year 5.
        if (partes.at(2).size() <= 2) {
            ano = anoCompleto(ano);
        }
    }
    if (ano < 1 || ano > 9999) {
        return {};
    }
    // Day and month are not checked before this point; QDate turns 31/02 or month 13 into an
    // invalid date, which callers detect with isValid.
    return QDate(ano, partes.at(1).toInt(), partes.at(0).toInt());
}

// hh:mm[:ss[.zzz]], 24 hours.
QTime lerHora(const QString& texto) {
    static const QRegularExpression kHora(
        QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})(:([0-9]{1,2})(\\.([0-9]{1,3}))?)?$"));
    const QRegularExpressionMatch m = kHora.match(aparar(texto));
    if (!m.hasMatch()) {
        return {};
    }
    // Groups that did not take part are empty and read as 0, so "8:30" is 08:30:00.000. The
    // pattern lets 25:00 through; QTime makes it invalid.
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(4).toInt(),
                 m.captured(6).toInt());
}

// v × 10^n in extended precision. The powers are exact (every power up to 10^27 fits the 64-bit
// mantissa), so a value that lies exactly on a half is seen as one.
long double escalar(long double v, int n) {
    long double potencia = 1;
    for (int i = 0; i < std::abs(n); ++i) {
        potencia *= 10;
    }
    // A negative n divides by the exact power instead of multiplying by 0.1, 0.01 and so on, which
    // have no exact binary form.
    return n >= 0 ? v * potencia : v / potencia;
}

} // namespace

QString TdmUtils::PrimeirasMaiusculas(const QString& ANome) {
    QString trabalho = ANome;
    while (!trabalho.isEmpty() && trabalho.back() == QLatin1Char(' ')) {
        trabalho.chop(1);
    }
    // The blank added here ends the last word; without it the loop below would drop that word. It
    // also stays in the result: "maria da silva" gives "Maria da Silva " and an empty name gives a
    // single blank.
    trabalho = (trabalho + QLatin1Char(' ')).toUpper();
    const QString minusculas = QString::fromUtf16(kPalavrasMinusculas);
    QString resultado;
    qsizetype branco;
    while ((branco = trabalho.indexOf(QLatin1Char(' '))) >= 0) {
        const QString palavra = trabalho.left(branco + 1);
        trabalho.remove(0, branco + 1);
        // A run of blanks yields words that are just " ", which also occur in the list and are
        // copied unchanged, so inner spacing survives.
        if (minusculas.contains(palavra)) {
            resultado += palavra.toLower();
        } else {
            resultado += palavra.left(1) + palavra.mid(1).toLower();
        }
    }
    return resultado;
}

QString TdmUtils::arrumaStr(const QString& AStr) {
    QString resultado = AStr;
    for (QChar& c : resultado) {
        for (const Troca& t : kTrocasArrumaStr) {
            if (QStringView(t.de).contains(c)) {
                c = QChar(t.para);
                // Stops at the first matching row, so a replacement is not itself tested against
                // later rows. The length of the text never changes.
                break;
            }
        }
    }
    return resultado;
}

QString TdmUtils::centralizaImpressaoMatricial(const QString& APalavra, int AColunas) {
    // An odd length counts as one less: 7 characters in 40 columns give (40 - 6) / 2 = 17 blanks.
    // Only the left side is padded, and a word wider than the columns comes back whole.
    const qsizetype n = APalavra.size() - APalavra.size() % 2;
    const qsizetype sobra = static_cast<qsizetype>(AColunas) - n;
    return repetir(QStringLiteral(" "), sobra / 2) + APalavra;
}

QString TdmUtils::preencheEspacosDireita(const QString& AText, int ATamanho, const QString& AChar) {
    const QString texto = aparar(AText);
    // The width applies to the trimmed text, and a longer text is not cut. AChar is repeated once
    // per missing position, so it must be a single character for the width to come out right.
    return texto + repetir(AChar, ATamanho - texto.size());
}

QString TdmUtils::insereCaracter(const QString& ALado, const QString& ACaract,
                                 const QString& AStrOrig, int AQtdDig) {
    // "E" pads on the left and any other value on the right: "E", "0", "7" and 2 give "07". A text
    // already long enough is returned as it is.
    const QString enchimento = repetir(ACaract, AQtdDig - AStrOrig.size());
    return ALado == QLatin1String("E") ? enchimento + AStrOrig : AStrOrig + enchimento;
}

QString TdmUtils::removeZeros(const QString& AString) {
    qsizetype fim = AString.size();
    while (fim > 0 && ehBranco(AString.at(fim - 1))) {
        --fim;
    }
    qsizetype inicio = 0;
    // Stopping one short of the end keeps the last character, so "000" gives "0" and "007 " gives
    // "7". An all-blank text has fim at 0 and gives an empty one.
    while (inicio < fim - 1 &&
           (AString.at(inicio) == QLatin1Char('0') || ehBranco(AString.at(inicio)))) {
        ++inicio;
    }
    return AString.mid(inicio, fim - inicio);
}

QString TdmUtils::ncmCriaMascara(const QString& ASoNumero) {
    const QString d = soNumericos(ASoNumero);
    // Exactly eight digits are required, as in 12345678 to 1234.56.78; with any other count the
    // caller gets an empty text, not a partial mask.
    if (d.size() != 8) {
        return {};
    }
    return d.left(4) + QLatin1Char('.') + d.mid(4, 2) + QLatin1Char('.') + d.mid(6, 2);
}

QString TdmUtils::indicadorPresenca(const QString& ANumero) {
    for (const Codigo& c : kIndicadoresPresenca) {
        if (ANumero == QLatin1String(c.codigo)) {
            return QString::fromUtf16(c.descricao);
        }
    }
    return {};
}

QString TdmUtils::vendaTipoString(int AVendaTipo) {
    // The bounds test must come first, since operator[] of std::array does not check its index. An
    // unknown code gives an empty text.
    return AVendaTipo >= 0 && AVendaTipo < static_cast<int>(kTiposVenda.size())
               ? QString::fromUtf16(kTiposVenda[AVendaTipo])
               : QString();
}

QString TdmUtils::compraTipoString(int ATipoCompra) {
    return ATipoCompra >= 0 && ATipoCompra < static_cast<int>(kTiposCompra.size())
               ? QString::fromUtf16(kTiposCompra[ATipoCompra])
               : QString();
}

double TdmUtils::Arredondar(double Valor, int Dec) {
    // Past 2^63 there is no fraction left to cut (and the ERP's whole-number conversion would
    // overflow); beyond 300 decimals either way there is nothing a double can round to.
    if (Dec < -300 || Dec > 300) {
        return Valor;
    }
    // Scales to one decimal more than wanted, so that the deciding digit is the last whole one. A
    // negative Dec rounds left of the point: 125 with -1 gives 120.
    const long double escalado = escalar(Valor, Dec + 1);
    if (!std::isfinite(escalado) || std::fabs(escalado) >= 9.2e18L) {
        return Valor;
    }
    // Digits past the deciding one are cut before rounding, and nearbyint, in the default rounding
    // mode, sends a half to the even neighbour. With two decimals 0.125 becomes 125, 12.5, 12 and
    // so 0.12; 0.375 gives 0.38; 0.1257 also gives 0.12, because its 7 is already gone.
    const long double arredondado = std::nearbyint(std::trunc(escalado) / 10);
    return static_cast<double>(escalar(arredondado, -Dec));
}

double TdmUtils::rountToPrecision(double AValor) {
    // Moves a positive value up to the next half: 2.1 gives 2.5, 2.6 gives 3, while 2 and 2.5
    // stay.
    const double inteira = std::trunc(AValor);
    const double fracao = AValor - inteira;
    if (fracao > 0.5) {
        return std::ceil(AValor);
    }
    if (fracao == 0) {
        return AValor;
    }
    return inteira + 0.5;
}

double TdmUtils::truncDecimal(double AValor, int AQtdeCasas) {
    if (AQtdeCasas > 15) {
        return AValor;
    }
    // A negative count of decimals works as 0. Cutting goes towards zero: 1.239 with 2 decimals
    // passes through 123.9 and 123 to 1.23, and -1.239 gives -1.23.
    const double fator = std::pow(10.0, std::max(AQtdeCasas, 0));
    const double escalado = AValor * fator;
    if (!std::isfinite(escalado)) {
        return AValor;
    }
    return std::trunc(escalado) / fator;
}

int TdmUtils::compararValores(double AValorOrigem, double AValorComparar, const QString& ACasas) {
    // Beyond ~340 decimals every double prints exactly, so the rounding changes nothing.
    const std::optional<qint64> casas = lerInteiro(ACasas, 0, 340);
    double origem = AValorOrigem;
    double comparar = AValorComparar;
    if (casas) {
        const auto arredondar = [&](double v) {
            bool ok = false;
            const double r =
                QLocale::c().toDouble(QString::asprintf("%.*f", static_cast<int>(*casas), v), &ok);
            return ok ? r : v;
        };
        origem = arredondar(origem);
        comparar = arredondar(comparar);
    }
    if (origem > comparar) {
        return 1;
    }
    return origem < comparar ? -1 : 0;
}

double TdmUtils::myTextToFloat(const QString& AValor) {
    // Only a truly empty text counts as 0; one made of blanks reaches lerNumero and throws. Where
    // the separator is a comma, "1.234,56" is accepted here but refused by strIsFloat, which does
    // not remove the dots.
    QString texto = AValor.isEmpty() ? QStringLiteral("0") : AValor;
    // The dots are thousands separators only where the decimal separator is something else;
    // where it is the dot itself, removing them would turn 1.5 into 15.
    if (separadorDecimal() != QLatin1String(".")) {
        texto.remove(QLatin1Char('.'));
    }
    const std::optional<double> valor = lerNumero(texto);
    if (!valor) {
        throw platform::Error(QStringLiteral("'%1' não é um valor numérico válido.").arg(AValor));
    }
    return *valor;
}

QString TdmUtils::secToTime(int ASeg) {
    // Hours do not wrap at 24: 3725 gives 01:02:05 and 90000 gives 25:00:00.
    const int horas = ASeg / 3600;
    const int minutos = ASeg / 60 - horas * 60;
    const int segundos = ASeg % 60;
    const auto dois = [](int n) {
        return insereCaracter(QStringLiteral("E"), QStringLiteral("0"), QString::number(n), 2);
    };
    return dois(horas) + QLatin1Char(':') + dois(minutos) + QLatin1Char(':') + dois(segundos);
}

TDateTime TdmUtils::getDateFromString(const QString& AData) {
    const TDateTime hoje = datahora::deQDate(platform::clock().today());
    // Fields are taken by position, as in 2024-05-31; the characters between them are not checked
    // and text after the tenth is ignored. A text too short yields empty fields and so today's
    // date.
    const std::optional<qint64> ano = lerInteiro(AData.mid(0, 4), 1, 9999);
    const std::optional<qint64> mes = lerInteiro(AData.mid(5, 2), 1, 12);
    const std::optional<qint64> dia = lerInteiro(AData.mid(8, 2), 1, 31);
    if (!ano || !mes || !dia) {
        return hoje;
    }
    const QDate data(static_cast<int>(*ano), static_cast<int>(*mes), static_cast<int>(*dia));
    // The ranges above still allow 31 February, which only isValid catches. The caller cannot tell
    // this fallback from a text that really held today's date.
    return data.isValid() ? datahora::deQDate(data) : hoje;
}

TDate TdmUtils::mesmoDiaMesSeguinte(TDate AData) {
    const QDate data = datahora::paraQDate(AData);
    if (!data.isValid()) {
        return AData;
    }
    // QDate::addMonths already falls back to the month's last day.
    return datahora::deQDateTime(data.addMonths(1), datahora::paraQTime(AData));
}

bool TdmUtils::strIsDate(const QString& AStr) {
    return lerData(AStr).isValid();
}

bool TdmUtils::strIsDateTime(const QString& AStr) {
    const QString texto = aparar(AStr);
    const qsizetype branco = texto.indexOf(QLatin1Char(' '));
    if (branco < 0) {
        // Without a blank, a date or a time alone is enough; with one, the date must come first
        // and the time second.
        return lerData(texto).isValid() || lerHora(texto).isValid();
    }
    return lerData(texto.left(branco)).isValid() && lerHora(texto.mid(branco + 1)).isValid();
}

bool TdmUtils::strIsFloat(const QString& AStr) {
    return lerNumero(AStr).has_value();
}

bool TdmUtils::strIsInteger(const QString& AStr) {
    // Takes a sign and leading blanks but must fit 32 bits, so "2147483648" fails here and passes
    // strIsNumber.
    return lerInteiro(AStr, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max())
        .has_value();
}

bool TdmUtils::strIsNumber(const QString& AStr) {
    // Digits alone, of any length. The empty test is needed because all_of is true for an empty
    // text.
    return !AStr.isEmpty() && std::all_of(AStr.begin(), AStr.end(), ehDigito);
}

QString TdmUtils::proximoNumeroCheque(const QString& ANumCheque) {
    QString resultado = ANumCheque;
    // Adds one to the rightmost group of digits and leaves what surrounds it: "A199" gives "A200"
    // and "99-X" gives "100-X". A text without digits comes back unchanged.
    for (qsizetype i = resultado.size() - 1; i >= 0; --i) {
        const QChar c = resultado.at(i);
        if (!ehDigito(c)) {
            continue;
        }
        if (c != QLatin1Char('9')) {
            resultado[i] = QChar(c.unicode() + 1);
            break;
        }
        // The carry moves on only into a neighbouring digit, never across another character; at
        // the left end of the group the 9 grows into "10", so "1-9" gives "1-10".
        if (i > 0 && ehDigito(resultado.at(i - 1))) {
            resultado[i] = QLatin1Char('0');
            continue;
        }
        resultado.replace(i, 1, QStringLiteral("10"));
        break;
    }
    return resultado;
}

int TdmUtils::cNFfromNumOper(int ANumOper, int ATipoNF) {
    if (ATipoNF == 0) {
        return ANumOper;
    }
    // The sum is made in 64 bits because it could overflow an int; a result that does not fit is
    // reported as -1.
    const qint64 cnf = static_cast<qint64>(ANumOper) + kDeslocamentoNF;
    return cnf > std::numeric_limits<int>::max() ? -1 : static_cast<int>(cnf);
}

int TdmUtils::cNFtoNumOper(int ACNF) {
    // Undoes the shift, 50000123 to 123, but the kind of invoice is lost. A value of exactly
    // 50000000 stays as it is.
    return ACNF > kDeslocamentoNF ? ACNF - kDeslocamentoNF : ACNF;
}

bool TdmUtils::getBooleanFromString(const QString& ATexto) {
    // Exact and case-sensitive, the counterpart of getStringFromBoolean: "true", "1" and an empty
    // text are all false.
    return ATexto == QLatin1String("True");
}

QString TdmUtils::getStringFromBoolean(bool AEstado) {
    return AEstado ? QStringLiteral("True") : QStringLiteral("False");
}
