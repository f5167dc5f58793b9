/*
 * Starts each of the four programs with --version in an environment without display settings and
 * compares its exit and its whole standard output with the project version.
 */
#include <QProcess>
#include <QtTest>

// Each program states the one project version, also where no display exists (a technician's SSH
// session): the window program must answer before Qt looks for a screen.
class TstVersao : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versao_data() {
        QTest::addColumn<QString>("programa");
        QTest::newRow("window program, without a display") << QStringLiteral("TolvMonitor");
        QTest::newRow("companion service") << QStringLiteral("TolvarenaSVC");
        QTest::newRow("developers' password tool") << QStringLiteral("TolvSenhaDev");
        QTest::newRow("restore tool") << QStringLiteral("TolvRestaurar");
    }

    void versao() {
        QFETCH(QString, programa);
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too: a value such as offscreen would let the window program start
        // without a display and hide that it had looked for one.
        for (const char* nome : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            ambiente.remove(QString::fromLatin1(nome));
        }
        QProcess processo;
        processo.setProcessEnvironment(ambiente);
        processo.start(QStringLiteral(TOLV_BIN_DIR "/") + programa, {QStringLiteral("--version")});
        QVERIFY2(processo.waitForFinished(30000), qPrintable(processo.errorString()));
        const QString erro = QString::fromLocal8Bit(processo.readAllStandardError());
        // An exit code means something only after a normal exit, so the way the program ended is
        // checked first.
        QCOMPARE(processo.exitStatus(), QProcess::NormalExit);
        QVERIFY2(processo.exitCode() == 0, qPrintable(erro));
        // Compared whole: an extra line or a missing newline fails as much as a wrong version.
        QCOMPARE(QString::fromUtf8(processo.readAllStandardOutput()),
                 programa + QStringLiteral(" " TOLV_VERSAO "\n"));
    }
};

QTEST_GUILESS_MAIN(TstVersao)
#include "tst_versao.moc"
