#include "app/Programa.h"
#include "support/FakeServicos.h"
#include "support/TestSupport.h"
#include "support/Usuario.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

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
};

QTEST_MAIN(TstPrograma)
#include "tst_programa.moc"
