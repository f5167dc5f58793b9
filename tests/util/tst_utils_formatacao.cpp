#include "util/uUtils.h"

#include <QRegularExpression>
#include <QtTest>

class TstUtilsFormatacao : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dateToString_data() {
        QTest::addColumn<QDate>("data");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("one-digit day and month") << QDate(2026, 3, 5) << "05/03/2026";
        QTest::newRow("two-digit day and month") << QDate(2026, 12, 14) << "14/12/2026";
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
        QTest::newRow("other scripts' digits dropped") << QString::fromUtf8("1٢3") << "13";
    }
    void soNumericos() {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(TdmUtils::soNumericos(texto), esperado);
    }

    void versionHasFourNumbers() {
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(TdmUtils::getAppVersionStr())
                    .hasMatch());
    }
};

QTEST_GUILESS_MAIN(TstUtilsFormatacao)
#include "tst_utils_formatacao.moc"
