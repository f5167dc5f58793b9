/*
 * Pins down the TdmUtils checks for CPF, CNPJ and vehicle plates, and the lookups that turn a
 * state abbreviation into its numeric code and display name. Each test slot reads its rows from
 * the slot of the same name ending in _data. The number and plate tests compare a single bool,
 * while the state tests query three functions with one key, so that validity, code and name are
 * held in agreement.
 */
#include "util/uUtils.h"

#include <QtTest>

// Check digits of the valid numbers below, worked out by hand:
//   CPF 529.982.247-25: 5·10+2·9+9·8+9·7+8·6+2·5+2·4+4·3+7·2 = 295, 11 − 295 mod 11 (9) = 2;
//       5·11+2·10+9·9+9·8+8·7+2·6+2·5+4·4+7·3+2·2 = 347, 11 − 347 mod 11 (6) = 5.
//   CPF 111.444.777-35: sums 162 (d1 = 11 − 8 = 3) and 204 (d2 = 11 − 6 = 5).
//   CPF 100.000.001-08: sums 12 (11 − 1 = 10 → 0) and 1·11+1·3+0·2 = 14 (11 − 3 = 8).
//   CPF 100.000.002-80: sums 14 (11 − 3 = 8) and 1·11+2·3+8·2 = 33 (11 − 0 = 11 → 0).
//   CNPJ 11.222.333/0001-81: 1·5+1·4+2·3+2·2+2·9+3·8+3·7+3·6+1·2 = 102, 11 − 3 = 8;
//       1·6+1·5+2·4+2·3+2·2+3·9+3·8+3·7+1·3+8·2 = 120, 11 − 10 = 1.
//   CNPJ 11.444.777/0001-61: sums 214 (11 − 5 = 6) and 230 (11 − 10 = 1).
//   CNPJ 00.000.000/0001-91: sums 2 (11 − 2 = 9) and 1·3+9·2 = 21 (11 − 10 = 1).
//   CNPJ 00.000.000/0000-00: sums 0 and 0, 11 − 0 = 11 → 0 both.
class TstValidadores : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validaCPF_data() {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<bool>("valido");
        QTest::newRow("punctuated") << "529.982.247-25" << true;
        QTest::newRow("digits only") << "11144477735" << true;
        QTest::newRow("first check digit from a remainder of 1") << "100.000.001-08" << true;
        QTest::newRow("second check digit from a remainder of 0") << "100.000.002-80" << true;
        // Only the first check digit differs from the valid 25, and in the next row only the
        // second, so a validator that skipped either comparison would fail one of these rows.
        QTest::newRow("wrong first check digit") << "529.982.247-15" << false;
        QTest::newRow("wrong second check digit") << "529.982.247-24" << false;
        // The arithmetic alone would accept this number: the sums are 54 and 65, both leave 10
        // modulo 11, and 11 − 10 = 1 twice. The false result therefore needs a separate rule
        // against equal digits. Eleven zeros need it too, since sums of 0 give check digits 0 and
        // 0.
        QTest::newRow("eleven equal digits whose check digits fit") << "111.111.111-11" << false;
        QTest::newRow("eleven zeros") << "000.000.000-00" << false;
        // The first eleven digits form the valid 529.982.247-25 and the trailing 99 has no effect,
        // so a true result does not prove that the text holds exactly eleven digits.
        QTest::newRow("digits after the eleventh ignored") << "529.982.247-2599" << true;
        QTest::newRow("ten digits") << "529.982.247-2" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("letters between the digits ignored") << "529a982b247c25" << true;
    }
    void validaCPF() {
        QFETCH(QString, numero);
        QFETCH(bool, valido);
        QCOMPARE(TdmUtils::validaCPF(numero), valido);
    }

    void validaCNPJ_data() {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<bool>("valido");
        QTest::newRow("punctuated") << "11.222.333/0001-81" << true;
        QTest::newRow("digits only") << "11444777000161" << true;
        QTest::newRow("leading zeros") << "00.000.000/0001-91" << true;
        // Unlike the CPF check, this one has no refusal of equal digits, so adding such a rule to
        // validaCNPJ would break this row.
        QTest::newRow("fourteen zeros are not refused") << "00.000.000/0000-00" << true;
        QTest::newRow("wrong first check digit") << "11.222.333/0001-91" << false;
        QTest::newRow("wrong second check digit") << "11.222.333/0001-82" << false;
        QTest::newRow("digits after the fourteenth ignored") << "11.222.333/0001-819" << true;
        QTest::newRow("thirteen digits") << "11.222.333/0001-8" << false;
        QTest::newRow("empty") << "" << false;
    }
    void validaCNPJ() {
        QFETCH(QString, numero);
        QFETCH(bool, valido);
        QCOMPARE(TdmUtils::validaCNPJ(numero), valido);
    }

    void validaPlacaVeiculo_data() {
        QTest::addColumn<QString>("placa");
        QTest::addColumn<bool>("valida");
        QTest::newRow("with dash") << "ABC-1234" << true;
        QTest::newRow("without dash") << "ABC1234" << true;
        // Dashes don't count towards the positions, whatever their place: this text reads as
        // ABC1234, three letters and then four digits.
        QTest::newRow("dashes anywhere") << "A-B-C-1-2-3-4" << true;
        // Seven characters decide the result, so ABC12345 is judged as ABC1234. A caller that
        // stores the plate must limit its length itself.
        QTest::newRow("eighth character not looked at") << "ABC12345" << true;
        QTest::newRow("small letters") << "abc1234" << false;
        QTest::newRow("two letters") << "AB1234" << false;
        QTest::newRow("only dashes") << "-------" << false;
        QTest::newRow("empty") << "" << false;
        // The fifth character must be a digit here; the D in that place makes the plate invalid.
        QTest::newRow("letter among the digits") << "ABC1D23" << false;
        QTest::newRow("accented capital") << QString::fromUtf8("ÁBC1234") << false;
    }
    void validaPlacaVeiculo() {
        QFETCH(QString, placa);
        QFETCH(bool, valida);
        QCOMPARE(TdmUtils::validaPlacaVeiculo(placa), valida);
    }

    void estados_data() {
        QTest::addColumn<QString>("sigla");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("nome");
        // The abbreviation also serves as the row label. The names hold accented letters and are
        // decoded as UTF-8, whereas Latin-1 is enough for the first two columns because they are
        // plain ASCII.
        const auto linha = [](const char* sigla, const char* codigo, const char* nome) {
            QTest::newRow(sigla) << QString::fromLatin1(sigla) << QString::fromLatin1(codigo)
                                 << QString::fromUtf8(nome);
        };
        linha("AC", "12", "Acre (AC)");
        linha("AL", "27", "Alagoas (AL)");
        linha("AP", "16", "Amapá (AP)");
        linha("AM", "13", "Amazonas (AM)");
        linha("BA", "29", "Bahia (BA)");
        linha("CE", "23", "Ceará (CE)");
        linha("DF", "53", "Distrito Federal (DF)");
        linha("ES", "32", "Espírito Santo (ES)");
        linha("GO", "52", "Goiás (GO)");
        linha("MA", "21", "Maranhão (MA)");
        linha("MT", "51", "Mato Grosso (MT)");
        linha("MS", "50", "Mato Grosso do Sul (MS)");
        linha("MG", "31", "Minas Gerais (MG)");
        linha("PA", "15", "Pará (PA)");
        linha("PB", "25", "Paraíba (PB)");
        linha("PR", "41", "Paraná (PR)");
        linha("PE", "26", "Pernambuco (PE)");
        linha("PI", "22", "Piauí (PI)");
        linha("RJ", "33", "Rio de Janeiro (RJ)");
        linha("RN", "24", "Rio Grande do Norte (RN)");
        linha("RS", "43", "Rio Grande do Sul (RS)");
        linha("RO", "11", "Rondônia (RO)");
        linha("RR", "14", "Roraima (RR)");
        linha("SC", "42", "Santa Catarina (SC)");
        linha("SP", "35", "São Paulo (SP)");
        linha("SE", "28", "Sergipe (SE)");
        linha("TO", "17", "Tocantins (TO)");
        // EX counts as valid although it has neither code nor name. An empty result from codigoUF
        // thus doesn't prove that the key is unknown; only estadoUFValido tells the two cases
        // apart.
        linha("EX", "", "");
    }
    void estados() {
        QFETCH(QString, sigla);
        QFETCH(QString, codigo);
        QFETCH(QString, nome);
        // A failed QVERIFY leaves the function at once, so code and name are compared only for a
        // key that was accepted.
        QVERIFY(TdmUtils::estadoUFValido(sigla));
        QCOMPARE(TdmUtils::codigoUF(sigla), codigo);
        QCOMPARE(TdmUtils::siglaUFtoNomeEstado(sigla), nome);
    }

    // Keys have to match exactly: neither case nor surrounding blanks are normalised, so "sp" and
    // "SP " are as unknown as "XX". Callers must trim and capitalise user input beforehand.
    void codigoForaDaTabela_data() {
        QTest::addColumn<QString>("sigla");
        QTest::newRow("small letters") << "sp";
        QTest::newRow("mixed case") << "Sp";
        QTest::newRow("empty") << "";
        QTest::newRow("unknown") << "XX";
        QTest::newRow("blank after the code") << "SP ";
    }
    void codigoForaDaTabela() {
        QFETCH(QString, sigla);
        QVERIFY(!TdmUtils::estadoUFValido(sigla));
        // QString equality treats null and empty strings alike, so this accepts either as the
        // answer for an unknown key.
        QCOMPARE(TdmUtils::codigoUF(sigla), QString());
        QCOMPARE(TdmUtils::siglaUFtoNomeEstado(sigla), QString());
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstValidadores)
#include "tst_validadores.moc"
