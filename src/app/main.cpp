#include "app/Programa.h"
#include "net/SmtpClient.h"
#include "platform/ArquivoSeguro.h"
#include "platform/Entrada.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>

namespace {

const char kUso[] = "Uso: TolvMonitor [--version]\n";

} // namespace

int main(int argc, char* argv[]) {
    platform::restringirUmask();
    // Before the QApplication, which would read options of Qt's own from the command line and
    // load plugins from the folders they name, as root.
    if (!platform::entradaAceita("TolvMonitor", argc, argv, {"--version"}, kUso)) {
        return 2;
    }
    if (argc > 2) {
        std::fputs(kUso, stderr);
        return 2;
    }
    // The window takes no arguments; --version alone is answered before Qt looks for a display,
    // so a technician can check an installation from an SSH session.
    if (argc == 2) {
        std::printf("TolvMonitor %s\n", TOLV_VERSAO);
        return 0;
    }
    // libcurl is set up once, before any thread or transfer exists.
    net::inicializarCurl();
    QApplication aplicacao(argc, argv);
    app::Programa programa;
    // The desktop entry and the icon the package installs; the entry's name lets a Wayland or
    // X11 task bar match the window to them.
    QGuiApplication::setDesktopFileName(QStringLiteral("tolvmonitor"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tolvmonitor")));
    programa.janela().show();
    return QApplication::exec();
}
