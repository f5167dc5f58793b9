/*
 * Starts desktop programs that outlive the window, under an environment built from nothing. Both
 * entry points meet in startDetached: it resolves the name to a full path, replaces the inherited
 * environment with the one ambienteDosProgramas builds, and detaches the process. Each failure
 * comes back as a status with its reason, not as an exception.
 */
#include "app/Launcher.h"

#include "platform/Processo.h"

#include <QProcess>

namespace app {

namespace {

// What a started program sees of the window's environment: the display, the language and the
// clock, and the installation and service folder the companion is to be registered for. PATH
// is the safe one, so that whatever it runs in turn comes from root's folders too.
QProcessEnvironment ambienteDosProgramas() {
    const QProcessEnvironment nosso = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment ambiente;
    ambiente.insert(QStringLiteral("PATH"), QString::fromLatin1(platform::kPathSeguro));
    for (const char* nome : {"HOME",
                             "USER",
                             "LOGNAME",
                             "DISPLAY",
                             "XAUTHORITY",
                             "XDG_RUNTIME_DIR",
                             "TZ",
                             "TMPDIR",
                             "LANG",
                             "LANGUAGE",
                             "LC_ALL",
                             "LC_ADDRESS",
                             "LC_COLLATE",
                             "LC_CTYPE",
                             "LC_IDENTIFICATION",
                             "LC_MEASUREMENT",
                             "LC_MESSAGES",
                             "LC_MONETARY",
                             "LC_NAME",
                             "LC_NUMERIC",
                             "LC_PAPER",
                             "LC_TELEPHONE",
                             "LC_TIME",
                             "TOLVARENA_ROOT",
                             "TOLVMONITOR_SVDIR"}) {
        const QString chave = QString::fromLatin1(nome);
        // A variable the window does not have stays unset in the program instead of arriving as an
        // empty string.
        if (nosso.contains(chave)) {
            ambiente.insert(chave, nosso.value(chave));
        }
    }
    return ambiente;
}

} // namespace

platform::Status DesktopLauncher::openFile(const QString& path) {
    return startDetached(QStringLiteral("xdg-open"), {path});
}

platform::Status DesktopLauncher::startDetached(const QString& program,
                                                const QStringList& arguments) {
    // The slash decides the lookup: "xdg-open" has none and goes to programaNoPathSeguro, while a
    // full path such as the one of TolvarenaSVC goes to programaConfiavel.
    const platform::Result<QString> caminho = program.contains(QLatin1Char('/'))
                                                  ? platform::programaConfiavel(program)
                                                  : platform::programaNoPathSeguro(program);
    if (!caminho) {
        return platform::failure(
            QStringLiteral("%1 nao foi executado: %2").arg(program, caminho.error()));
    }
    QProcess processo;
    processo.setProgram(*caminho);
    // Passed as a list with no shell between, so a file path with spaces stays one argument.
    processo.setArguments(arguments);
    processo.setProcessEnvironment(ambienteDosProgramas());
    // True means only that the program was started. Its exit code is not seen here, so a caller
    // that needs the outcome has to check for the effect itself.
    if (!processo.startDetached()) {
        return platform::failure(QStringLiteral("Nao foi possivel iniciar %1: %2")
                                     .arg(*caminho, processo.errorString()));
    }
    return platform::done();
}

} // namespace app
