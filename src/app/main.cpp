#include "app/Fonte.h"
#include "app/fTolvMonitor.h"
#include "db/uDM.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

#include <QApplication>

// Start-up. The window is shown only once every module exists, because its first show loads
// the monitor state through them. The window and each module receive the modules they use when
// they are built, so a module is created before whoever holds it: dmUtils first (every other
// module is built on it), then dmMonitor and DM, and the window last.
int main(int argc, char* argv[]) {
    QApplication aplicacao(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TolvMonitor"));
    QApplication::setApplicationVersion(TdmUtils::getAppVersionStr());
    app::familiaDaFonte();

    TdmUtils utils;
    dmUtils = &utils;
    // Messages, questions and the progress window go through the Qt presenter of the shared
    // dialogs, installed here with utils.setPresenter once they join the program.
    TdmMonitor monitor(utils);
    dmMonitor = &monitor;
    TDM dm(utils);
    DM = &dm;
    // The mail module (dmEmail) and the document-mail forms module (dmForms) are created here,
    // in that order, when they join the program.

    TfrmTolvMonitor janela(monitor, utils);
    frmTolvMonitor = &janela;
    janela.show();
    const int resultado = QApplication::exec();

    frmTolvMonitor = nullptr;
    DM = nullptr;
    dmMonitor = nullptr;
    dmUtils = nullptr;
    return resultado;
}
