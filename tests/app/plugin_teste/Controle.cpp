// A plain Qt program, the control of the plugin tests: it hands its whole command line to
// QGuiApplication, as the monitor's programs did, so a plugin named there is loaded.
#include <QGuiApplication>

int main(int argc, char* argv[]) {
    const QGuiApplication aplicacao(argc, argv);
    return 0;
}
