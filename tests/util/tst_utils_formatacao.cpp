/*
 * Tests the helpers of TdmUtils that format, convert, round and compare texts and numbers. Most
 * tests are a table and a body that runs once per row; where the table has a column called
 * resultado, the helper is already called while the table is built, and the body only compares.
 * Number parsing depends on the decimal separator in force. The run therefore starts with the
 * Brazilian setting off, comVirgula switches it on inside a test, and cleanup switches it off
 * again afterwards.
 */
#include "platform/Error.h"
#include "support/NumerosBrasileiros.h"
#include "util/uUtils.h"

#include <QRegularExpression>
#include <QtTest>
#include <limits>

using testsupport::NumerosBrasileiros;

class TstUtilsFormatacao : public QObject {
    Q_OBJECT
    std::unique_ptr<NumerosBrasileiros> m_brasil;

    // Runs `f` with a decimal comma, as on a Brazilian desktop.
    template <typename F> void comVirgula(F f) {
        // A failed check returns from comVirgula before `f` runs, but only from here: the calling
        // test goes on, with the failure recorded. The same holds for a QCOMPARE inside the
        // lambda.
        QVERIFY2(m_brasil->pronto(), qPrintable(m_brasil->erro()));
        // There is no matching call to switch back at the end, because an early return would skip
        // it; cleanup does that.
        QVERIFY(m_brasil->ativar());
        f();
    }

private Q_SLOTS:
    // The setting is switched off before the helper object is built, so the first test already
    // finds the decimal point.
    void initTestCase() {
        NumerosBrasileiros::desativar();
        m_brasil = std::make_unique<NumerosBrasileiros>();
    }
    // Qt Test calls this after each test function and each row, failed ones included, so a decimal
    // comma cannot leak into the next row.
    void cleanup() { NumerosBrasileiros::desativar(); }

    void dateToString_data() {
        QTest::addColumn<QDate>("data");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("one-digit day and month") << QDate(2026, 3, 5) << "05/03/2026";
        QTest::newRow("two-digit day and month") << QDate(2026, 12, 14) << "14/12/2026";
        // QDate takes 26 literally as the year 26, so the century in the expected text has to come
        // from dateToString.
        QTest::newRow("two-digit year gets 20") << QDate(26, 7, 1) << "01/07/2026";
    }
    void dateToString() {
        QFETCH(QDate, data);
        QFETCH(QString, esperado);
        QCOMPARE(TdmUtils::dateToString(data), esperado);
    }

    void soNumericos_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("date without slashes") << "05/03/2026"
                                              << "05032026";
        QTest::newRow("CNPJ punctuation") << "12.345.678/0001-95"
                                          << "12345678000195";
        QTest::newRow("no digits") << QString::fromUtf8("Orçamento") << "";
        // The middle character is an Arabic-Indic two. Qt's QChar::isDigit accepts it, so a filter
        // built on that alone would keep it; only 0 to 9 may pass.
        QTest::newRow("other scripts' digits dropped") << QString::fromUtf8("1٢3") << "13";
    }
    void soNumericos() {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(TdmUtils::soNumericos(texto), esperado);
    }

    // The pattern is anchored at both ends, so a prefix, a suffix or a missing part makes it fail.
    void versionHasFourNumbers() {
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(TdmUtils::getAppVersionStr())
                    .hasMatch());
    }

    void PrimeirasMaiusculas_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("esperado");
        // The expected texts in this table end in one blank, as if each word were written with a
        // blank behind it. Callers that need an exact text have to trim the result.
        QTest::newRow("small words stay small") << "maria das dores"
                                                << "Maria das Dores ";
        QTest::newRow("capitals and accents")
            << QString::fromUtf8("ANA E JOSÉ") << QString::fromUtf8("Ana e José ");
        // A and OS stay small although they are only pieces of words such as DAS and DOS. A
        // stricter comparison with whole words would change this result.
        QTest::newRow("fragments of the small words") << "PEDRO A SILVA OS"
                                                      << "Pedro a Silva os ";
        QTest::newRow("lone hyphen") << "rua - centro"
                                     << "Rua - Centro ";
        // Blanks are treated differently at the two ends: those in front are all kept, those at
        // the end shrink to one.
        QTest::newRow("leading blanks stay")
            << QString::fromUtf8("  joão") << QString::fromUtf8("  João ");
        QTest::newRow("trailing blanks become one") << "ana   "
                                                    << "Ana ";
        QTest::newRow("accented first letter")
            << QString::fromUtf8("édipo rei") << QString::fromUtf8("Édipo Rei ");
        // Even an empty name comes back as one blank, so the result cannot be tested with isEmpty.
        QTest::newRow("empty") << ""
                               << " ";
    }
    void PrimeirasMaiusculas() {
        QFETCH(QString, nome);
        QFETCH(QString, esperado);
        QCOMPARE(TdmUtils::PrimeirasMaiusculas(nome), esperado);
    }

    void arrumaStr_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("company name") << QString::fromUtf8("Ação & Cia") << "Acao e Cia";
        // Each character is replaced by exactly one other, so the length stays the same. The last
        // five show the special cases: ª, º and ® become dots, & becomes e and the quotation mark
        // a blank.
        QTest::newRow("every replaced character")
            << QString::fromUtf8("ÀÁÂÃÄÈÉÊËÌÍÎÏÒÓÔÕÖÙÚÛÜÇÑàáâãäèéêëìíîïòóôõöùúûüçñªº®&\"")
            << "AAAAAEEEEIIIIOOOOOUUUUCNaaaaaeeeeiiiiooooouuuucn...e ";
        // Characters outside the table pass unchanged, accented ones too, so the result is not
        // sure to be plain ASCII.
        QTest::newRow("others kept") << QString::fromUtf8("Ýý€ß-1") << QString::fromUtf8("Ýý€ß-1");
    }
    void arrumaStr() {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(TdmUtils::arrumaStr(texto), esperado);
    }

    void centralizaImpressaoMatricial_data() {
        QTest::addColumn<QString>("palavra");
        QTest::addColumn<int>("colunas");
        QTest::addColumn<int>("brancos");
        // Both halves are rounded down before the subtraction: 40 / 2 − 5 / 2 = 20 − 2 = 18.
        // Halving the difference instead, (40 − 5) / 2, would give 17.
        QTest::newRow("odd length counts one less") << "ABCDE" << 40 << 18;
        QTest::newRow("even length") << "ABCD" << 40 << 18;
        QTest::newRow("empty word") << "" << 10 << 5;
        // 20 − 22 would be negative; the word then starts at the first column and is not cut.
        QTest::newRow("word wider than the line") << QString(45, QLatin1Char('X')) << 40 << 0;
        // 41 / 2 − 2 / 2 = 20 − 1 = 19 with whole numbers.
        QTest::newRow("odd column count rounds down") << "AB" << 41 << 19;
    }
    void centralizaImpressaoMatricial() {
        QFETCH(QString, palavra);
        QFETCH(int, colunas);
        QFETCH(int, brancos);
        // Blanks are put only in front; the line is not filled up behind the word.
        QCOMPARE(TdmUtils::centralizaImpressaoMatricial(palavra, colunas),
                 QString(brancos, QLatin1Char(' ')) + palavra);
    }

    void preenchimento_data() {
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<QString>("esperado");
        // The blanks and the tab go first, so the width counts from the two letters left: 5 − 2 =
        // 3 dots.
        QTest::newRow("right: trimmed, then filled")
            << TdmUtils::preencheEspacosDireita(QStringLiteral("  ab\t"), 5, QStringLiteral("."))
            << "ab...";
        QTest::newRow("right: a longer text is not cut")
            << TdmUtils::preencheEspacosDireita(QStringLiteral("abcdef"), 3, QStringLiteral("x"))
            << "abcdef";
        // The fill is repeated once per missing character, whatever its own length. Two are
        // missing, so two pairs are added and the result is six characters long instead of four.
        QTest::newRow("right: a fill of two characters is put as often")
            << TdmUtils::preencheEspacosDireita(QStringLiteral("ab"), 4, QStringLiteral("-="))
            << "ab-=-=";
        QTest::newRow("left with E")
            << TdmUtils::insereCaracter(QStringLiteral("E"), QStringLiteral("0"),
                                        QStringLiteral("12"), 5)
            << "00012";
        // Only a capital E fills on the left; a small e already counts as another side.
        QTest::newRow("any other side is the right")
            << TdmUtils::insereCaracter(QStringLiteral("e"), QStringLiteral("0"),
                                        QStringLiteral("12"), 5)
            << "12000";
        // The width is a minimum here too: a text of six characters keeps all of them for a width
        // of 3.
        QTest::newRow("insert: nothing cut")
            << TdmUtils::insereCaracter(QStringLiteral("E"), QStringLiteral("0"),
                                        QStringLiteral("123456"), 3)
            << "123456";
    }
    void preenchimento() {
        QFETCH(QString, resultado);
        QFETCH(QString, esperado);
        QCOMPARE(resultado, esperado);
    }

    void removeZeros_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        // The last zero stays, so a text of zeros does not become empty.
        QTest::newRow("only zeros keep the last") << "000"
                                                  << "0";
        QTest::newRow("blanks around") << "  00123  "
                                       << "123";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("inner zeros stay") << "100"
                                          << "100";
        // A blank between leading zeros is dropped with them, so removing the zeros alone and
        // trimming once beforehand would not be enough.
        QTest::newRow("blank among leading zeros") << "00 12"
                                                   << "12";
        QTest::newRow("control characters") << "\t0\n"
                                            << "0";
        // Without any zero there is nothing to keep, so the result is empty and not 0.
        QTest::newRow("only blanks") << "   "
                                     << "";
    }
    void removeZeros() {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(TdmUtils::removeZeros(texto), esperado);
    }

    void ncmCriaMascara_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("eight digits") << "84713012"
                                      << "8471.30.12";
        // Masking a masked code changes nothing, so the function can be applied twice without
        // harm.
        QTest::newRow("already masked") << "8471.30.12"
                                        << "8471.30.12";
        QTest::newRow("empty") << ""
                               << "";
        // Any other number of digits gives an empty text, not a partly masked one, so a caller can
        // tell that the code did not fit.
        QTest::newRow("seven digits") << "8471301"
                                      << "";
        QTest::newRow("nine digits") << "847130123"
                                     << "";
    }
    void ncmCriaMascara() {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(TdmUtils::ncmCriaMascara(texto), esperado);
    }

    void tabelasDeCodigos_data() {
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<QString>("esperado");
        // Pairs of code and expected text. The last three are not in the table of codes: the code
        // is compared as a whole text, so even a blank before the 1 leaves the result empty.
        const char* const presenca[][2] = {{"0", "0 - Não se aplica"},
                                           {"1", "1 - Operação presencial"},
                                           {"2", "2 - Operação não presencial, pela Internet"},
                                           {"3", "3 - Operação não presencial, Teleatendimento"},
                                           {"4", "4 - NFC-e em operação com entrega em domicílio"},
                                           {"9", "9 - Operação não presencial, outros"},
                                           {"5", ""},
                                           {" 1", ""},
                                           {"", ""}};
        for (const auto& p : presenca) {
            QTest::addRow("presence '%s'", p[0])
                << TdmUtils::indicadorPresenca(QString::fromLatin1(p[0]))
                << QString::fromUtf8(p[1]);
        }
        // The position in the list is the sale code, so a new type belongs at the end, and the
        // loop bound below has to grow with it.
        const char* const vendas[] = {"Venda",       "Bonificação", "Consignação", "Devolução",
                                      "Garantia",    "Locação",     "Troca",       "Recebim",
                                      "A_Rec",       "Agrupada",    "JUNTADO",     "Pré-Venda",
                                      "Nota Fiscal", "Cancela"};
        for (int i = 0; i < 14; ++i) {
            QTest::addRow("sale %d", i)
                << TdmUtils::vendaTipoString(i) << QString::fromUtf8(vendas[i]);
        }
        // One step beyond either end gives an empty text. QCOMPARE treats a null QString and an
        // empty one as equal, so the rows do not tell the two apart.
        QTest::newRow("sale 14") << TdmUtils::vendaTipoString(14) << QString();
        QTest::newRow("sale -1") << TdmUtils::vendaTipoString(-1) << QString();
        // The position is the purchase code here as well, with the bound 6 in the loop below.
        const char* const compras[] = {
            "Compra", "Despesa", "Previsão de Compra", "A_Pag", "Compra Complementar", "Pagto"};
        for (int i = 0; i < 6; ++i) {
            QTest::addRow("purchase %d", i)
                << TdmUtils::compraTipoString(i) << QString::fromUtf8(compras[i]);
        }
        QTest::newRow("purchase 6") << TdmUtils::compraTipoString(6) << QString();
    }
    void tabelasDeCodigos() {
        QFETCH(QString, resultado);
        QFETCH(QString, esperado);
        QCOMPARE(resultado, esperado);
    }

    void arredondamentos_data() {
        QTest::addColumn<double>("resultado");
        QTest::addColumn<double>("esperado");
        QTest::newRow("Arredondar: cut below a half") << TdmUtils::Arredondar(1.2345, 2) << 1.23;
        QTest::newRow("Arredondar: above a half") << TdmUtils::Arredondar(1.2356, 2) << 1.24;
        // The nearest double to 1.005 is slightly smaller than it, so this is no tie and the value
        // goes down to 1.00. Rounding the decimal text instead would give 1.01.
        QTest::newRow("Arredondar: a double just below the half")
            << TdmUtils::Arredondar(1.005, 2) << 1.0;
        // 1.125 is exact in binary, so this is a true tie: between 1.12 and 1.13 the even last
        // digit wins. The next row ties between 1.37 and 1.38 and goes up for the same reason.
        QTest::newRow("Arredondar: exact half to even, down")
            << TdmUtils::Arredondar(1.125, 2) << 1.12;
        QTest::newRow("Arredondar: exact half to even, up")
            << TdmUtils::Arredondar(1.375, 2) << 1.38;
        QTest::newRow("Arredondar: whole number, half to even")
            << TdmUtils::Arredondar(2.5, 0) << 2.0;
        QTest::newRow("Arredondar: negative") << TdmUtils::Arredondar(-1.375, 2) << -1.38;
        // A negative count of decimals rounds to the left of the point: 1234 becomes 1230 for −1.
        QTest::newRow("Arredondar: to tens") << TdmUtils::Arredondar(1234.0, -1) << 1230.0;
        // Doubles of this size have no fraction left, so the value must come back as it was.
        QTest::newRow("Arredondar: nothing left to cut") << TdmUtils::Arredondar(1e17, 2) << 1e17;
        // 10 to the power of 400 does not fit into a double, so scaling by it would give infinity.
        // The value has to pass unchanged.
        QTest::newRow("Arredondar: decimals beyond any double")
            << TdmUtils::Arredondar(1.5, 400) << 1.5;
        // Goes up to the next multiple of 0.5: 2.3 becomes 2.5 and 2.7 becomes 3.0, while 2.5 and
        // 2.0 are already multiples and stay.
        QTest::newRow("rountToPrecision: up to the half") << TdmUtils::rountToPrecision(2.3) << 2.5;
        QTest::newRow("rountToPrecision: half stays") << TdmUtils::rountToPrecision(2.5) << 2.5;
        QTest::newRow("rountToPrecision: above the half") << TdmUtils::rountToPrecision(2.7) << 3.0;
        QTest::newRow("rountToPrecision: whole stays") << TdmUtils::rountToPrecision(2.0) << 2.0;
        QTest::newRow("truncDecimal: two") << TdmUtils::truncDecimal(1.239, 2) << 1.23;
        // Cutting goes toward zero; rounding down would give −1.24.
        QTest::newRow("truncDecimal: toward zero") << TdmUtils::truncDecimal(-1.239, 2) << -1.23;
        QTest::newRow("truncDecimal: five") << TdmUtils::truncDecimal(1.1234567, 5) << 1.12345;
        QTest::newRow("truncDecimal: none") << TdmUtils::truncDecimal(1.9, 0) << 1.0;
        // A negative count is taken as 0, unlike in Arredondar, where it rounds to tens.
        QTest::newRow("truncDecimal: negative count") << TdmUtils::truncDecimal(1.9, -3) << 1.0;
        // 1.9 times 10 to the 20th is too large for a 64-bit integer, so the cut cannot go through
        // one.
        QTest::newRow("truncDecimal: beyond a double") << TdmUtils::truncDecimal(1.9, 20) << 1.9;
        // 1e308 · 1e5 would overflow to infinity, so the value is returned without scaling.
        QTest::newRow("truncDecimal: too large to scale")
            << TdmUtils::truncDecimal(1e308, 5) << 1e308;
    }
    void arredondamentos() {
        QFETCH(double, resultado);
        QFETCH(double, esperado);
        // For doubles QCOMPARE allows a tiny relative difference, so the results need not match
        // the literals bit for bit.
        QCOMPARE(resultado, esperado);
    }

    void compararValores_data() {
        QTest::addColumn<double>("origem");
        QTest::addColumn<double>("comparar");
        QTest::addColumn<QString>("casas");
        QTest::addColumn<int>("esperado");
        // Both values are rounded first: with two decimals 1.004 becomes 1.00 and equals 1.0, with
        // three it stays greater.
        QTest::newRow("equal after rounding to two") << 1.004 << 1.0 << "2" << 0;
        QTest::newRow("greater with three") << 1.004 << 1.0 << "3" << 1;
        QTest::newRow("smaller with three") << 1.0 << 1.004 << "3" << -1;
        QTest::newRow("rounding up makes them equal") << 1.996 << 2.0 << "2" << 0;
        QTest::newRow("no decimals") << 2.4 << 2.0 << "0" << 0;
        // An unreadable count must not be taken as 0, which would make both values 1 and the
        // result 0.
        QTest::newRow("count that is not a number") << 1.004 << 1.0 << "x" << 1;
        // Rounding to tens would turn both values into 0 and call them equal; the expected −1
        // rules that out.
        QTest::newRow("negative count") << 1.0 << 1.004 << "-1" << -1;
    }
    void compararValores() {
        QFETCH(double, origem);
        QFETCH(double, comparar);
        QFETCH(QString, casas);
        QFETCH(int, esperado);
        QCOMPARE(TdmUtils::compararValores(origem, comparar, casas), esperado);
    }

    void myTextToFloatComPontoDecimal_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("valor");
        QTest::newRow("empty is zero") << "" << 0.0;
        QTest::newRow("the dot is the decimal point") << "1234.56" << 1234.56;
        QTest::newRow("sign and blanks") << " -2.5 " << -2.5;
    }
    void myTextToFloatComPontoDecimal() {
        QFETCH(QString, texto);
        QFETCH(double, valor);
        QCOMPARE(TdmUtils::myTextToFloat(texto), valor);
    }

    void myTextToFloatComVirgula_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("valor");
        QTest::newRow("thousands dots") << "1.234,56" << 1234.56;
        // With a decimal comma every dot is a thousands separator and is dropped, even when no
        // comma follows.
        QTest::newRow("several thousands dots") << "1.234.567" << 1234567.0;
        QTest::newRow("empty is zero") << "" << 0.0;
        QTest::newRow("negative") << "-2,5" << -2.5;
    }
    void myTextToFloatComVirgula() {
        QFETCH(QString, texto);
        QFETCH(double, valor);
        comVirgula([&] { QCOMPARE(TdmUtils::myTextToFloat(texto), valor); });
    }

    void myTextToFloatRecusaOQueNaoEhNumero() {
        // The comma is refused because the point is the separator in force here, and 1e400 because
        // it is beyond the largest double. An error is thrown in these cases, while an empty text
        // counts as zero.
        for (const QString& texto :
             {QStringLiteral("abc"), QStringLiteral("1,5"), QStringLiteral("1e400")}) {
            QVERIFY_THROWS_EXCEPTION(platform::Error, TdmUtils::myTextToFloat(texto));
        }
        // A second comma cannot be read as a thousands separator, so the text is refused.
        comVirgula([] {
            QVERIFY_THROWS_EXCEPTION(platform::Error,
                                     TdmUtils::myTextToFloat(QStringLiteral("1,2,3")));
        });
    }

    void strIsFloatSegueASeparacaoDecimal() {
        QVERIFY(TdmUtils::strIsFloat(QStringLiteral("1.5")));
        QVERIFY(TdmUtils::strIsFloat(QStringLiteral("-1e3")));
        QVERIFY(!TdmUtils::strIsFloat(QStringLiteral("1,5")));
        // An empty text is no number here, although myTextToFloat turns it into 0.
        QVERIFY(!TdmUtils::strIsFloat(QString()));
        comVirgula([] {
            QVERIFY(TdmUtils::strIsFloat(QStringLiteral(" 1,5 ")));
            QVERIFY(!TdmUtils::strIsFloat(QStringLiteral("1.5")));
            // Thousands dots are not accepted, whereas myTextToFloat drops them. A false from
            // strIsFloat therefore does not mean that myTextToFloat would throw.
            QVERIFY(!TdmUtils::strIsFloat(QStringLiteral("1.234,5")));
        });
    }

    void testesDeConteudo_data() {
        QTest::addColumn<bool>("resultado");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("integer") << TdmUtils::strIsInteger(QStringLiteral("123")) << true;
        QTest::newRow("integer with sign") << TdmUtils::strIsInteger(QStringLiteral("+5")) << true;
        // This and the next row mark the limits of a 32-bit integer: the smallest value passes,
        // and one more than the largest, 2147483647, fails.
        QTest::newRow("smallest integer")
            << TdmUtils::strIsInteger(QStringLiteral("-2147483648")) << true;
        QTest::newRow("integer beyond 32 bits")
            << TdmUtils::strIsInteger(QStringLiteral("2147483648")) << false;
        QTest::newRow("integer with a letter")
            << TdmUtils::strIsInteger(QStringLiteral("12a")) << false;
        QTest::newRow("integer with decimals")
            << TdmUtils::strIsInteger(QStringLiteral("1.0")) << false;
        QTest::newRow("empty integer") << TdmUtils::strIsInteger(QString()) << false;
        // strIsNumber looks at the characters only: leading zeros are fine, but a sign or a blank
        // is not, unlike the sign in strIsInteger.
        QTest::newRow("digits") << TdmUtils::strIsNumber(QStringLiteral("0123")) << true;
        QTest::newRow("digits with a sign") << TdmUtils::strIsNumber(QStringLiteral("-1")) << false;
        QTest::newRow("digits with a blank")
            << TdmUtils::strIsNumber(QStringLiteral("1 2")) << false;
        QTest::newRow("digits of another script")
            << TdmUtils::strIsNumber(QString::fromUtf8("١٢")) << false;
        QTest::newRow("no digits") << TdmUtils::strIsNumber(QString()) << false;
        // Only the exact spelling True counts, which is the one getStringFromBoolean writes;
        // anything else is false and raises no error.
        QTest::newRow("True") << TdmUtils::getBooleanFromString(QStringLiteral("True")) << true;
        QTest::newRow("true in small letters")
            << TdmUtils::getBooleanFromString(QStringLiteral("true")) << false;
        QTest::newRow("1 is not True")
            << TdmUtils::getBooleanFromString(QStringLiteral("1")) << false;
    }
    void testesDeConteudo() {
        QFETCH(bool, resultado);
        QFETCH(bool, esperado);
        QCOMPARE(resultado, esperado);
    }

    void textosDeBooleano() {
        QCOMPARE(TdmUtils::getStringFromBoolean(true), QStringLiteral("True"));
        QCOMPARE(TdmUtils::getStringFromBoolean(false), QStringLiteral("False"));
    }

    void secToTime_data() {
        QTest::addColumn<int>("segundos");
        QTest::addColumn<QString>("texto");
        QTest::newRow("zero") << 0 << "00:00:00";
        // 3661 = 1 · 3600 + 1 · 60 + 1, so each of the three parts is 1 and needs its leading
        // zero.
        QTest::newRow("every part") << 3661 << "01:01:01";
        QTest::newRow("last second of a day") << 86399 << "23:59:59";
        // 360000 / 3600 = 100: the hours neither start again after 24 nor lose a digit.
        QTest::newRow("hours keep all their digits") << 360000 << "100:00:00";
    }
    void secToTime() {
        QFETCH(int, segundos);
        QFETCH(QString, texto);
        QCOMPARE(TdmUtils::secToTime(segundos), texto);
    }

    void proximoNumeroCheque_data() {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("proximo");
        QTest::newRow("width kept") << "000123"
                                    << "000124";
        // The carry runs through the nines and stops at the 1: 0199 becomes 0200, with the letters
        // in front untouched.
        QTest::newRow("carry over nines") << "CH-0199"
                                          << "CH-0200";
        // When the carry finds no digit left to raise, a 1 is inserted before the run, so the text
        // grows by one character.
        QTest::newRow("nine after a letter") << "A9"
                                             << "A10";
        QTest::newRow("only nines") << "99"
                                    << "100";
        QTest::newRow("carry into a zero") << "0009"
                                           << "0010";
        QTest::newRow("letters after the digits stay") << "12A"
                                                       << "13A";
        // The carry stops at the hyphen and does not reach the first 9, which belongs to another
        // run.
        QTest::newRow("only the last run counts") << "9-9"
                                                  << "9-10";
        // Without a digit there is nothing to count up, and the text comes back unchanged, so a
        // caller cannot rely on getting a new number.
        QTest::newRow("no digits") << "ABC"
                                   << "ABC";
        QTest::newRow("empty") << ""
                               << "";
    }
    void proximoNumeroCheque() {
        QFETCH(QString, numero);
        QFETCH(QString, proximo);
        QCOMPARE(TdmUtils::proximoNumeroCheque(numero), proximo);
    }

    void deslocamentoDaNotaFiscal_data() {
        QTest::addColumn<int>("resultado");
        QTest::addColumn<int>("esperado");
        // The second argument is multiplied by 50000000 and added to the number: 1 + 1 · 50000000.
        QTest::newRow("second series") << TdmUtils::cNFfromNumOper(1, 1) << 50000001;
        QTest::newRow("first series") << TdmUtils::cNFfromNumOper(1, 0) << 1;
        // 2097483647 + 50000000 is exactly 2147483647, the largest int.
        QTest::newRow("largest that fits")
            << TdmUtils::cNFfromNumOper(2097483647, 1) << std::numeric_limits<int>::max();
        // 2097483648 + 2 · 50000000 = 2197483648 no longer fits. The sum needs a wider type before
        // the test, as overflow of a signed int is undefined; −1 reports the failure.
        QTest::newRow("beyond an int") << TdmUtils::cNFfromNumOper(2097483648, 2) << -1;
        // The offset is taken off only from numbers greater than itself, so 50000000 stays as it
        // is while 50000001 becomes 1.
        QTest::newRow("back: the offset itself stays")
            << TdmUtils::cNFtoNumOper(50000000) << 50000000;
        QTest::newRow("back: above the offset") << TdmUtils::cNFtoNumOper(50000001) << 1;
    }
    void deslocamentoDaNotaFiscal() {
        QFETCH(int, resultado);
        QFETCH(int, esperado);
        QCOMPARE(resultado, esperado);
    }
};

QTEST_GUILESS_MAIN(TstUtilsFormatacao)
#include "tst_utils_formatacao.moc"
