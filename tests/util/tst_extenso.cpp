/*
 * Checks the Portuguese wording of amounts, days of the month and months produced by TdmUtils.
 * Each table slot lists inputs with the exact text expected, and the slot of the same name
 * compares them one row at a time. Out-of-range input is part of the contract: amounts give an
 * error sentence as ordinary text, while days and an invalid date give an empty text.
 */
#include "util/uUtils.h"

#include <QtTest>
#include <cmath>
#include <limits>

class TstExtenso : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valorPorExtenso_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<bool>("monetario");
        QTest::addColumn<QString>("texto");
        // Keeps the values in column order and decodes the literals as UTF-8, so the source must
        // stay in that encoding for the accents to match.
        const auto linha = [](const char* nome, double valor, bool monetario, const char* texto) {
            QTest::newRow(nome) << valor << monetario << QString::fromUtf8(texto);
        };
        linha("zero", 0, true, "zero");
        linha("zero without currency", 0, false, "zero");
        linha("one", 1, true, "um real");
        linha("a hundred is cem", 100, true, "cem reais");
        linha("hundreds, tens and units joined by e", 123, true, "cento e vinte e três reais");
        linha("one thousand", 1000, true, "um mil reais");
        // Groups of three digits are separated by commas, while "e" joins words within a group:
        // 1100 is "um mil, cem", and 123 is "cento e vinte e três".
        linha("thousands then a hundred", 1100, true, "um mil, cem reais");
        // The last group decides the noun: 1 in the units gives "real" although the amount is
        // 1001.
        linha("singular from the units group alone", 1001, true, "um mil, um real");
        // "de" appears only when nothing follows the millions or a higher scale; 1001000 below
        // ends in thousands and takes plain "reais".
        linha("a million alone takes de", 1000000, true, "um milhão de reais");
        linha("millions in plural", 2000000, true, "dois milhões de reais");
        linha("million and thousand", 1001000, true, "um milhão, um mil reais");
        linha("billions alone take de", 5e9, true, "cinco bilhões de reais");
        // The groups are 1, 1, 1, 1 and 0. The empty units group writes no word and leaves no
        // trailing comma.
        linha("every singular scale", 1001001001000, true,
              "um trilhão, um bilhão, um milhão, um mil reais");
        linha("every plural scale", 2002002002000, true,
              "dois trilhões, dois bilhões, dois milhões, dois mil reais");
        linha("full example", 1234567.89, true,
              "um milhão, duzentos e trinta e quatro mil, quinhentos e sessenta e sete reais e "
              "oitenta e nove centavos");
        // Read in groups, this is 111 213 314 415 516 and the next row 617 718 819 912 010.
        // Together they use every hundred from 100 to 900 and every number from 10 to 19.
        linha("hundreds and units 10 to 16", 111213314415516, false,
              "cento e onze trilhões, duzentos e treze bilhões, trezentos e quatorze milhões, "
              "quatrocentos e quinze mil, quinhentos e dezesseis");
        linha("hundreds and units 10 to 19", 617718819912010, false,
              "seiscentos e dezessete trilhões, setecentos e dezoito bilhões, oitocentos e "
              "dezenove milhões, novecentos e doze mil, dez");
        // The groups 21, 32, 43, 54 and 65, with 76, 87, 98 and the 09 cents of the next row,
        // cover all tens from 20 to 90 and all units from 1 to 9.
        linha("tens and units 1 to 8", 21032043054065, false,
              "vinte e um trilhões, trinta e dois bilhões, quarenta e três milhões, cinquenta e "
              "quatro mil, sessenta e cinco");
        linha("tens and units 6 to 9", 76087098.09, true,
              "setenta e seis milhões, oitenta e sete mil, noventa e oito reais e nove centavos");
        // Fifteen nines are below 2^53, so the double holds the amount exactly.
        linha("largest amount", 999999999999999, false,
              "novecentos e noventa e nove trilhões, novecentos e noventa e nove bilhões, "
              "novecentos e noventa e nove milhões, novecentos e noventa e nove mil, novecentos e "
              "noventa e nove");
        // No "zero reais" is written before the cents. Without currency the cents are dropped and
        // nothing remains, so 0.5 gives an empty text where 0 gives "zero".
        linha("cents only", 0.5, true, "cinquenta centavos");
        linha("cents only without currency", 0.5, false, "");
        linha("one cent", 1.01, true, "um real e um centavo");
        linha("cents below twenty", 0.17, true, "dezessete centavos");
        linha("cents with tens and units", 2.99, true, "dois reais e noventa e nove centavos");
        // 1.125 is exact in binary, so 112.5 cents is a true tie: rounding to even gives 12 cents,
        // rounding half up would give 13.
        linha("half a cent rounds to even", 1.125, true, "um real e doze centavos");
        linha("cents are not written without currency", 1234.56, false,
              "um mil, duzentos e trinta e quatro");
        // 199.9 cents round to 200, which must become two reais and not one real and a hundred
        // cents.
        linha("cents that round to a whole real carry", 1.999, true, "dois reais");
        linha("negative amount", -1.5, true, "menos um real e cinquenta centavos");
        // 1e15 is the first whole amount past the limit, one above the largest amount tested
        // earlier.
        linha("sixteen digits", 1e15, true,
              "Erro por extenso: valor não pode ser superior a 999 trilhões.");
        // Too large for a 64-bit integer, so the limit has to be checked before any conversion to
        // one.
        linha("far beyond any integer", 1e300, false,
              "Erro por extenso: valor não pode ser superior a 999 trilhões.");
        // NaN makes every ordered comparison false, so a bare "greater than the limit" test would
        // let it through.
        linha("not a number", std::numeric_limits<double>::quiet_NaN(), true,
              "Erro por extenso: valor não pode ser superior a 999 trilhões.");
        // The error text comes without "menos", even for a negative value.
        linha("infinite", -std::numeric_limits<double>::infinity(), true,
              "Erro por extenso: valor não pode ser superior a 999 trilhões.");
    }
    void valorPorExtenso() {
        QFETCH(double, valor);
        QFETCH(bool, monetario);
        QFETCH(QString, texto);
        QCOMPARE(TdmUtils::valorPorExtenso(valor, monetario), texto);
    }

    void diaDoMesOrdinal_data() {
        QTest::addColumn<int>("dia");
        QTest::addColumn<QString>("texto");
        const char* const ordinais[] = {"primeiro",
                                        "segundo",
                                        "terceiro",
                                        "quarto",
                                        "quinto",
                                        "sexto",
                                        "sétimo",
                                        "oitavo",
                                        "nono",
                                        "décimo",
                                        "décimo primeiro",
                                        "décimo segundo",
                                        "décimo terceiro",
                                        "décimo quarto",
                                        "décimo quinto",
                                        "décimo sexto",
                                        "décimo sétimo",
                                        "décimo oitavo",
                                        "décimo nono",
                                        "vigésimo",
                                        "vigésimo primeiro",
                                        "vigésimo segundo",
                                        "vigésimo terceiro",
                                        "vigésimo quarto",
                                        "vigésimo quinto",
                                        "vigésimo sexto",
                                        "vigésimo sétimo",
                                        "vigésimo oitavo",
                                        "vigésimo nono",
                                        "trigésimo",
                                        "trigésimo primeiro"};
        // The array starts at index 0, so day 1 reads ordinais[0] and day 31 the last entry.
        for (int dia = 1; dia <= 31; ++dia) {
            QTest::addRow("day %d", dia) << dia << QString::fromUtf8(ordinais[dia - 1]);
        }
        // 0 and 32 are the nearest values outside the valid days. QCOMPARE treats null and empty
        // strings as equal, so either satisfies these rows.
        QTest::newRow("zero") << 0 << QString();
        QTest::newRow("32") << 32 << QString();
        QTest::newRow("negative") << -1 << QString();
    }
    void diaDoMesOrdinal() {
        QFETCH(int, dia);
        QFETCH(QString, texto);
        QCOMPARE(TdmUtils::diaDoMesOrdinal(dia), texto);
    }

    void mesPorExtenso_data() {
        QTest::addColumn<int>("mes");
        QTest::addColumn<QString>("nome");
        const char* const meses[] = {"Janeiro",  "Fevereiro", "Março",    "Abril",
                                     "Maio",     "Junho",     "Julho",    "Agosto",
                                     "Setembro", "Outubro",   "Novembro", "Dezembro"};
        for (int mes = 1; mes <= 12; ++mes) {
            QTest::addRow("month %d", mes) << mes << QString::fromUtf8(meses[mes - 1]);
        }
    }
    void mesPorExtenso() {
        QFETCH(int, mes);
        QFETCH(QString, nome);
        // The last day of the month, late in the day, so that neither end spills over.
        const QDate data(2026, mes, QDate(2026, mes, 1).daysInMonth());
        QCOMPARE(TdmUtils::mesPorExtenso(datahora::deQDateTime(data, QTime(23, 59, 59))), nome);
    }

    // NaN belongs to no month, so the answer must be empty rather than the name of some default
    // month.
    void mesPorExtensoDeUmaDataInvalida() {
        QCOMPARE(TdmUtils::mesPorExtenso(std::numeric_limits<double>::quiet_NaN()), QString());
    }
};

QTEST_GUILESS_MAIN(TstExtenso)
#include "tst_extenso.moc"
