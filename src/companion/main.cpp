// TolvarenaSVC: the monitor's companion service.
//   TolvarenaSVC /install [/silent]    registers the service MonTolvarenaSVC, stopped
//   TolvarenaSVC /uninstall [/silent]  stops and removes it
//   TolvarenaSVC /run                  is the service (what the service manager runs)
//   TolvarenaSVC --version             prints the program's version
// Exit code 0 on success; otherwise a message on stderr and a non-zero code.

#include "ServicoCompanheiro.h"
#include "mail/Curl.h"
#include "platform/ArquivoSeguro.h"
#include "platform/Entrada.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/ServiceManager.h"
#include "settings/uMonitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <cstdio>
#include <cstring>

namespace {

const char kUso[] =
    "Uso: TolvarenaSVC /install [/silent] | /uninstall [/silent] | /run | --version\n";

int uso() {
    fputs(kUso, stderr);
    return 2;
}

// A supervisor starts the service with an environment of its own, not the installer's: what the
// program learns from its environment goes into the service's definition, so the service works
// on the installation it was installed from and keeps the clock and locale it was set up with.
platform::ServiceEnvironment ambienteDoServico() {
    platform::ServiceEnvironment ambiente{
        {QStringLiteral("TOLVARENA_ROOT"),
         QDir::cleanPath(QDir(platform::rootDir()).absolutePath())}};
    for (const char* nome : {"PATH", "TMPDIR", "TZ", "LANG", "LC_ALL", "LC_NUMERIC"}) {
        const QString valor = qEnvironmentVariable(nome);
        if (!valor.isEmpty()) {
            ambiente.append({QString::fromLatin1(nome), valor});
        }
    }
    return ambiente;
}

int registrar(bool instalar, bool silencioso) {
    try {
        platform::ServiceManager& gerenciador = platform::serviceManager();
        if (instalar) {
            gerenciador.install(kServicoMonitor, QCoreApplication::applicationFilePath(),
                                {QStringLiteral("/run")}, ambienteDoServico());
        } else {
            gerenciador.uninstall(kServicoMonitor);
        }
    } catch (const std::exception& e) {
        fprintf(stderr, "TolvarenaSVC: %s\n", qPrintable(platform::mensagemDe(e)));
        return 1;
    }
    if (!silencioso) {
        printf("%s\n",
               qPrintable(QStringLiteral("Servico %1 %2.")
                              .arg(kServicoMonitor, instalar ? QStringLiteral("instalado")
                                                             : QStringLiteral("removido"))));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    platform::restringirUmask();
    // The switches are read from argv before the QCoreApplication exists: that object would
    // read options of Qt's own from the command line, and the service runs as root.
    if (!platform::entradaAceita("TolvarenaSVC", argc, argv,
                                 {"/install", "/uninstall", "/run", "/silent", "--version"}, kUso,
                                 Qt::CaseInsensitive)) {
        return 2;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("TolvarenaSVC %s\n", TOLV_VERSAO);
        return 0;
    }
    QSet<QString> chaves;
    for (int i = 1; i < argc; ++i) {
        chaves.insert(QString::fromLocal8Bit(argv[i]).toLower());
    }
    const bool silencioso = chaves.remove(QStringLiteral("/silent"));
    if (chaves.size() != 1) {
        return uso();
    }
    const QString acao = *chaves.begin();
    const bool registro = acao == QLatin1String("/install") || acao == QLatin1String("/uninstall");
    if (!registro && (acao != QLatin1String("/run") || silencioso)) {
        return uso();
    }
    QCoreApplication app(argc, argv);
    if (registro) {
        return registrar(acao == QLatin1String("/install"), silencioso);
    }
    // libcurl is set up once, before any transfer.
    net::inicializarCurl();
    return companheiro::executarServico(app);
}
