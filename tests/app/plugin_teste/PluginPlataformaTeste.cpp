// Stands for a library a caller puts in a folder of their own and names on a Qt program's command
// line: the platform plugin "tolvteste" by its metadata. It writes the uid of the process into
// the file named by $TOLV_MARCADOR_PLUGIN as soon as it is loaded, before Qt asks it for
// anything: by then the caller's code has run. It makes no platform, so a program asked for
// "tolvteste;offscreen" goes on with Qt's own offscreen platform.
#include <QObject>
#include <QtPlugin>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

__attribute__((constructor)) void marcarCarga() {
    const char* marcador = std::getenv("TOLV_MARCADOR_PLUGIN");
    if (marcador == nullptr) {
        return;
    }
    if (std::FILE* arquivo = std::fopen(marcador, "w")) {
        std::fprintf(arquivo, "%u\n", static_cast<unsigned>(::getuid()));
        std::fclose(arquivo);
    }
}

} // namespace

class PluginPlataformaTeste final : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE
                          "PluginPlataformaTeste.json")
};

#include "PluginPlataformaTeste.moc"
