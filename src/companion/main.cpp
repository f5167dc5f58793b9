// TolvarenaSVC: the monitor's companion service.
//   TolvarenaSVC /install [/silent]    registers the service MonTolvarenaSVC, stopped
//   TolvarenaSVC /uninstall [/silent]  stops and removes it; refused (exit code 3) while a task
//                                      batch runs
//   TolvarenaSVC /update [/silent]     writes the definition of an installed MonTolvarenaSVC
//                                      again in this version's form (unit file or run script),
//                                      keeping its environment and its state; nothing when it is
//                                      not installed (the package's upgrade runs it)
//   TolvarenaSVC /run                  is the service (what the service manager runs)
//   TolvarenaSVC --version             prints the program's version
// Exit code 0 on success; otherwise a message on stderr and a non-zero code.

#include "ServicoCompanheiro.h"
#include "net/Curl.h"
#include "platform/ArquivoSeguro.h"
#include "platform/Entrada.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"
#include "platform/ServiceManager.h"
#include "settings/uMonitor.h"
#include "tarefas/AgendaTarefas.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <cstdio>
#include <cstring>

namespace {

const char kUso[] = "Uso: TolvarenaSVC /install [/silent] | /uninstall [/silent] | "
                    "/update [/silent] | /run | --version\n";

int uso() {
    fputs(kUso, stderr);
    return 2;
}

// A task batch of the installed service was running: nothing was done.
constexpr int kProcessamentoEmAndamento = 3;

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

// The batch lock of the installation the installed service works on: the root its definition
// names, else this program's.
QString travaDoServico(platform::ServiceManager& gerenciador) {
    QString raiz = platform::rootDir();
    // Not installed here: the uninstall itself says so.
    const platform::Result<platform::ServiceEnvironment> ambiente =
        gerenciador.installedEnvironment(kServicoMonitor);
    for (const auto& [nome, valor] : ambiente ? *ambiente : platform::ServiceEnvironment{}) {
        if (nome == QLatin1String("TOLVARENA_ROOT") && !valor.isEmpty()) {
            raiz = valor;
        }
    }
    return platform::joinPath(raiz, QStringLiteral("TolvarenaTarefas.lock"));
}

int falhou(const QString& motivo) {
    fprintf(stderr, "TolvarenaSVC: %s\n", qPrintable(motivo));
    return 1;
}

int registrar(const QString& acao, bool silencioso) {
    QString feito;
    platform::Status registro = platform::done();
    try {
        platform::ServiceManager& gerenciador = platform::serviceManager();
        if (acao == QLatin1String("/install")) {
            registro = gerenciador.install(kServicoMonitor, QCoreApplication::applicationFilePath(),
                                           {QStringLiteral("/run")}, ambienteDoServico());
            feito = QStringLiteral("instalado");
        } else if (acao == QLatin1String("/update")) {
            // Nothing to bring up to date where no service is known, also when the manager
            // cannot say: an upgrade must not fail for a service it cannot see.
            const platform::Result<bool> instalado = gerenciador.exists(kServicoMonitor);
            if (!instalado || !*instalado) {
                return 0;
            }
            registro = gerenciador.rewrite(kServicoMonitor, QCoreApplication::applicationFilePath(),
                                           {QStringLiteral("/run")});
            feito = QStringLiteral("atualizado");
        } else {
            // Held through the stop and the removal: a batch found running is never ended by
            // them, and none can start meanwhile (a scheduled time that finds the lock taken
            // waits, and gives up when the stop comes).
            platform::FileLock trava(travaDoServico(gerenciador));
            const platform::Result<bool> tomada = trava.tryLock();
            if (tomada && !*tomada) {
                fprintf(stderr, "TolvarenaSVC: %s\n",
                        qPrintable(tarefas::kMsgProcessamentoEmAndamento));
                return kProcessamentoEmAndamento;
            }
            registro = gerenciador.uninstall(kServicoMonitor);
            feito = QStringLiteral("removido");
        }
    } catch (const std::exception& e) {
        return falhou(platform::mensagemDe(e));
    }
    if (!registro) {
        return falhou(registro.error());
    }
    if (!silencioso) {
        printf("%s\n", qPrintable(QStringLiteral("Servico %1 %2.").arg(kServicoMonitor, feito)));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    platform::restringirUmask();
    // The switches are read from argv before the QCoreApplication exists: that object would
    // read options of Qt's own from the command line, and the service runs as root.
    if (!platform::entradaAceita(
            "TolvarenaSVC", argc, argv,
            {"/install", "/uninstall", "/update", "/run", "/silent", "--version"}, kUso,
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
    const bool registro = acao == QLatin1String("/install") ||
                          acao == QLatin1String("/uninstall") || acao == QLatin1String("/update");
    if (!registro && (acao != QLatin1String("/run") || silencioso)) {
        return uso();
    }
    QCoreApplication app(argc, argv);
    if (registro) {
        return registrar(acao, silencioso);
    }
    // libcurl is set up once, before any transfer.
    net::inicializarCurl();
    return companheiro::executarServico(app);
}
