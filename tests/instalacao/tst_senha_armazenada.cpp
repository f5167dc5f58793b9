#include "instalacao/SenhaArmazenada.h"

#include <QtTest>

class TstSenhaArmazenada : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void codificarRoundTrip_data() {
        QTest::addColumn<QString>("senha");
        QTest::newRow("empty") << "";
        QTest::newRow("one character") << "x";
        QTest::newRow("accents and symbols") << QString::fromUtf8("Sénha|1;=");
    }
    void codificarRoundTrip() {
        QFETCH(QString, senha);
        const QString armazenada = senha::codificar(senha);
        QCOMPARE(armazenada.size(), senha.size() * 4);
        QCOMPARE(senha::decodificar(armazenada), senha);
        for (qsizetype i = 0; i < armazenada.size(); ++i) {
            if (i % 4 == 0) {
                QCOMPARE(armazenada.at(i), senha.at(i / 4));
            } else {
                QVERIFY(senha::kAlfabetoEnchimento.contains(armazenada.at(i)));
            }
        }
    }

    void fillersAreDrawnAtRandom() {
        const QString senha = QStringLiteral("abcdefgh");
        QVERIFY(senha::codificar(senha) != senha::codificar(senha));
    }

    void fillerAlphabetIs26MixedCaseLetters() {
        const QString& alfabeto = senha::kAlfabetoEnchimento;
        QCOMPARE(alfabeto.size(), 26);
        bool maiuscula = false, minuscula = false;
        for (const QChar c : alfabeto) {
            QVERIFY(c.unicode() < 128 && c.isLetter());
            maiuscula |= c.isUpper();
            minuscula |= c.isLower();
        }
        QVERIFY(maiuscula && minuscula);
    }

    void decodificar_data() {
        QTest::addColumn<QString>("armazenada");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("five characters give the first and fifth") << "abcde"
                                                                  << "ae";
        QTest::newRow("plain value written by hand gives its first letter") << "abc"
                                                                            << "a";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("stored form") << "sQwEeRtYnUiO"
                                     << "sen";
    }
    void decodificar() {
        QFETCH(QString, armazenada);
        QFETCH(QString, esperado);
        QCOMPARE(senha::decodificar(armazenada), esperado);
    }
};

QTEST_GUILESS_MAIN(TstSenhaArmazenada)
#include "tst_senha_armazenada.moc"
