#include "platform/Processo.h"

#include "platform/Clock.h"

#include <QProcess>

namespace platform {

namespace {

// Enough of the standard error for its last lines; a program that writes more keeps only them.
constexpr qsizetype kErrosGuardados = 8192;

QString ultimaLinha(const QByteArray& texto) {
    const QList<QByteArray> linhas = texto.split('\n');
    for (auto i = linhas.crbegin(); i != linhas.crend(); ++i) {
        const QByteArray linha = i->trimmed();
        if (!linha.isEmpty()) {
            return QString::fromLocal8Bit(linha);
        }
    }
    return {};
}

} // namespace

// The output is read only as fast as the handler takes it, so the program waits on its pipe
// instead of filling our memory.
Result<FimDoProcesso> executarProcesso(const Processo& processo) {
    QProcess programa;
    programa.setProgram(processo.programa);
    programa.setArguments(processo.argumentos);
    programa.setProcessEnvironment(processo.ambiente);
    programa.setStandardInputFile(QProcess::nullDevice());
    programa.start(QIODevice::ReadOnly);
    if (!programa.waitForStarted(-1)) {
        return failure(QStringLiteral("Nao foi possivel iniciar %1: %2")
                           .arg(processo.programa, programa.errorString()));
    }
    FimDoProcesso fim;
    QByteArray erros;
    Clock& relogio = systemClock();
    qint64 ultimaSaida = relogio.steadyMs();
    for (;;) {
        const QByteArray dados = programa.readAllStandardOutput();
        if (!dados.isEmpty()) {
            if (processo.saida) {
                if (const Status recebido = processo.saida(dados.constData(), dados.size());
                    !recebido) {
                    programa.kill();
                    programa.waitForFinished(-1);
                    return failure(recebido.error());
                }
            }
            ultimaSaida = relogio.steadyMs();
        } else if (processo.semSaidaLimiteMs > 0 &&
                   relogio.steadyMs() - ultimaSaida >= processo.semSaidaLimiteMs &&
                   programa.state() != QProcess::NotRunning) {
            programa.kill();
            programa.waitForFinished(-1);
            fim.parado = true;
            fim.ultimaLinhaDeErro = ultimaLinha(erros + programa.readAllStandardError());
            return fim;
        }
        erros += programa.readAllStandardError();
        if (erros.size() > kErrosGuardados) {
            erros = erros.right(kErrosGuardados / 2);
        }
        if (dados.isEmpty() && programa.state() == QProcess::NotRunning) {
            break;
        }
        if (!programa.waitForReadyRead(250) && programa.state() != QProcess::NotRunning) {
            // Nothing came, or the program closed its output before ending.
            programa.waitForFinished(100);
        }
    }
    fim.terminouNormalmente = programa.exitStatus() == QProcess::NormalExit;
    fim.codigoSaida = programa.exitCode();
    fim.ultimaLinhaDeErro = ultimaLinha(erros);
    return fim;
}

} // namespace platform
