/*
 * Checks TdmUtils::validaIE, which takes a registration number and a state code and answers
 * whether the number is valid for that state. The first table goes through the states one by one,
 * mostly pairing a valid number with near misses; the second holds inputs that are settled by
 * something other than a state's arithmetic, such as the word ISENTO, odd state codes and wrong
 * lengths. Qt Test fills each table through the function ending in _data and then runs the test of
 * the same name once for every row. Columns are fetched by name and type, so a change to addColumn
 * needs the same change in QFETCH. The rows share no state and do not depend on their order.
 */
#include "util/uUtils.h"

#include <QtTest>

// The valid numbers are public examples of each state's registration number or were worked out
// by hand from the state's rule; each comment gives the digits before the check digit, the
// weights laid on them (the non-zero weights of the rule's row, from left to right), the sum and
// the check digit. "r → d" is a computed 10 or 11 replaced by the state's digit for it. The
// invalid rows change one check digit of a valid number, or break its mask.
class TstInscricaoEstadual : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validaIE_data() {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("uf");
        QTest::addColumn<bool>("valido");
        // Puts one row into the table, with the values in the order of the columns above. The
        // texts are read as Latin-1, so they must stay plain ASCII: an accented letter from a
        // UTF-8 source would arrive as two characters.
        const auto linha = [](const char* nome, const char* numero, const char* uf, bool valido) {
            QTest::newRow(nome) << QString::fromLatin1(numero) << QString::fromLatin1(uf) << valido;
        };

        // 01004141·(9,8,7,6,5,4,3,2) = 46, 11 − 46 mod 11 = 9
        linha("AC 9 digits", "01.004.141-9", "AC", true);
        // The sum 46 leaves 2 and calls for 9, so the 8 has to be refused although mask, length
        // and prefix are those of the row before.
        linha("AC 9 digits, wrong digit", "01.004.141-8", "AC", false);
        // X: 01004823001·(4,3,2,9,8,7,6,5,4,3,2) = 120, 11 − 120 mod 11 = 1
        // Y: 010048230011·(5,4,3,2,9,8,7,6,5,4,3,2) = 141, 11 − 141 mod 11 = 2
        linha("AC 13 digits", "01.004.823/001-12", "AC", true);
        // Here X is 0 instead of 1 and Y is left alone. The typed 0 would also move the second sum
        // from 141 to 139, which calls for 4 and not 2, so the number fails on either digit.
        linha("AC 13 digits, wrong first digit", "01.004.823/001-02", "AC", false);
        // The first digit is right in this row, so only the comparison of the second one can
        // refuse it.
        linha("AC 13 digits, wrong second digit", "01.004.823/001-13", "AC", false);
        // These are the digits of the first AC number without its check digit. AC numbers are not
        // filled with zeros on the left, unlike the short numbers of BA, CE and MT further down.
        linha("AC 8 digits find no rule", "01004141", "AC", false);

        // 24000004·(9,8,7,6,5,4,3,2) = 58, 58·10 mod 11 = 8
        linha("AL", "240000048", "AL", true);
        // Ten times the sum modulo 11 gives the same digit as 11 minus the remainder: 58 leaves 3,
        // and both ways lead to 8. They differ only for a remainder of 0, which gives 0 here at
        // once and not 11.
        linha("AL, wrong digit", "240000049", "AL", false);
        linha("AL, prefix other than 24", "250000048", "AL", false);

        // Below 030170010 5 is added: 03012345·(9,8,7,6,5,4,3,2) + 5 = 79, 11 − 79 mod 11 = 9
        linha("AP below the range", "030123459", "AP", true);
        linha("AP below the range, wrong digit", "030123458", "AP", false);
        // Inside the range 9 is added and 11 gives 1:
        // 03017007·(9,8,7,6,5,4,3,2) + 9 = 88, 11 − 88 mod 11 = 11 → 1
        linha("AP inside the range", "030170071", "AP", true);
        linha("AP inside the range, 11 taken as 0", "030170070", "AP", false);
        // From 030190230 nothing is added: 03019023·(9,8,7,6,5,4,3,2) = 87, 11 − 87 mod 11 = 1
        linha("AP above the range", "030190231", "AP", true);
        // The 7 is what the constant of the lowest range would give: 87 + 5 = 92 leaves 4, and 11
        // − 4 = 7. The row fails if the 5 is ever added beyond its range.
        linha("AP above the range, 5 added", "030190237", "AP", false);

        // 99999999·(9,8,7,6,5,4,3,2) = 396, 11 − 396 mod 11 = 11 → 0
        linha("AM", "999999990", "AM", true);
        // The refused 1 is the digit that AP inside its range puts for an 11. AM puts 0, so the
        // replacement has to be kept per state.
        linha("AM, wrong digit", "999999991", "AM", false);

        // Modulus 10 (second digit 0): X: 1000003·(8,7,6,5,4,3,2) = 14, 10 − 4 = 6;
        // Y: 1000003·(9,8,7,6,5,4,3) + 6·2 = 30, 10 − 0 = 10 → 0
        linha("BA modulus 10", "1000003-06", "BA", true);
        // BA prints its check digits in the reverse order of their calculation: X = 6 stands last
        // and Y = 0 before it. This row therefore changes X, the digit that is worked out first.
        linha("BA modulus 10, wrong last digit", "1000003-07", "BA", false);
        // Now X = 6 is right and only Y is wrong, so the number gets past the first comparison and
        // must be stopped by the second.
        linha("BA modulus 10, wrong digit before it", "1000003-16", "BA", false);
        // Modulus 11 (second digit 6): X: 0612345·(8,7,6,5,4,3,2) = 92, 11 − 4 = 7;
        // Y: 0612345·(9,8,7,6,5,4,3) + 7·2 = 127, 11 − 6 = 5
        linha("BA modulus 11", "0612345-57", "BA", true);
        // X = 7 is kept at the end and Y goes from 5 to 6, which tests the second comparison under
        // modulus 11 as well.
        linha("BA modulus 11, wrong digit", "0612345-67", "BA", false);
        // Public example, filled to 012345663 before the modulus is chosen (second digit 1,
        // modulus 10): X: 0123456·(8,7,6,5,4,3,2) = 77, 10 − 7 = 3;
        // Y: 0123456·(9,8,7,6,5,4,3) + 3·2 = 104, 10 − 4 = 6
        linha("BA 8 digits filled with a zero", "123456-63", "BA", true);

        // 06000001·(9,8,7,6,5,4,3,2) = 50, 11 − 50 mod 11 = 5
        linha("CE", "06000001-5", "CE", true);
        linha("CE, wrong digit", "06000001-4", "CE", false);
        // Filled to 023456787: 02345678·(9,8,7,6,5,4,3,2) = 147, 11 − 147 mod 11 = 7
        linha("CE 8 digits filled with a zero", "2345678-7", "CE", true);
        linha("CE, first digit not 0", "16000001-5", "CE", false);

        // X: 07300001001·(4,3,2,9,8,7,6,5,4,3,2) = 34, 11 − 34 mod 11 = 10 → 0
        // Y: 073000010010·(5,4,3,2,9,8,7,6,5,4,3,2) = 46, 11 − 46 mod 11 = 9
        linha("DF", "07300001001-09", "DF", true);
        // The sum 34 leaves 1, so the digit comes out as 10 and is written 0. The 1 that GO puts
        // for a 10 inside its range must not be accepted here.
        linha("DF, wrong first digit", "07300001001-19", "DF", false);

        // 12345678·(9,8,7,6,5,4,3,2) = 156, 11 − 156 mod 11 = 9
        linha("ES", "12345678-9", "ES", true);
        linha("ES, wrong digit", "12345678-0", "ES", false);

        // 10987654·(9,8,7,6,5,4,3,2) = 202, 11 − 202 mod 11 = 7
        linha("GO", "10.987.654-7", "GO", true);
        linha("GO, wrong digit", "10.987.654-8", "GO", false);
        // Inside 101031050 to 101199979 a 10 gives 1:
        // 10103105·(9,8,7,6,5,4,3,2) = 45, 11 − 45 mod 11 = 10 → 1
        linha("GO inside the range", "10103105-1", "GO", true);
        // Together with the rows for 10000007 this pins the range from both sides: the same
        // computed 10 is 1 inside it and 0 outside, and the other digit is refused each time.
        linha("GO inside the range, 10 taken as 0", "10103105-0", "GO", false);
        // Outside it a 10 gives 0: 10000007·(9,8,7,6,5,4,3,2) = 23, 11 − 23 mod 11 = 10 → 0
        linha("GO outside the range", "10000007-0", "GO", true);
        linha("GO outside the range, 10 taken as 1", "10000007-1", "GO", false);
        linha("GO, second digit not 0, 1 or 5", "12000007-0", "GO", false);
        linha("GO 8 digits find no rule", "0000007-0", "GO", false);

        // 12000038·(9,8,7,6,5,4,3,2) = 50, 11 − 50 mod 11 = 5
        linha("MA", "120000385", "MA", true);
        linha("MA, wrong digit", "120000386", "MA", false);

        // 0013000001·(3,2,9,8,7,6,5,4,3,2) = 35, 11 − 35 mod 11 = 9
        linha("MT", "0013000001-9", "MT", true);
        linha("MT, wrong digit", "0013000001-8", "MT", false);
        // Two zeros in front turn 130000019 into 00130000019, the valid number two rows above, so
        // the weights fall on the same digits again.
        linha("MT 9 digits filled to 11", "130000019", "MT", true);

        // 28000000·(9,8,7,6,5,4,3,2) = 82, 11 − 82 mod 11 = 6
        linha("MS", "280000006", "MS", true);
        linha("MS, wrong digit", "280000007", "MS", false);

        // X, modulus 10 with the tens of the products added: 06230790400·(1,2,1,1,2,1,2,1,2,1,2)
        // gives the products 0,12,2,3,0,7,18,0,8,0,0 = 50, plus the tens 1 + 1 = 52,
        // 10 − 52 mod 10 = 8. Y: 062307904008·(3,2,11,10,9,8,7,6,5,4,3,2) = 219,
        // 11 − 219 mod 11 = 1
        linha("MG", "062.307.904/0081", "MG", true);
        linha("MG, wrong first digit", "062.307.904/0091", "MG", false);
        // The 8 is right, so the modulus 10 step passes and only the modulus 11 step over all
        // twelve digits can refuse the number.
        linha("MG, wrong second digit", "062.307.904/0082", "MG", false);

        // 15999999·(9,8,7,6,5,4,3,2) = 292, 11 − 292 mod 11 = 5
        linha("PA", "15-999999-5", "PA", true);
        linha("PA, wrong digit", "15-999999-6", "PA", false);

        // 16000001·(9,8,7,6,5,4,3,2) = 59, 11 − 59 mod 11 = 7
        linha("PB", "16000001-7", "PB", true);
        linha("PB, wrong digit", "16000001-8", "PB", false);
        // The check digit is right by PB's own weights: 06000001 sums to 50, which leaves 6 and
        // gives 5. Only the test of the prefix can refuse this row.
        linha("PB, prefix other than 16", "06000001-5", "PB", false);

        // X: 12345678·(3,2,7,6,5,4,3,2) = 138, 11 − 138 mod 11 = 5
        // Y: 123456785·(4,3,2,7,6,5,4,3,2) = 166, 11 − 166 mod 11 = 10 → 0
        linha("PR", "123.45678-50", "PR", true);
        // The sum 166 leaves 1, so the digit is a 10 written as 0, and a 1 in its place must fail.
        linha("PR, wrong second digit", "123.45678-51", "PR", false);

        // 1810010000004·(5,4,3,2,1,9,8,7,6,5,4,3,2) = 57, 11 − 57 mod 11 = 9
        linha("PE 14 digits", "18.1.001.0000004-9", "PE", true);
        linha("PE 14 digits, wrong digit", "18.1.001.0000004-8", "PE", false);
        // 1810010000003·(5,4,3,2,1,9,8,7,6,5,4,3,2) = 55, 11 − 55 mod 11 = 11 → 1
        linha("PE 14 digits, 11 gives 1", "18.1.001.0000003-1", "PE", true);
        // PE treats its two forms apart: the long one turns an 11 into 1, as tested here, while
        // the short one below turns a 10 into 0.
        linha("PE 14 digits, 11 taken as 0", "18.1.001.0000003-0", "PE", false);
        // X: 0321418·(8,7,6,5,4,3,2) = 73, 11 − 73 mod 11 = 4
        // Y: 03214184·(9,8,7,6,5,4,3,2) = 100, 11 − 100 mod 11 = 10 → 0
        linha("PE 9 digits", "0321418-40", "PE", true);
        linha("PE 9 digits, wrong first digit", "0321418-50", "PE", false);
        // This is the valid nine-digit number without its leading zero. Since PE has two lengths
        // of its own, a shorter number is refused and not filled up.
        linha("PE 8 digits find no rule", "321418-40", "PE", false);

        // 19000001·(9,8,7,6,5,4,3,2) = 83, 11 − 83 mod 11 = 5
        linha("PI", "19000001-5", "PI", true);
        linha("PI, wrong digit", "19000001-6", "PI", false);

        // 9999999·(2,7,6,5,4,3,2) = 261, 11 − 261 mod 11 = 3
        linha("RJ", "99.999.99-3", "RJ", true);
        linha("RJ, wrong digit", "99.999.99-4", "RJ", false);
        linha("RJ, first digit not 1, 7, 8 or 9", "29.999.99-3", "RJ", false);

        // 20040040·(9,8,7,6,5,4,3,2) = 54, 54·10 mod 11 = 1
        linha("RN 9 digits", "20.040.040-1", "RN", true);
        linha("RN 9 digits, wrong digit", "20.040.040-2", "RN", false);
        // 200040040·(10,9,8,7,6,5,4,3,2) = 56, 56·10 mod 11 = 10 → 0
        linha("RN 10 digits", "20.0.040.040-0", "RN", true);
        linha("RN 10 digits, wrong digit", "20.0.040.040-1", "RN", false);
        // RN knows nine and ten digits, and eight are not filled up to either of them.
        linha("RN 8 digits find no rule", "0040040-1", "RN", false);

        // 224365879·(2,9,8,7,6,5,4,3,2) = 207, 11 − 207 mod 11 = 2
        linha("RS", "224/3658792", "RS", true);
        linha("RS, wrong digit", "224/3658793", "RS", false);
        linha("RS, first digit above 4", "524/3658792", "RS", false);

        // Only the five digits before the check digit weigh:
        // 62521·(6,5,4,3,2) = 74, 11 − 74 mod 11 = 3
        linha("RO 9 digits", "101.62521-3", "RO", true);
        linha("RO 9 digits, wrong digit", "101.62521-4", "RO", false);
        // 10008·(6,5,4,3,2) = 22, 11 − 22 mod 11 = 11 → 1
        linha("RO 9 digits, 11 gives 1", "101.10008-1", "RO", true);
        linha("RO 9 digits, 11 taken as 0", "101.10008-0", "RO", false);
        // The first three digits carry no weight, so 62521 still sums to 74 and the 3 is right.
        // Only the rule that the first digit may not be 0 refuses the number.
        linha("RO 9 digits beginning with 0", "001.62521-3", "RO", false);
        // 0000000062521·(6,5,4,3,2,9,8,7,6,5,4,3,2) = 74, 11 − 74 mod 11 = 3
        linha("RO 14 digits", "0000000062521-3", "RO", true);
        // The last five weights are those of the short form and the digits before them are zeros,
        // so the sum is again 74 and the digit again 3.
        linha("RO 14 digits, wrong digit", "0000000062521-2", "RO", false);

        // 24006628·(1,2,3,4,5,6,7,8) = 154, 154 mod 9 = 1
        linha("RR", "24006628-1", "RR", true);
        // RR takes the remainder itself as the check digit. Modulo 9 it lies between 0 and 8, so
        // no replacement for 10 or 11 is needed.
        linha("RR, wrong digit", "24006628-2", "RR", false);

        // 25104085·(9,8,7,6,5,4,3,2) = 119, 11 − 119 mod 11 = 2
        linha("SC", "251.040.852", "SC", true);
        linha("SC, wrong digit", "251.040.853", "SC", false);

        // 27123456·(9,8,7,6,5,4,3,2) = 151, 11 − 151 mod 11 = 3
        linha("SE", "27123456-3", "SE", true);
        linha("SE, wrong digit", "27123456-4", "SE", false);

        // X: 11004249·(1,3,4,5,6,7,8,10) = 164, 164 mod 11 = 10 → 0
        // Y: 11004249011·(3,2,10,9,8,7,6,5,4,3,2) = 125, 125 mod 11 = 4
        linha("SP", "110.042.490.114", "SP", true);
        // The same digits as in the row before, which shows that the dots play no part in the
        // result.
        linha("SP without punctuation", "110042490114", "SP", true);
        // The first check digit of SP is the ninth digit and not one of the last two, so the
        // change is in 490 and not in 114.
        linha("SP, wrong first digit", "110.042.491.114", "SP", false);
        linha("SP, wrong second digit", "110.042.490.115", "SP", false);
        // Rural producer: 01100424·(1,3,4,5,6,7,8,10) = 91, 91 mod 11 = 3
        linha("SP rural producer", "P-01100424.3/002", "SP", true);
        // In this form only the digit after the dot is checked. As an ordinary SP number the valid
        // row above would fail: 01100424300 sums to 84, which leaves 7, while its last digit is 2.
        linha("SP rural producer, wrong digit", "P-01100424.4/002", "SP", false);
        linha("SP rural producer form for another state", "P-01100424.3/002", "MG", false);

        // The six digits after the type weigh with the first two:
        // 29·(9,8) + 022783·(7,6,5,4,3,2) = 170, 11 − 170 mod 11 = 6
        linha("TO 11 digits", "29.01.022783-6", "TO", true);
        linha("TO 11 digits, wrong digit", "29.01.022783-7", "TO", false);
        // The type does not weigh, so the sum stays 170 and the 6 stays right. Only the list of
        // allowed types can refuse the 04.
        linha("TO 11 digits, type other than 01, 02, 03, 99", "29.04.022783-6", "TO", false);
        // 12345678·(9,8,7,6,5,4,3,2) = 156, 11 − 156 mod 11 = 9
        linha("TO 9 digits", "12345678-9", "TO", true);
        linha("TO 9 digits, wrong digit", "12345678-8", "TO", false);
    }
    // Runs once per row. Qt Test reports a failure under the row's name, so the names should stay
    // distinct.
    void validaIE() {
        QFETCH(QString, numero);
        QFETCH(QString, uf);
        QFETCH(bool, valido);
        QCOMPARE(TdmUtils::validaIE(numero, uf), valido);
    }

    void validaIEForaDasRegras_data() {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("uf");
        QTest::addColumn<bool>("valido");
        // The word ISENTO is accepted whatever the state code is, even an empty or unknown one, so
        // it has to be recognised before the code is looked up.
        QTest::newRow("ISENTO for any state") << "ISENTO"
                                              << "SP" << true;
        QTest::newRow("isento in small letters with blanks") << "  isento "
                                                             << "MG" << true;
        QTest::newRow("ISENTO without a state") << "Isento"
                                                << "" << true;
        QTest::newRow("ISENTO for an unknown code") << "ISENTO"
                                                    << "xx" << true;
        // 110042490114 is valid for SP in the first table, so in the rows that expect false with
        // it the state code alone is the reason. Unlike ISENTO, the code must be in capitals.
        QTest::newRow("state code in small letters") << "110042490114"
                                                     << "sp" << false;
        QTest::newRow("empty state code") << "110042490114"
                                          << "" << false;
        QTest::newRow("abroad has no rule") << "110042490114"
                                            << "EX" << false;
        // The code has to match as a whole; a text that merely contains SP is not enough.
        QTest::newRow("two codes at once") << "110042490114"
                                           << "SP,MG" << false;
        // Filled up to nine zeros this would pass, since a sum of 0 gives 11 and AM writes that as
        // 0. The lone digit must be refused before any such filling.
        QTest::newRow("a single digit") << "0"
                                        << "AM" << false;
        QTest::newRow("no digits") << "-.-"
                                   << "AM" << false;
        QTest::newRow("empty number") << ""
                                      << "AM" << false;
        // This is the valid AM number 999999990 with a zero in front. Surplus digits must not be
        // cut off to make it fit.
        QTest::newRow("longer than the state's length") << "0999999990"
                                                        << "AM" << false;
        QTest::newRow("letters in front ignored") << "X110042490114"
                                                  << "SP" << true;
        // The P selects the producer form only as the very first character. Behind a blank it is
        // expected to count for nothing, and the twelve digits then fail the ordinary SP rule.
        QTest::newRow("P not in front") << " P-01100424.3/002"
                                        << "SP" << false;
    }
    void validaIEForaDasRegras() {
        QFETCH(QString, numero);
        QFETCH(QString, uf);
        QFETCH(bool, valido);
        QCOMPARE(TdmUtils::validaIE(numero, uf), valido);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The .moc file is included
// below the class because a Q_OBJECT class defined in a .cpp file needs its generated code in the
// same unit.
QTEST_GUILESS_MAIN(TstInscricaoEstadual)
#include "tst_inscricao_estadual.moc"
