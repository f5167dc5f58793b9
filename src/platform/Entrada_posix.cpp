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

namespace {

bool recusar(const char* programa, const QString& motivo, const char* uso) {
    std::fprintf(stderr, "%s: %s\n%s", programa, qPrintable(motivo), uso);
    return false;
}

bool ambienteAceito(const char* programa) {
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

bool umDe(const QString& argumento, std::initializer_list<const char*> opcoes,
          Qt::CaseSensitivity caixa) {
    for (const char* opcao : opcoes) {
        if (argumento.compare(QLatin1String(opcao), caixa) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

bool entradaAceita(const char* programa, int argc, char** argv,
                   std::initializer_list<const char*> aceitos, const char* uso,
                   Qt::CaseSensitivity caixa) {
    for (int i = 1; i < argc; ++i) {
        if (!umDe(QString::fromLocal8Bit(argv[i]), aceitos, caixa)) {
            return recusar(
                programa,
                QStringLiteral("argumento não aceito: \"%1\"").arg(QString::fromLocal8Bit(argv[i])),
                uso);
        }
    }
    return ambienteAceito(programa);
}

bool entradaAceita(const char* programa, int argc, char** argv, const ArgumentosAceitos& aceitos,
                   const char* uso, Argumentos& argumentos) {
    argumentos = {};
    for (int i = 1; i < argc; ++i) {
        const QString argumento = QString::fromLocal8Bit(argv[i]);
        if (umDe(argumento, aceitos.sinais, Qt::CaseSensitive)) {
            if (argumentos.sinais.contains(argumento)) {
                return recusar(programa, QStringLiteral("opção repetida: \"%1\"").arg(argumento),
                               uso);
            }
            argumentos.sinais << argumento;
        } else if (umDe(argumento, aceitos.comValor, Qt::CaseSensitive)) {
            if (argumentos.valores.contains(argumento)) {
                return recusar(programa, QStringLiteral("opção repetida: \"%1\"").arg(argumento),
                               uso);
            }
            if (i + 1 >= argc ||
                QString::fromLocal8Bit(argv[i + 1]).startsWith(QLatin1String("--"))) {
                return recusar(programa,
                               QStringLiteral("a opção \"%1\" precisa de um valor").arg(argumento),
                               uso);
            }
            argumentos.valores.insert(argumento, QString::fromLocal8Bit(argv[++i]));
        } else if (!argumento.startsWith(QLatin1Char('-')) && !argumento.isEmpty() &&
                   argumentos.operandos.size() < aceitos.operandosMaximo) {
            argumentos.operandos << argumento;
        } else {
            return recusar(programa, QStringLiteral("argumento não aceito: \"%1\"").arg(argumento),
                           uso);
        }
    }
    return ambienteAceito(programa);
}

} // namespace platform
