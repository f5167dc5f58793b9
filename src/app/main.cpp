#include "app/Programa.h"
#include "mail/SmtpClient.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>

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
    app::Programa programa;
    // The desktop entry and the icon the package installs; the entry's name lets a Wayland or
    // X11 task bar match the window to them.
    QGuiApplication::setDesktopFileName(QStringLiteral("tolvmonitor"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tolvmonitor")));
    programa.janela().show();
    return QApplication::exec();
}
