#include "platform/Entrada.h"

#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace platform {

namespace {

// Each of these adds a folder plugins or modules are loaded from, or names the file of a
// library to load.
constexpr const char* kVariaveisDeCodigo[] = {
    // Qt: plugin folders beside the installed one, the platform plugin's folder, QML modules
    // (plugins too) and the Vulkan library.
    "QT_PLUGIN_PATH",
    "QT_QPA_PLATFORM_PLUGIN_PATH",
    "QML_IMPORT_PATH",
    "QML2_IMPORT_PATH",
    "QT_VULKAN_LIB",
    // GTK and GIO, which Qt's installed GTK theme plugin loads on a GTK desktop: their module
    // folders and module lists.
    "GTK_MODULES",
    "GTK3_MODULES",
    "GTK_PATH",
    "GTK_IM_MODULE_FILE",
    "GDK_PIXBUF_MODULE_FILE",
    "GDK_PIXBUF_MODULEDIR",
    "GIO_EXTRA_MODULES",
    "GIO_MODULE_DIR",
    // Mesa's driver folder, read when a window gets an OpenGL context.
    "LIBGL_DRIVERS_PATH",
};

// A platform, or a list of them to try in turn ("wayland;xcb"), by name only: Qt looks names
// up in its installed folder, while options after ":" are read by the plugin, and one of them
// names a file.
bool plataformaPorNome(const QString& valor) {
    static const QRegularExpression nomes(QStringLiteral("^[A-Za-z0-9_-]+(;[A-Za-z0-9_-]+)*$"));
    return nomes.match(valor).hasMatch();
}

} // namespace

Result<QStringList> restringirAmbiente() {
    if (::geteuid() != 0) {
        return QStringList();
    }
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        const QString plataforma = qEnvironmentVariable("QT_QPA_PLATFORM");
        if (!plataformaPorNome(plataforma)) {
            return failure(QStringLiteral("QT_QPA_PLATFORM=\"%1\" não é o nome de uma plataforma "
                                          "instalada do Qt (como xcb ou offscreen, sem opções)")
                               .arg(plataforma));
        }
    }
    QStringList removidas;
    for (const char* nome : kVariaveisDeCodigo) {
        if (std::getenv(nome) != nullptr) {
            ::unsetenv(nome);
            removidas.append(QString::fromLatin1(nome));
        }
    }
    return removidas;
}

bool entradaAceita(const char* programa, int argc, char** argv,
                   std::initializer_list<const char*> aceitos, const char* uso,
                   Qt::CaseSensitivity caixa) {
    for (int i = 1; i < argc; ++i) {
        const QString argumento = QString::fromLocal8Bit(argv[i]);
        bool aceito = false;
        for (const char* opcao : aceitos) {
            aceito = aceito || argumento.compare(QLatin1String(opcao), caixa) == 0;
        }
        if (!aceito) {
            std::fprintf(stderr, "%s: argumento não aceito: \"%s\"\n%s", programa, argv[i], uso);
            return false;
        }
    }
    const Result<QStringList> ambiente = restringirAmbiente();
    if (!ambiente) {
        std::fprintf(stderr, "%s: %s\n", programa, qPrintable(ambiente.error()));
        return false;
    }
    if (!ambiente->isEmpty()) {
        std::fprintf(stderr, "%s: executado por root, ignora %s (plugins só da pasta do Qt)\n",
                     programa, qPrintable(ambiente->join(QStringLiteral(", "))));
    }
    return true;
}

} // namespace platform
