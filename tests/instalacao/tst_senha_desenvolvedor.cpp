#include "instalacao/Instalacao.h"
#include "instalacao/SenhaDesenvolvedor.h"
#include "platform/IniFile.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Stored forms made with Python's hashlib.pbkdf2_hmac, salt 00 01 .. 0f.
const QString kSal = QStringLiteral("000102030405060708090a0b0c0d0e0f");
const QString kSegredo100000 =
    QStringLiteral("pbkdf2-sha256$100000$000102030405060708090a0b0c0d0e0f$"
                   "1c8de9ac56ef7e6c4aef75b7208098b713c0e6245023e4c1eb6f89afb39b778c");
const QString kAcentos100000 =
    QStringLiteral("pbkdf2-sha256$100000$000102030405060708090a0b0c0d0e0f$"
                   "ec6da264c95650398c330dd51c5627e7774d2df36f2e5cff3e01f3da4fe752de");
const QString kSegredo99999 =
    QStringLiteral("pbkdf2-sha256$99999$000102030405060708090a0b0c0d0e0f$"
                   "c12e3568b06989b88d9331cc3506a68471e8309f860ba00d4aad60f268fdf826");

QString hashGravado(const QString& caminho) {
    return ConfigInstalacao::ler(caminho).senhaDesenvolvedorHash;
}

} // namespace

class TstSenhaDesenvolvedor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resumoTemAFormaGuardada() {
        const QString resumo = senhadev::gerarResumo(QStringLiteral("segredo"));
        const QRegularExpression forma(
            QStringLiteral("^pbkdf2-sha256\\$600000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"));
        QVERIFY2(forma.match(resumo).hasMatch(), qPrintable(resumo));
        QVERIFY(senhadev::conferir(QStringLiteral("segredo"), resumo));
        QVERIFY(!senhadev::conferir(QStringLiteral("Segredo"), resumo));
    }

    void cadaResumoTemSalNovo() {
        const QString a =
            senhadev::gerarResumo(QStringLiteral("segredo"), senhadev::kIteracoesMinimas);
        const QString b =
            senhadev::gerarResumo(QStringLiteral("segredo"), senhadev::kIteracoesMinimas);
        QVERIFY(a.section(QLatin1Char('$'), 2, 2) != b.section(QLatin1Char('$'), 2, 2));
        QVERIFY(senhadev::conferir(QStringLiteral("segredo"), a));
        QVERIFY(senhadev::conferir(QStringLiteral("segredo"), b));
    }

    void conferir_data() {
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("resumo");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("form made by another implementation") << "segredo" << kSegredo100000 << true;
        QTest::newRow("another password") << "segredO" << kSegredo100000 << false;
        QTest::newRow("accents are hashed as UTF-8")
            << QString::fromUtf8("ação ñ") << kAcentos100000 << true;
        QTest::newRow("upper-case hexadecimal")
            << "segredo"
            << "pbkdf2-sha256$100000$" + kSegredo100000.section(QLatin1Char('$'), 2).toUpper()
            << true;
        QTest::newRow("blanks around the stored form") << "segredo"
                                                       << " " + kSegredo100000 + " " << true;
        QTest::newRow("empty setting") << ""
                                       << "" << false;
        QTest::newRow("fewer iterations than allowed") << "segredo" << kSegredo99999 << false;
        QTest::newRow("other scheme")
            << "segredo" << QString(kSegredo100000).replace("sha256", "sha1") << false;
        QTest::newRow("iterations not a number")
            << "segredo" << QString(kSegredo100000).replace("$100000$", "$1e5$") << false;
        QTest::newRow("short salt")
            << "segredo" << QString(kSegredo100000).replace(kSal + "$", "0001$") << false;
        QTest::newRow("truncated hash") << "segredo" << kSegredo100000.chopped(2) << false;
        QTest::newRow("extra field") << "segredo" << kSegredo100000 + "$00" << false;
        QTest::newRow("the password itself") << "segredo"
                                             << "segredo" << false;
    }
    void conferir() {
        QFETCH(QString, senha);
        QFETCH(QString, resumo);
        QFETCH(bool, esperado);
        QCOMPARE(senhadev::conferir(senha, resumo), esperado);
    }

    void definirGuardaOResumoDaSenhaEmMinusculas() {
        testsupport::TestRoot raiz;
        raiz.write(QStringLiteral("TolvMonitor.ini"), "[BANCO]\r\nPORTA=3307\r\n");
        const QString caminho = raiz.path(QStringLiteral("TolvMonitor.ini"));
        senhadev::definir(caminho, QStringLiteral("SeGrEdO"));
        const QString resumo = hashGravado(caminho);
        QVERIFY(senhadev::conferir(QStringLiteral("segredo"), resumo));
        QVERIFY(!senhadev::conferir(QStringLiteral("SeGrEdO"), resumo));
        QCOMPARE(ConfigInstalacao::ler(caminho).bancoPorta, 3307);
        QVERIFY(!raiz.read(QStringLiteral("TolvMonitor.ini")).toLower().contains("segredo"));
    }

    // The file holds the password's digest: one the tool creates is its owner's alone, its lock
    // too, whatever the umask the tool was started with.
    void aFerramentaCriaOArquivoSoParaODono() {
        testsupport::TestRoot raiz;
        const QString caminho = raiz.path(QStringLiteral("TolvMonitor.ini"));
        QProcess ferramenta;
        ferramenta.setChildProcessModifier([] { ::umask(022); });
        ferramenta.start(QStringLiteral(TOLV_BIN_DIR "/TolvSenhaDev"), {});
        QVERIFY(ferramenta.waitForStarted());
        ferramenta.write("segredo\n");
        ferramenta.closeWriteChannel();
        QVERIFY(ferramenta.waitForFinished());
        QCOMPARE(ferramenta.exitCode(), 0);

        QVERIFY(senhadev::conferir(QStringLiteral("segredo"), hashGravado(caminho)));
        for (const QString& arquivo : {caminho, platform::ini::lockFilePath(caminho)}) {
            struct stat info {};
            QCOMPARE(::lstat(QFile::encodeName(arquivo).constData(), &info), 0);
            QCOMPARE(unsigned(info.st_mode & 07777), 0600u);
        }
    }

    void ferramentaDeLinhaDeComando_data() {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QByteArray>("entrada");
        QTest::addColumn<int>("saida");
        QTest::addColumn<QString>("aceita"); // null: nothing may be written
        QTest::newRow("a line is lower-cased")
            << QStringList() << QByteArray("SeGrEdO\n") << 0 << "segredo";
        QTest::newRow("CR LF line end")
            << QStringList() << QByteArray("segredo\r\n") << 0 << "segredo";
        QTest::newRow("last line without its end")
            << QStringList() << QByteArray("segredo") << 0 << "segredo";
        QTest::newRow("blanks are kept")
            << QStringList() << QByteArray(" segredo \n") << 0 << " segredo ";
        QTest::newRow("empty line writes nothing")
            << QStringList() << QByteArray("\n") << 1 << QString();
        QTest::newRow("no input writes nothing") << QStringList() << QByteArray() << 1 << QString();
        QTest::newRow("unknown option writes nothing")
            << QStringList{"--senha=segredo"} << QByteArray("segredo\n") << 2 << QString();
    }
    void ferramentaDeLinhaDeComando() {
        QFETCH(QStringList, argumentos);
        QFETCH(QByteArray, entrada);
        QFETCH(int, saida);
        QFETCH(QString, aceita);
        testsupport::TestRoot raiz;
        raiz.write(QStringLiteral("TolvMonitor.ini"), "[FTP]\nHOST=ftp.exemplo\n");
        QProcess ferramenta;
        ferramenta.start(QStringLiteral(TOLV_BIN_DIR "/TolvSenhaDev"), argumentos);
        QVERIFY(ferramenta.waitForStarted());
        ferramenta.write(entrada);
        ferramenta.closeWriteChannel();
        QVERIFY(ferramenta.waitForFinished());
        QCOMPARE(ferramenta.exitStatus(), QProcess::NormalExit);
        QCOMPARE(ferramenta.exitCode(), saida);

        const QString caminho = raiz.path(QStringLiteral("TolvMonitor.ini"));
        QCOMPARE(ConfigInstalacao::ler(caminho).ftpHost, QStringLiteral("ftp.exemplo"));
        const QString resumo = hashGravado(caminho);
        if (aceita.isNull()) {
            QCOMPARE(resumo, QString());
        } else {
            QVERIFY(senhadev::conferir(aceita, resumo));
            QVERIFY(ferramenta.readAllStandardOutput().contains("TolvMonitor.ini"));
        }
    }
};

QTEST_GUILESS_MAIN(TstSenhaDesenvolvedor)
#include "tst_senha_desenvolvedor.moc"
