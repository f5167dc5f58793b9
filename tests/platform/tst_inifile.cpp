#include "platform/Error.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using platform::ini::readValue;
using platform::ini::writeValue;

class TstIniFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString arquivo(const QByteArray* conteudo) {
        static int n = 0;
        const QString caminho = m_dir.filePath(QStringLiteral("f%1.ini").arg(++n));
        if (conteudo != nullptr) {
            QFile f(caminho);
            f.open(QIODevice::WriteOnly);
            f.write(*conteudo);
        }
        return caminho;
    }
    static QByteArray ler(const QString& caminho) {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }

private Q_SLOTS:
    void read_data() {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<bool>("existe");
        QTest::addColumn<QString>("secao");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("esperado");

        const QByteArray geral = "[Geral]\r\nBkpM=08:30:00\r\n";
        QTest::newRow("names ignore case") << geral << true << "GERAL"
                                           << "bkpm"
                                           << "08:30:00";
        QTest::newRow("absent file") << QByteArray() << false << "GERAL"
                                     << "BKPM"
                                     << "";
        QTest::newRow("absent section") << geral << true << "EMAIL"
                                        << "BKPM"
                                        << "";
        QTest::newRow("absent key") << geral << true << "GERAL"
                                    << "BKPT"
                                    << "";
        QTest::newRow("key of another section") << QByteArray("[A]\nK=1\n[B]\nX=2\n") << true << "B"
                                                << "K"
                                                << "";
        QTest::newRow("value to the line's end") << QByteArray("[A]\nK = a=b ; c \n") << true << "A"
                                                 << "K"
                                                 << "a=b ; c";
        QTest::newRow("UTF-8 mark, CR LF and accents")
            << QByteArray("\xEF\xBB\xBF[CONEXAO]\r\nBD Padrao=Produ\xC3\xA7\xC3\xA3o\r\n") << true
            << "conexao"
            << "bd padrao" << QString::fromUtf8("Produção");
        QTest::newRow("ANSI file still reads")
            << QByteArray("[CONFIGURACAO]\r\nForma Padr\xE3o=2\r\n") << true << "CONFIGURACAO"
            << QString::fromUtf8("Forma Padrão") << "2";
        QTest::newRow("a file from Windows reads as Windows-1252")
            << QByteArray("[EMAIL]\r\nNOMEEXIB=\x93" "Caf\xE9\x94 \x80 \x81\r\n") << true << "EMAIL"
            << "NOMEEXIB" << QString::fromUtf8("“Café” € \u0081");
        QTest::newRow("commented key skipped")
            << QByteArray("[A]\n;K=velho\nK=novo\n") << true << "A"
            << "K"
            << "novo";
        QTest::newRow("long value cut at 2047")
            << QByteArray("[A]\nK=") + QByteArray(3000, 'x') + "\n"
            << true << "A"
            << "K" << QString(2047, QLatin1Char('x'));
    }
    void read() {
        QFETCH(QByteArray, conteudo);
        QFETCH(bool, existe);
        QFETCH(QString, secao);
        QFETCH(QString, chave);
        QFETCH(QString, esperado);
        const QString caminho = arquivo(existe ? &conteudo : nullptr);
        QCOMPARE(readValue(caminho, secao, chave), esperado);
    }

    void write_data() {
        QTest::addColumn<QByteArray>("antes");
        QTest::addColumn<bool>("existe");
        QTest::addColumn<QString>("secao");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QByteArray>("depois");

        QTest::newRow("creates the file")
            << QByteArray() << false << "GERAL"
            << "ULTATU"
            << "05/01/2018" << QByteArray("[GERAL]\r\nULTATU=05/01/2018\r\n");
        QTest::newRow("replaces one value and keeps every other line")
            << QByteArray("; feito pela instalacao\r\n[GERAL]\r\nBKPM=08:00:00\r\nulTatu = "
                          "01/01/2017\r\n\r\n[FTP]\r\nHOST=ftp\r\n")
            << true << "geral"
            << "ULTATU"
            << "05/01/2018"
            << QByteArray("; feito pela instalacao\r\n[GERAL]\r\nBKPM=08:00:00\r\nulTatu=05/01/"
                          "2018\r\n\r\n[FTP]\r\nHOST=ftp\r\n");
        QTest::newRow("adds the key at the end of its section")
            << QByteArray("[GERAL]\nBKPM=1\n\n[FTP]\nHOST=ftp\n") << true << "GERAL"
            << "BKPT"
            << "2" << QByteArray("[GERAL]\nBKPM=1\nBKPT=2\n\n[FTP]\nHOST=ftp\n");
        QTest::newRow("adds a missing section at the end")
            << QByteArray("[GERAL]\nBKPM=1") << true << "FTP"
            << "PORTA"
            << "21" << QByteArray("[GERAL]\nBKPM=1\n[FTP]\nPORTA=21\n");
        QTest::newRow("writes a Windows-1252 file in its own code page")
            << QByteArray("[A]\r\nK=caf\xE9\r\nL=\x93x\x94\r\n") << true << "A"
            << "K" << QString::fromUtf8("preço “€”")
            << QByteArray("[A]\r\nK=pre\xE7o \x93\x80\x94\r\nL=\x93x\x94\r\n");
        QTest::newRow("keeps the UTF-8 mark")
            << QByteArray("\xEF\xBB\xBF[A]\r\nK=1\r\n") << true << "A"
            << "K"
            << "2" << QByteArray("\xEF\xBB\xBF[A]\r\nK=2\r\n");
    }
    void write() {
        QFETCH(QByteArray, antes);
        QFETCH(bool, existe);
        QFETCH(QString, secao);
        QFETCH(QString, chave);
        QFETCH(QString, valor);
        QFETCH(QByteArray, depois);
        const QString caminho = arquivo(existe ? &antes : nullptr);
        writeValue(caminho, secao, chave, valor);
        QCOMPARE(ler(caminho), depois);
        QCOMPARE(readValue(caminho, secao, chave), valor);
    }

    // Such values would leave a stray line behind, or a different value than the one written.
    void valuesTheFileCannotHoldAreRefused_data() {
        QTest::addColumn<QByteArray>("antes");
        QTest::addColumn<QString>("valor");
        QTest::newRow("a line break (a recipient list on several lines)")
            << QByteArray("[EMAIL]\r\nDESTINATARIO=a@x.com\r\n") << "b@x.com\r\nc@x.com";
        QTest::newRow("a lone line feed") << QByteArray("[EMAIL]\r\n") << "b@x.com\nHOST=x";
        QTest::newRow("no Windows-1252 byte for it")
            << QByteArray("[EMAIL]\r\nNOMEEXIB=Caf\xE9\r\n") << QString::fromUtf8("Ł\u4E2D");
    }
    void valuesTheFileCannotHoldAreRefused() {
        QFETCH(QByteArray, antes);
        QFETCH(QString, valor);
        const QString caminho = arquivo(&antes);
        try {
            writeValue(caminho, QStringLiteral("EMAIL"), QStringLiteral("DESTINATARIO"), valor);
            QFAIL("the value was written");
        } catch (const platform::Error& e) {
            QVERIFY2(e.mensagem().contains(caminho), qPrintable(e.mensagem()));
        }
        QCOMPARE(ler(caminho), antes);
    }

    void aNewFileIsTheOwnersAloneAnExistingOneKeepsItsPermissions() {
        const QString novo = arquivo(nullptr);
        writeValue(novo, QStringLiteral("EMAIL"), QStringLiteral("CHAVE"), QStringLiteral("x"));
        QCOMPARE(QFile::permissions(novo),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser);

        const QByteArray conteudo = "[EMAIL]\r\n";
        const QString existente = arquivo(&conteudo);
        const QFileDevice::Permissions legivel = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                 QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(existente, legivel));
        writeValue(existente, QStringLiteral("EMAIL"), QStringLiteral("CHAVE"),
                   QStringLiteral("x"));
        QCOMPARE(QFile::permissions(existente), legivel);
    }

    void failingWriteNamesTheFile() {
        const QString caminho = m_dir.filePath(QStringLiteral("sem-pasta/TolvarenaMon.ini"));
        try {
            writeValue(caminho, QStringLiteral("GERAL"), QStringLiteral("ULTATU"),
                       QStringLiteral("x"));
            QFAIL("the write into a missing folder succeeded");
        } catch (const platform::Error& e) {
            QVERIFY2(e.mensagem().contains(caminho), qPrintable(e.mensagem()));
        }
        QVERIFY(!QFile::exists(caminho));
    }
};

QTEST_GUILESS_MAIN(TstIniFile)
#include "tst_inifile.moc"
