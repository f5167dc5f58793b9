/*
 * Runs one e-mail check, TdmUtils::validaEMail, over a table of addresses and compares its bool
 * with the expected one. Qt Test pairs validaEMail_data with validaEMail by name and calls the
 * latter once per row, so a failing row is reported under its label and the others still run.
 */
#include "util/uUtils.h"

#include <QtTest>

class TstValidaEmail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validaEMail_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valido");
        // A true result does not mean an address is present: a caller that requires one has to
        // test for emptiness itself.
        QTest::newRow("empty passes") << QString() << true;
        QTest::newRow("ordinary address") << "vendas@loja.com.br" << true;
        QTest::newRow("dot, hyphen and underscore away from the at sign")
            << "joao.silva-ti_2@empresa-x.com" << true;
        QTest::newRow("no dot") << "vendas@loja" << false;
        QTest::newRow("no at sign") << "vendas.loja.com" << false;
        QTest::newRow("begins with the at sign") << "@loja.com" << false;
        QTest::newRow("ends with the at sign") << "vendas.loja@" << false;
        QTest::newRow("begins with a dot") << ".vendas@loja.com" << false;
        QTest::newRow("begins with an underscore") << "_vendas@loja.com" << false;
        QTest::newRow("begins with a hyphen") << "-vendas@loja.com" << false;
        QTest::newRow("first dot right before the at sign") << "vendas.@loja.com" << false;
        QTest::newRow("first dot right after the at sign") << "vendas@.loja.com" << false;
        QTest::newRow("two dots in a row") << "vendas@loja..com" << false;
        QTest::newRow("blank") << "ven das@loja.com" << false;
        QTest::newRow("two at signs") << "vendas@loja@x.com" << false;
        QTest::newRow("ends with a dot") << "vendas@loja.com." << false;
        QTest::newRow("comma") << "vendas@loja,com.br" << false;
        QTest::newRow("c with cedilla") << QString::fromUtf8("função@loja.com") << false;
        QTest::newRow("degree sign") << QString::fromUtf8("n°1@loja.com") << false;
        QTest::newRow("grave accent") << "ven`das@loja.com" << false;
        QTest::newRow("hyphen right before the at sign") << "vendas-@loja.com" << false;
        QTest::newRow("underscore right after the at sign") << "vendas@_loja.com" << false;
        // The first hyphen is at index 1 and the at sign at index 4, so they don't touch; the
        // hyphen at index 3 does, yet the address passes. In "vendas-@loja.com" the first hyphen
        // is itself the neighbour, hence false.
        QTest::newRow("a later hyphen next to the at sign is not looked at")
            << "a-b-@loja.com" << true;
    }
    void validaEMail() {
        // QFETCH finds a column by its name and type, so both must match the addColumn calls.
        QFETCH(QString, email);
        QFETCH(bool, valido);
        QCOMPARE(TdmUtils::validaEMail(email), valido);
    }
};

QTEST_GUILESS_MAIN(TstValidaEmail)
#include "tst_valida_email.moc"
