#include "app/Fonte.h"
#include "app/fTolvMonitor.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

#include <QApplication>

// Start-up. The window is shown only once every module exists, because its first show loads
// the monitor state through them. The window and each module receive the modules they use when
// they are built, so a module is created before whoever holds it: dmUtils before dmMonitor
// (which is built on it), both before the window.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TolvMonitor"));
    QApplication::setApplicationVersion(TdmUtils::getAppVersionStr());
    app::familiaDaFonte();

    TdmUtils utils;
    dmUtils = &utils;
    TdmMonitor monitor(utils);
    dmMonitor = &monitor;
    // The ERP data module (DM), the mail module (dmEmail) and the document-mail forms module
    // (dmForms) are created here, in that order, when they join the program.

    TfrmTolvMonitor janela(monitor, utils);
    frmTolvMonitor = &janela;
    janela.show();
    const int resultado = QApplication::exec();

    frmTolvMonitor = nullptr;
    dmMonitor = nullptr;
    dmUtils = nullptr;
    return resultado;
}
