#include "platform/Processo.h"

#include "platform/Clock.h"
#include "platform/Error.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <exception>
#include <memory>

namespace platform {

namespace {

// Enough of the standard error for its last lines; a program that writes more keeps only them.
constexpr qsizetype kErrosGuardados = 8192;

struct Execucao {
    FimDoProcesso fim;
    QString falha;
};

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

// On the runner's thread, which owns the QProcess: the output is read only as fast as the
// handler takes it, so the program waits on its pipe instead of filling our memory.
void rodar(const Processo& processo, Execucao& execucao) {
    QProcess programa;
    programa.setProgram(processo.programa);
    programa.setArguments(processo.argumentos);
    programa.setProcessEnvironment(processo.ambiente);
    programa.setStandardInputFile(QProcess::nullDevice());
    programa.start(QIODevice::ReadOnly);
    if (!programa.waitForStarted(-1)) {
        execucao.falha = QStringLiteral("Nao foi possivel iniciar %1: %2")
                             .arg(processo.programa, programa.errorString());
        return;
    }
    QByteArray erros;
    Clock& relogio = systemClock();
    qint64 ultimaSaida = relogio.steadyMs();
    try {
        for (;;) {
            const QByteArray dados = programa.readAllStandardOutput();
            if (!dados.isEmpty()) {
                if (processo.saida) {
                    processo.saida(dados.constData(), dados.size());
                }
                ultimaSaida = relogio.steadyMs();
            } else if (processo.semSaidaLimiteMs > 0 &&
                       relogio.steadyMs() - ultimaSaida >= processo.semSaidaLimiteMs &&
                       programa.state() != QProcess::NotRunning) {
                programa.kill();
                programa.waitForFinished(-1);
                execucao.fim.parado = true;
                execucao.fim.ultimaLinhaDeErro =
                    ultimaLinha(erros + programa.readAllStandardError());
                return;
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
    } catch (const std::exception& e) {
        execucao.falha = mensagemDe(e);
        programa.kill();
        programa.waitForFinished(-1);
        return;
    }
    execucao.fim.terminouNormalmente = programa.exitStatus() == QProcess::NormalExit;
    execucao.fim.codigoSaida = programa.exitCode();
    execucao.fim.ultimaLinhaDeErro = ultimaLinha(erros);
}

} // namespace

Result<FimDoProcesso> executarProcesso(const Processo& processo) {
    Execucao execucao;
    std::unique_ptr<QThread> corredor(QThread::create([&] { rodar(processo, execucao); }));
    corredor->start();
    std::exception_ptr falhaAoEsperar;
    while (!corredor->wait(QDeadlineTimer(processo.intervaloMs))) {
        if (processo.enquantoEspera && !falhaAoEsperar) {
            try {
                processo.enquantoEspera();
            } catch (...) {
                // The program still runs on our thread: it is waited for before this leaves.
                falhaAoEsperar = std::current_exception();
            }
        }
    }
    if (falhaAoEsperar) {
        std::rethrow_exception(falhaAoEsperar);
    }
    if (!execucao.falha.isEmpty()) {
        return failure(execucao.falha);
    }
    return execucao.fim;
}

} // namespace platform
