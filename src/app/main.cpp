#include "app/Fonte.h"
#include "app/fTolvMonitor.h"
#include "db/uDM.h"
#include "dialogs/QtPresenter.h"
#include "mail/SmtpClient.h"
#include "mail/fOpcEmail.h"
#include "mail/uEmail.h"
#include "mail/uForms.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>

// Start-up. The window is shown only once every module exists, because its first show loads
// the monitor state through them. The window and each module receive the modules they use when
// they are built, so a module is created before whoever holds it: dmUtils first (every other
// module is built on it), then dmMonitor, DM, dmEmail and dmForms in that order, and the window
// last.
int main(int argc, char* argv[]) {
    // The window takes no arguments; --version alone is answered before Qt looks for a display,
    // so a technician can check an installation from an SSH session.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("TolvMonitor %s\n", TOLV_VERSAO);
        return 0;
    }
    // libcurl is set up once, before any thread or transfer exists.
    net::inicializarCurl();
    QApplication aplicacao(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TolvMonitor"));
    QApplication::setApplicationVersion(TdmUtils::getAppVersionStr());
    // The desktop entry and the icon the package installs; the entry's name lets a Wayland or
    // X11 task bar match the window to them.
    QGuiApplication::setDesktopFileName(QStringLiteral("tolvmonitor"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tolvmonitor")));
    app::familiaDaFonte();

    TdmUtils utils;
    dmUtils = &utils;
    TdmMonitor monitor(utils);
    dmMonitor = &monitor;
    TDM dm(utils);
    DM = &dm;
    monitor.setDM(&dm);
    TdmEmail email(utils, &dm);
    dmEmail = &email;
    monitor.emailAlertas = &email;
    TdmForms forms(utils);
    dmForms = &forms;
    email.setForms(&forms);
    // The core reaches the recipient dialog only through this hook.
    email.setPerguntaEmail([&dm, &utils](int modo, qint32 codigo) {
        return TfrmOpcEmail::perguntar(dm, utils, modo, codigo);
    });

    TfrmTolvMonitor janela(monitor, utils);
    frmTolvMonitor = &janela;
    // Messages, questions and the progress window of every module, owned by the main window.
    ui::QtPresenter apresentador(&janela);
    utils.setPresenter(&apresentador);

    janela.show();
    const int resultado = QApplication::exec();

    utils.setPresenter(nullptr);
    frmTolvMonitor = nullptr;
    dmForms = nullptr;
    dmEmail = nullptr;
    DM = nullptr;
    dmMonitor = nullptr;
    dmUtils = nullptr;
    return resultado;
}
