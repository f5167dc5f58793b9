/*
 * Checks TdmUtils against real widgets, the mouse cursor and the printer setup, which is why
 * QTEST_MAIN supplies a full GUI application. Printers are hidden once, before the first test, and
 * the printer test depends on that. The tab tests each build a fresh set of nested tabs, so no
 * selected page carries over between them.
 */
#include "platform/Error.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QCursor>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Outer tabs "A" and "B"; page B holds inner tabs "C" and "D"; page D holds a group box with
// the line edit.
struct AbasAninhadas {
    // Declared first because the later members take it as parent. Being on the stack, it deletes
    // the whole widget tree when it goes.
    QWidget janela;
    QTabWidget* externas = new QTabWidget(&janela);
    QWidget* a = new QWidget;
    QWidget* b = new QWidget;
    QTabWidget* internas = new QTabWidget(b);
    QWidget* c = new QWidget;
    QWidget* d = new QWidget;
    QGroupBox* grupo = new QGroupBox(d);
    QLineEdit* campo = new QLineEdit(grupo);
    QLineEdit* foraDasAbas = new QLineEdit(&janela);

    AbasAninhadas() {
        externas->addTab(a, QStringLiteral("A"));
        externas->addTab(b, QStringLiteral("B"));
        internas->addTab(c, QStringLiteral("C"));
        internas->addTab(d, QStringLiteral("D"));
        (new QVBoxLayout(b))->addWidget(internas);
    }
};

} // namespace

class TstUtilsGui : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // A CUPS server that does not exist and no printer named by the environment: a
        // computer without printers, whatever this machine has.
        qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
    }

    void abasQueGuardamOControleVemParaAFrente() {
        AbasAninhadas abas;
        // Both levels start on the wrong page, so the checks pass only if the inner and the outer
        // tabs are switched.
        abas.externas->setCurrentWidget(abas.a);
        abas.internas->setCurrentWidget(abas.c);

        TdmUtils::setarPageControlParent(abas.campo);
        QCOMPARE(abas.externas->currentWidget(), abas.b);
        QCOMPARE(abas.internas->currentWidget(), abas.d);
    }

    void controleForaDasAbasNaoMudaNada() {
        AbasAninhadas abas;
        abas.externas->setCurrentWidget(abas.a);
        // Neither a control without tabs above it nor a null pointer may move the selection away
        // from page A.
        TdmUtils::setarPageControlParent(abas.foraDasAbas);
        TdmUtils::setarPageControlParent(nullptr);
        QCOMPARE(abas.externas->currentWidget(), abas.a);
    }

    void mouseSobreOControle() {
        QWidget janela;
        janela.setGeometry(100, 50, 300, 200);
        QLineEdit campo(&janela);
        campo.move(10, 20);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));

        TdmUtils::setarMouse(&campo, 5, 7);
        // The offset is counted from the control's corner: 10 + 5 across and 20 + 7 down give (15,
        // 27) inside the window.
        QCOMPARE(QCursor::pos(), janela.geometry().topLeft() + QPoint(15, 27));
        TdmUtils::setarMouse(nullptr, 1, 1);
        QCOMPARE(QCursor::pos(), janela.geometry().topLeft() + QPoint(15, 27));
    }

    void semImpressoras() {
        testsupport::TestRoot raiz;
        testsupport::RecordingPresenter presenter;
        TdmUtils utils;
        utils.setPresenter(&presenter);

        QCOMPARE(TdmUtils::getDefaultPrinterName(),
                 QStringLiteral("Nenhuma impressora Padrão foi detectada"));

        // Config.ini has not been written yet: the call throws before any progress is shown.
        QVERIFY_THROWS_EXCEPTION(platform::Error, utils.setDefaultPrinter(QStringLiteral("Laser")));
        QVERIFY(presenter.progresso.isEmpty());

        // The walk over the printers: an empty bar, and nothing to make the default.
        raiz.write(
            QStringLiteral("Config.ini"),
            QStringLiteral("[CONFIGURACAO]\r\nForma Padrão SetDefaultPrinter=2\r\n").toUtf8());
        utils.setDefaultPrinter(QStringLiteral("Laser"));
        QCOMPARE(presenter.progresso.size(), 2);
        QCOMPARE(presenter.progresso.at(0).acao, pbInicia);
        QCOMPARE(presenter.progresso.at(0).titulo,
                 QStringLiteral("Definindo Impressora Padrão..."));
        // With no printers the maximum is 0, and the bar is still opened and closed, with no step
        // between.
        QCOMPARE(presenter.progresso.at(0).maximo, 0);
        QCOMPARE(presenter.progresso.at(1).acao, pbFim);
    }
};

QTEST_MAIN(TstUtilsGui)
#include "tst_utils_gui.moc"
