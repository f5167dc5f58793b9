#include "app/Programa.h"
#include "support/FakeServicos.h"
#include "support/LogSupport.h"
#include "support/TestSupport.h"
#include "support/Usuario.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

// The program's start-up as main() runs it: every module in its global reference, wired to the
// others, and the Qt presenter installed, so that the core's messages reach the screen.
class TstPrograma : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startUpWiresEveryModuleAndTheScreen() {
        testsupport::TestRoot raiz;
        raiz.write(QStringLiteral("TolvarenaMon.ini"), "[GERAL]\r\nULTATU=02/01/2018\r\n");
        // No database answers there, and no service manager but the fake one is asked.
        raiz.write(QStringLiteral("Config.ini"), "[CONEXAO]\r\nCaminho dos dados=127.0.0.1\r\n");
        raiz.write(QStringLiteral("TolvMonitor.ini"), "[BANCO]\r\nPORTA=1\r\n");
        FakeServiceManager servicos;
        {
            app::Programa programa;
            QVERIFY(dmUtils != nullptr && dmMonitor != nullptr && DM != nullptr &&
                    dmEmail != nullptr && dmForms != nullptr);
            QCOMPARE(frmTolvMonitor, &programa.janela());
            QCOMPARE(&dmMonitor->dm(), DM);
            QCOMPARE(dmMonitor->emailAlertas, dmEmail);
            QVERIFY(dynamic_cast<ui::QtPresenter*>(&dmUtils->presenter()) != nullptr);

            programa.janela().show();
            QVERIFY(QTest::qWaitForWindowExposed(&programa.janela()));
            QCOMPARE(programa.janela().windowTitle(),
                     QStringLiteral("Monitor do Tolvarena - versão: " TOLV_VERSAO));
            QVERIFY(programa.janela().btnInstalar->isEnabled());

            // A message of the core is a real message box over the main window.
            Usuario usuario;
            QString mostrado;
            QWidget* dono = nullptr;
            usuario.quando<QMessageBox>([&](QMessageBox* caixa) {
                mostrado = caixa->text();
                dono = caixa->parentWidget();
                caixa->accept();
            });
            dmUtils->exibeMsg(QStringLiteral("Teste do apresentador"), QStringLiteral("Atenção"),
                              false);
            QCOMPARE(mostrado, QStringLiteral("Teste do apresentador"));
            QCOMPARE(dono, &programa.janela());
        }
        QVERIFY(dmUtils == nullptr && dmMonitor == nullptr && DM == nullptr && dmEmail == nullptr &&
                dmForms == nullptr && frmTolvMonitor == nullptr);
    }

    // The package leaves an existing root folder's owner and group as they are (the ERP's files
    // share it); whoever they let write it could replace the settings files read as root, and
    // every start says so in the activity log.
    void startUpWarnsOfARootFolderOthersMayChange_data() {
        QTest::addColumn<unsigned>("modo");
        QTest::addColumn<bool>("deOutro");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("closed to others: nothing said") << 0750u << false << QString();
        QTest::newRow("its group may write") << 0770u << false << QStringLiteral("grupo");
        QTest::newRow("another user owns it") << 0750u << true << QStringLiteral("(uid 65534)");
    }
    void startUpWarnsOfARootFolderOthersMayChange() {
        QFETCH(unsigned, modo);
        QFETCH(bool, deOutro);
        QFETCH(QString, aviso);
        testsupport::TestRoot raiz;
        raiz.write(QStringLiteral("Config.ini"), "[CONEXAO]\r\nCaminho dos dados=127.0.0.1\r\n");
        raiz.write(QStringLiteral("TolvMonitor.ini"), "[BANCO]\r\nPORTA=1\r\n");
        QCOMPARE(::chmod(QFile::encodeName(raiz.path()).constData(), modo), 0);
        if (deOutro) {
            QVERIFY2(::geteuid() == 0, "giving the folder to another user needs root");
            QCOMPARE(::chown(QFile::encodeName(raiz.path()).constData(), 65534, 65534), 0);
        }
        FakeServiceManager servicos;
        {
            app::Programa programa;
            programa.janela().show();
            QVERIFY(QTest::qWaitForWindowExposed(&programa.janela()));
        }
        QStringList avisos;
        for (const QString& linha : testsupport::logLines()) {
            if (linha.startsWith(QStringLiteral("0|Seguranca|Pasta raiz|Aviso|"))) {
                avisos << linha;
            }
        }
        if (aviso.isEmpty()) {
            QVERIFY2(avisos.isEmpty(), qPrintable(avisos.join(QLatin1Char('\n'))));
            return;
        }
        QCOMPARE(avisos.size(), 1);
        QVERIFY2(avisos.first().contains(aviso) &&
                     avisos.first().contains(QStringLiteral("arquivos de configuracao")),
                 qPrintable(avisos.first()));
    }
};

QTEST_MAIN(TstPrograma)
#include "tst_programa.moc"
