#include "platform/Processo.h"

#include "platform/Clock.h"

#include <QFileInfo>
#include <QProcess>
#include <unistd.h>

namespace platform {

namespace {

// Enough of the standard error for its last lines; a program that writes more keeps only them.
constexpr qsizetype kErrosGuardados = 8192;
// The input is handed on in pieces of this size, and no more than this is held for the program.
constexpr qsizetype kPedacoDeEntrada = 1024 * 1024;
constexpr qint64 kEntradaPendente = 4 * 1024 * 1024;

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
// instead of filling our memory; the input is written only as fast as the program takes it.
Result<FimDoProcesso> executarProcesso(const Processo& processo) {
    QProcess programa;
    programa.setProgram(processo.programa);
    programa.setArguments(processo.argumentos);
    programa.setProcessEnvironment(processo.ambiente);
    const bool comEntrada = static_cast<bool>(processo.entrada);
    if (!comEntrada) {
        programa.setStandardInputFile(QProcess::nullDevice());
    }
    if (processo.saidaDescritor >= 0) {
        programa.setStandardOutputFile(QProcess::nullDevice());
        const int descritor = processo.saidaDescritor;
        // In the child, between fork and exec: dup2 alone, which is safe there. A failure leaves
        // the output on /dev/null, and the caller finds the file empty.
        programa.setChildProcessModifier([descritor] { ::dup2(descritor, STDOUT_FILENO); });
    }
    programa.start(comEntrada ? QIODevice::ReadWrite : QIODevice::ReadOnly);
    if (!programa.waitForStarted(-1)) {
        return failure(QStringLiteral("Nao foi possivel iniciar %1: %2")
                           .arg(processo.programa, programa.errorString()));
    }
    const auto encerrar = [&programa] {
        programa.kill();
        programa.waitForFinished(-1);
    };
    FimDoProcesso fim;
    QByteArray erros;
    Clock& relogio = systemClock();
    qint64 ultimoProgresso = relogio.steadyMs();
    bool entradaAberta = comEntrada;
    bool entradaRecusada = false;
    QByteArray pedaco(comEntrada ? kPedacoDeEntrada : 0, Qt::Uninitialized);
    qint64 pendenteAntes = 0;
    qint64 ultimaMedida = processo.progresso ? processo.progresso() : 0;
    for (;;) {
        if (processo.progresso) {
            if (const qint64 medida = processo.progresso(); medida != ultimaMedida) {
                ultimaMedida = medida;
                ultimoProgresso = relogio.steadyMs();
            }
        }
        if (entradaAberta && programa.state() == QProcess::Running) {
            // What the program took since the last look counts as progress.
            if (programa.bytesToWrite() < pendenteAntes) {
                ultimoProgresso = relogio.steadyMs();
            }
            while (entradaAberta && programa.bytesToWrite() < kEntradaPendente) {
                const Result<qsizetype> lidos = processo.entrada(pedaco.data(), pedaco.size());
                if (!lidos) {
                    encerrar();
                    return failure(lidos.error());
                }
                if (*lidos == 0) {
                    programa.closeWriteChannel();
                    entradaAberta = false;
                } else if (programa.write(pedaco.constData(), *lidos) != *lidos) {
                    // The program takes no more input: it is left to end and say why; an end
                    // that reports success without the rest is no success.
                    entradaRecusada = true;
                    entradaAberta = false;
                }
            }
            pendenteAntes = programa.bytesToWrite();
        }
        const QByteArray dados = programa.readAllStandardOutput();
        if (!dados.isEmpty()) {
            if (processo.saida) {
                if (const Status recebido = processo.saida(dados.constData(), dados.size());
                    !recebido) {
                    encerrar();
                    return failure(recebido.error());
                }
            }
            ultimoProgresso = relogio.steadyMs();
        } else if (processo.semSaidaLimiteMs > 0 &&
                   relogio.steadyMs() - ultimoProgresso >= processo.semSaidaLimiteMs &&
                   programa.state() != QProcess::NotRunning) {
            encerrar();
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
        if (entradaAberta && programa.bytesToWrite() > 0) {
            programa.waitForBytesWritten(250);
        } else if (!programa.waitForReadyRead(250) && programa.state() != QProcess::NotRunning) {
            // Nothing came, or the program closed its output before ending.
            programa.waitForFinished(100);
        }
    }
    fim.terminouNormalmente = programa.exitStatus() == QProcess::NormalExit;
    fim.codigoSaida = programa.exitCode();
    fim.ultimaLinhaDeErro = ultimaLinha(erros);
    if (entradaRecusada && fim.terminouNormalmente && fim.codigoSaida == 0) {
        return failure(QStringLiteral("%1 terminou sem receber toda a entrada: %2")
                           .arg(QFileInfo(processo.programa).fileName(), programa.errorString()));
    }
    return fim;
}

} // namespace platform
