// TolvRestaurar: restores a backup archive of the monitor into a database of the server, from a
// terminal, as root. See kUso, and the manual page tolvrestaurar(8).
#include "compactacao/ArquivoZip.h"
#include "db/BancosErp.h"
#include "db/Conexao.h"
#include "log/LogSistema.h"
#include "net/Curl.h"
#include "net/FtpClient.h"
#include "platform/ArquivoSeguro.h"
#include "platform/Entrada.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "restauracao/ArquivosDeBackup.h"
#include "restauracao/ProvaRestauracao.h"
#include "restauracao/Restauracao.h"
#include "settings/uMonitor.h"
#include "tarefas/VigiaBackup.h"
#include "util/uUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// Printed on standard output for --help and on standard error when the arguments do not go
// together. The options and exit codes it promises are decided in main, so the two must change
// together.
const char kUso[] =
    "Uso: tolvrestaurar --listar [--handle H]\n"
    "     tolvrestaurar ARQUIVO --banco NOME [--handle H] [--entrada DUMP.sql]\n"
    "                   [--substituir [--sim]]\n"
    "     tolvrestaurar --help | --version\n"
    "\n"
    "--listar        os arquivos de backup do cliente, do mais novo ao mais antigo: da pasta\n"
    "                local de backup, da pasta da cópia externa e da pasta de backups do\n"
    "                servidor FTP (nome, onde, tamanho, data do dump).\n"
    "ARQUIVO         o caminho de um arquivo .zip, ou um nome da lista (um arquivo do FTP é\n"
    "                baixado para uma pasta temporária privada).\n"
    "--banco NOME    o banco em que o dump é restaurado; o banco original nunca é alterado.\n"
    "--handle H      o cliente, quando o banco do ERP não pode ser lido (depois da perda do\n"
    "                disco): a pasta do FTP guarda os arquivos de todos os clientes.\n"
    "--entrada X     outro dump do arquivo que o mais novo (um arquivo pode ter sobras).\n"
    "--substituir    NOME já existe e deve ser substituído: o dump é restaurado primeiro num\n"
    "                banco temporário, e NOME só é trocado depois, se tudo deu certo; o nome\n"
    "                do banco é pedido de novo no terminal antes.\n"
    "--sim           não pede a confirmação de --substituir (para scripts).\n"
    "\n"
    "O arquivo é conferido inteiro (CRC de cada entrada) antes de qualquer acesso ao servidor.\n"
    "Cada restauração grava linhas \"Restauracao\" no log de atividades. Código de saída 0 quando\n"
    "tudo deu certo, 1 numa falha, 2 num uso errado.\n";

// Set by the signal handler and never cleared. The download's progress handler and the restore's
// interruption callback both read it, so one Ctrl+C ends whichever is running.
std::atomic<bool> g_interrompido{false};

// Only sets the flag: a signal handler may not print, allocate memory or close connections, so the
// cleaning up is left to the normal failure path.
extern "C" void aoInterromper(int) {
    g_interrompido = true;
}

// Messages go to standard error, which keeps standard output for the list and the final result
// when it is sent to a file or a pipe.
void mensagem(const QString& texto) {
    std::fprintf(stderr, "tolvrestaurar: %s\n", qPrintable(texto));
}

// Decimal megabytes with a comma, as the messages are in Portuguese: 1234567 bytes give "1,2 MB".
QString megabytes(qint64 bytes) {
    return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1)
               .replace(QLatin1Char('.'), QLatin1Char(',')) +
           QStringLiteral(" MB");
}

// Minutes are not turned into hours: 3725 seconds give "62:05". The seconds are padded to two
// digits.
QString duracao(qint64 segundos) {
    return QStringLiteral("%1:%2").arg(segundos / 60).arg(segundos % 60, 2, 10, QLatin1Char('0'));
}

// The bytes applied of the total, the rate and the time left: a bar redrawn in place on a
// terminal, a line every tenth otherwise (a log, a pipe).
class Progresso {
public:
    // Standard error is the stream tested, because the bar is written there; standard output may
    // be redirected without changing it. The clock for the rate starts here, not at the first
    // byte.
    explicit Progresso(QString titulo)
        : m_titulo(std::move(titulo)), m_terminal(::isatty(STDERR_FILENO) == 1) {
        m_tempo.start();
    }

    void operator()(qint64 feito, qint64 total) {
        const qint64 agora = m_tempo.elapsed();
        // With an unknown or zero total the tenth stays 0 and the end is never recognised, which
        // also avoids dividing by zero.
        const int decimo = total > 0 ? static_cast<int>(feito * 10 / total) : 0;
        const bool fim = total > 0 && feito >= total;
        // Chooses whether this call is shown. The end is shown once, however often it is reported:
        // the restore reports it again when the archive gives its last, empty read. Before the
        // end, a terminal is redrawn at most every 200 ms, and a log gets a line only when the
        // tenth grows: of 200 MB, 19 MB is still tenth 0 and 20 MB is tenth 1.
        if (fim ? m_fimMostrado
                : (m_terminal ? agora - m_ultimo < 200 : decimo <= m_ultimoDecimo)) {
            return;
        }
        m_fimMostrado = fim;
        m_ultimo = agora;
        m_ultimoDecimo = decimo;
        // At least one millisecond, so that a first call in the same instant does not divide by
        // zero.
        const double segundos = std::max<double>(agora, 1) / 1000.0;
        const double taxa = static_cast<double>(feito) / segundos;
        const int porcento = total > 0 ? static_cast<int>(feito * 100 / total) : 0;
        // Assumes the average rate so far will hold: 50 MB of 200 MB in 10 s is 5 MB/s, so the 150
        // MB left take 30 s, shown as "0:30". Without a rate or a total it is 0.
        const qint64 faltam =
            taxa > 0 && total > feito ? static_cast<qint64>((total - feito) / taxa) : 0;
        const QString texto = QStringLiteral("%1 %2% %3 de %4, %5/s, faltam %6")
                                  .arg(m_titulo)
                                  .arg(porcento, 3)
                                  .arg(megabytes(feito), megabytes(total),
                                       megabytes(static_cast<qint64>(taxa)), duracao(faltam));
        if (m_terminal) {
            const int largura = 30;
            // Rounded down to whole cells: 50 MB of 200 MB fills 7 of the 30 and leaves 23 dots,
            // so the bar is full only at the end.
            const int cheio = total > 0 ? static_cast<int>(feito * largura / total) : 0;
            const QString barra =
                QString(cheio, QLatin1Char('#')) + QString(largura - cheio, QLatin1Char('.'));
            // The carriage return goes back to the start of the line, and the escape sequence
            // erases what a longer earlier text left after the new one. No newline is written,
            // which m_aberta remembers.
            std::fprintf(stderr, "\r[%s] %s\033[K", qPrintable(barra), qPrintable(texto));
            m_aberta = true;
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(texto));
        }
        std::fflush(stderr);
    }

    // Ends the line of the bar, so that the next message starts on a line of its own. It does
    // nothing when no bar is open, so calling it again is harmless.
    void concluir() {
        if (m_aberta) {
            std::fputc('\n', stderr);
            m_aberta = false;
        }
    }

private:
    QString m_titulo;
    bool m_terminal;
    QElapsedTimer m_tempo;
    // Lies far enough back for the first call to pass the 200 ms test even at time 0.
    qint64 m_ultimo = -1000;
    // Below tenth 0, so that a log gets a line at the start as well.
    int m_ultimoDecimo = -1;
    bool m_fimMostrado = false;
    bool m_aberta = false;
};

// `monitor` is a reference into `modulos`, which must therefore stay declared before it. The
// functions here take the whole by reference, as a copy would still refer to the first object's
// monitor.
struct Instalacao {
    tarefas::ModulosDoServico modulos;
    TdmMonitor& monitor = modulos.monitor;
    int handle = 0;
};

// The client's handle: --handle, else the ERP database's, as for the backup. Nothing and the
// reason when neither can be had.
std::optional<int> lerHandle(Instalacao& inst, const platform::Argumentos& args) {
    if (args.temValor("--handle")) {
        bool ok = false;
        const int h = args.valor("--handle").toInt(&ok);
        // Text that is no number, and numbers below 1, are refused. An explicit handle that is
        // wrong does not fall back to the one in the database, which could be another client's.
        if (!ok || h < 1) {
            mensagem(QStringLiteral("--handle deve ser um número maior que 0"));
            return std::nullopt;
        }
        return h;
    }
    const QString banco = db::bancoPadraoErp(inst.monitor.utils());
    QString motivo;
    // Stays 0 when the connection or the reading throws, so the test after the block covers both
    // an exception and an unusable value, with the reason in `motivo`.
    int h = 0;
    try {
        db::ConexaoPropria conexao(QStringLiteral("handle"), db::servidorErp(inst.monitor.utils()),
                                   banco, inst.monitor.instalacao);
        h = db::lerIdentidade(conexao.get()).handle;
        if (h < 1) {
            motivo = QStringLiteral("o handle no banco é %1").arg(h);
        }
    } catch (const std::exception& e) {
        motivo = platform::mensagemDe(e);
    }
    if (h >= 1) {
        return h;
    }
    mensagem(QStringLiteral("o handle do cliente não pôde ser lido do banco do ERP %1 (%2): "
                            "informe --handle H (a pasta de backups do FTP guarda os arquivos de "
                            "todos os clientes)")
                 .arg(banco, motivo));
    return std::nullopt;
}

// The external copy folder, unless it is the local one (the default of a fresh installation).
QString pastaExterna(const TdmMonitor& monitor) {
    // Canonical paths are compared, so a symbolic link to the local folder counts as the same
    // folder and its archives are not listed twice. Two folders that both do not exist also
    // compare equal, their canonical paths being empty.
    const QString externo = monitor.gBackupExterno;
    if (externo.isEmpty() || QFileInfo(externo).canonicalFilePath() ==
                                 QFileInfo(monitor.gBackupDestino).canonicalFilePath()) {
        return {};
    }
    return externo;
}

// The one place that gives the folder on the server, so that the list and the download look in the
// same one.
QString conectarFtp(TdmMonitor& monitor) {
    return monitor.conectarFTP(QStringLiteral("/web/monitor/bancodados"), true);
}

int listar(Instalacao& inst) {
    TdmMonitor& monitor = inst.monitor;
    QList<restauracao::ArquivoDeBackup> arquivos =
        restauracao::listarPasta(monitor.gBackupDestino, inst.handle, restauracao::Lugar::Local);
    arquivos +=
        restauracao::listarPasta(pastaExterna(monitor), inst.handle, restauracao::Lugar::Externo);
    int codigo = 0;
    // A server that cannot be reached does not hide the archives on disk: the reason is told, the
    // list is still printed, and the exit code becomes 1 to show that it is incomplete.
    try {
        conectarFtp(monitor);
        arquivos += restauracao::listarFtp(monitor.idftpAtu, inst.handle);
    } catch (const std::exception& e) {
        mensagem(QStringLiteral("os arquivos do FTP não puderam ser listados: ") +
                 platform::mensagemDe(e));
        codigo = 1;
    }
    monitor.idftpAtu.disconnect();
    // The three sources were appended one after another; the order promised in the heading comes
    // only from this step.
    restauracao::ordenar(arquivos);
    std::printf("Arquivos de backup do cliente %d, do mais novo ao mais antigo:\n", inst.handle);
    std::printf("%-30s %-8s %12s  %s\n", "NOME", "ONDE", "TAMANHO", "DUMP");
    for (const restauracao::ArquivoDeBackup& a : arquivos) {
        // An archive whose dump date is not known stays in the list, with "?" and the problem
        // found instead of the date.
        const QString dump = a.dataDoDump.isValid()
                                 ? a.dataDoDump.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
                                       QStringLiteral(" (") + a.dump + QLatin1Char(')')
                                 : QStringLiteral("? (") + a.problema + QLatin1Char(')');
        // A negative size stands for one that is not known and is shown as "?".
        std::printf("%-30s %-8s %12s  %s\n", qPrintable(a.nome),
                    qPrintable(restauracao::nomeDoLugar(a.lugar)),
                    qPrintable(a.tamanho >= 0 ? megabytes(a.tamanho) : QStringLiteral("?")),
                    qPrintable(dump));
    }
    if (arquivos.isEmpty()) {
        std::printf("(nenhum)\n");
    }
    return codigo;
}

void registrar(const Instalacao& inst, const QString& descricao, const QString& resultado,
               const QString& excecao) {
    // A log line that cannot be written is only told on the terminal: the log may be out of reach
    // exactly when a restore is needed, and must not stop it.
    try {
        inst.monitor.logSistemaMonitor(inst.handle, QStringLiteral("Restauracao"), descricao,
                                       resultado, excecao);
    } catch (const std::exception& e) {
        mensagem(QStringLiteral("a linha do log de atividades não pôde ser gravada: ") +
                 platform::mensagemDe(e));
    }
}

// Asks for the database's name again: the one check between a typo and a lost database.
bool confirmar(const QString& banco) {
    std::fprintf(stderr,
                 "O banco %s já existe e será substituído pelo conteúdo do backup.\n"
                 "Para confirmar, digite o nome do banco: ",
                 qPrintable(banco));
    std::fflush(stderr);
    std::string linha;
    // The end of the input counts as a refusal: a script that runs with no input and without --sim
    // replaces nothing.
    if (!std::getline(std::cin, linha)) {
        std::fputc('\n', stderr);
        return false;
    }
    // Blanks around the answer are ignored, but case matters: "Loja" does not confirm "loja".
    return QString::fromStdString(linha).trimmed() == banco;
}

int restaurar(Instalacao& inst, const platform::Argumentos& args) {
    TdmMonitor& monitor = inst.monitor;
    const QString pedido = args.operandos.first();
    const QString banco = args.valor("--banco");
    // The same text goes into the opening line and the closing one, "Realizado" or "Erro", so that
    // they can be matched in the log. Only the file name is kept of a path.
    const QString descricao =
        QStringLiteral("Restauracao de %1 no banco %2").arg(QFileInfo(pedido).fileName(), banco);
    registrar(inst, descricao, QStringLiteral("Inicio"), {});
    // The failures below leave through here, so that the "Inicio" line gets its "Erro" line and
    // the exit code is 1.
    const auto falhou = [&](const QString& motivo) {
        registrar(inst, descricao, QStringLiteral("Erro"), motivo);
        mensagem(motivo);
        return 1;
    };

    // The archive: a path, or a name of the list (local folder, external copy, FTP server).
    QString arquivo;
    // Lives until the function returns, because the folder is deleted with this object and the
    // restore still reads the archive from it. It stays empty when nothing is downloaded.
    std::optional<QTemporaryDir> baixados;
    // A slash makes it a path: "./x.zip" is the file in the current folder, while "x.zip" is
    // looked for in the backup folders and then on the FTP server.
    if (pedido.contains(QLatin1Char('/'))) {
        arquivo = pedido;
    } else {
        // The local folder comes first, so when both hold the name its copy is used, and the
        // server is asked only when neither has it.
        for (const QString& pasta : {monitor.gBackupDestino, pastaExterna(monitor)}) {
            const QString caminho = pasta.isEmpty() ? QString() : QDir(pasta).filePath(pedido);
            if (!caminho.isEmpty() && platform::arquivoRegular(caminho)) {
                arquivo = caminho;
                break;
            }
        }
        if (arquivo.isEmpty()) {
            try {
                conectarFtp(monitor);
                // Asked before the download because its size serves as the total when the transfer
                // does not give one.
                const net::FtpClient::RemoteFileInfo info = monitor.idftpAtu.fileInfo(pedido);
                baixados.emplace(
                    QDir(platform::tempDir()).filePath(QStringLiteral("tolvrestaurar-XXXXXX")));
                if (!baixados->isValid()) {
                    return falhou(QStringLiteral("a pasta temporária não pôde ser criada em %1: %2")
                                      .arg(platform::tempDir(), baixados->errorString()));
                }
                arquivo = baixados->filePath(pedido);
                Progresso progresso(QStringLiteral("Baixando do FTP"));
                // The handler refers to locals of this block, so it is taken off the client after
                // the transfer and on both failure paths; left in place, a later transfer would
                // call it with those locals gone.
                monitor.idftpAtu.setProgressHandler([&](qint64 feito, qint64 total) {
                    if (g_interrompido) {
                        // The handler returns nothing, so throwing is its way of ending the
                        // download; the message then goes through `falhou` like any other failure.
                        throw platform::Error(QStringLiteral("restauração interrompida"));
                    }
                    progresso(feito, total > 0 ? total : info.size);
                });
                monitor.idftpAtu.retrieve(pedido, arquivo);
                monitor.idftpAtu.setProgressHandler({});
                progresso.concluir();
                monitor.idftpAtu.disconnect();
            } catch (const net::FtpError& e) {
                monitor.idftpAtu.setProgressHandler({});
                return falhou(e.remoteFileMissing()
                                  ? QStringLiteral("o arquivo %1 não está na pasta local, na pasta "
                                                   "externa nem no FTP")
                                        .arg(pedido)
                                  : e.mensagem());
            } catch (const std::exception& e) {
                monitor.idftpAtu.setProgressHandler({});
                return falhou(platform::mensagemDe(e));
            }
        }
    }
    // Applies to an archive from any source; a path given by hand may name a folder or a device.
    if (!platform::arquivoRegular(arquivo)) {
        return falhou(QStringLiteral("%1 não é um arquivo comum (ou não existe)").arg(arquivo));
    }

    // Whole, before the server is touched.
    std::fprintf(stderr, "Conferindo %s...\n", qPrintable(arquivo));
    // Checked here so that a damaged archive is reported before the restore begins; `verificado`
    // below then spares restaurar a second reading of the whole file.
    try {
        compactacao::verificarZip(arquivo);
    } catch (const std::exception& e) {
        return falhou(platform::mensagemDe(e));
    }

    restauracao::Servidor servidor{db::servidorErp(monitor.utils()), monitor.instalacao,
                                   monitor.gCaminhoData};
    restauracao::Pedido p;
    p.arquivo = arquivo;
    p.entrada = args.valor("--entrada");
    p.banco = banco;
    p.substituir = args.tem("--substituir");
    // With --sim the callback stays unset, which restaurar takes as agreement.
    if (!args.tem("--sim")) {
        p.confirmar = confirmar;
    }
    p.verificado = true;
    Progresso progresso(QStringLiteral("Restaurando"));
    // By reference, since std::function would otherwise keep a copy: the bar would be drawn by the
    // copy, and concluir below would find no open line in this object.
    p.progresso = std::ref(progresso);
    // The restore asks this before each read of the archive; a "true" makes the import fail, and
    // the database created for it is dropped.
    p.interrompido = [] { return g_interrompido.load(); };
    QElapsedTimer tempo;
    tempo.start();
    const platform::Result<restauracao::Resultado> feito = restauracao::restaurar(servidor, p);
    // Comes before the result is looked at, so that an error message does not land on the line of
    // the bar.
    progresso.concluir();
    if (!feito) {
        return falhou(feito.error());
    }
    // Reads, for example, "loja.sql (do banco loja), 250,0 MB em 42 s", with the replacement added
    // at the end only when there was one.
    const QString resumo =
        QStringLiteral("%1 (do banco %2), %3 em %4 s%5")
            .arg(feito->entrada, feito->bancoOriginal, megabytes(feito->bytes))
            .arg(tempo.elapsed() / 1000)
            .arg(feito->substituido ? QStringLiteral(", substituindo o banco anterior")
                                    : QString());
    // The remark about the client that was passed over goes into the log line only, not into the
    // result printed below.
    registrar(inst, descricao, QStringLiteral("Realizado"),
              feito->aviso.isEmpty() ? resumo : resumo + QStringLiteral("; ") + feito->aviso);
    std::printf("Restaurado no banco %s: %s\n", qPrintable(banco), qPrintable(resumo));
    // These databases may hold the only copy of their content, so they are named for the
    // technician to decide on, and the exit code stays 0.
    for (const QString& sobra : feito->sobrasAnteriores) {
        mensagem(QStringLiteral("atenção: o banco %1 guarda o conteúdo que uma substituição "
                                "interrompida tirou de um banco; confira-o e apague-o quando não "
                                "for mais preciso")
                     .arg(sobra));
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // Comes first, so that files created later, such as a downloaded archive, start out with the
    // restricted permissions.
    platform::restringirUmask();
    platform::Argumentos args;
    if (!platform::entradaAceita(
            "tolvrestaurar", argc, argv,
            {{"--listar", "--substituir", "--sim", "--help", "-h", "--version"},
             {"--banco", "--handle", "--entrada"},
             1},
            kUso, args)) {
        return 2;
    }
    // Help and version are answered before the configuration is read, so they work on a machine
    // where nothing is set up.
    if (args.tem("--help") || args.tem("-h")) {
        std::fputs(kUso, stdout);
        return 0;
    }
    if (args.tem("--version")) {
        std::printf("TolvRestaurar %s\n", TOLV_VERSAO);
        return 0;
    }
    const bool listando = args.tem("--listar");
    // The list takes no operand and no option of the restore; a restore needs exactly one archive
    // and --banco. --sim alone is refused because there would be nothing to confirm: "x.zip
    // --banco loja --sim" ends with 2. --handle goes with both.
    const bool combina = listando ? args.operandos.isEmpty() && !args.temValor("--banco") &&
                                        !args.temValor("--entrada") && !args.tem("--substituir") &&
                                        !args.tem("--sim")
                                  : args.operandos.size() == 1 && args.temValor("--banco") &&
                                        (!args.tem("--sim") || args.tem("--substituir"));
    if (!combina) {
        std::fputs(kUso, stderr);
        return 2;
    }
    // The name goes to the server: anything but a plain name is refused before anything runs.
    if (!listando) {
        // restaurar makes the same check, but only after the archive was found, perhaps
        // downloaded, and read; here a bad name costs nothing and counts as wrong use.
        if (const platform::Status aceito = restauracao::nomeDeBancoAceito(args.valor("--banco"));
            !aceito) {
            mensagem(aceito.error());
            return 2;
        }
        // The companion service drops its scratch database at every start and every proof.
        if (args.valor("--banco").compare(restauracao::kBancoDeProva, Qt::CaseInsensitive) == 0) {
            mensagem(QStringLiteral("o banco \"%1\" é o do teste de restauração do serviço, "
                                    "apagado a cada teste: não se restaura nele")
                         .arg(args.valor("--banco")));
            return 2;
        }
    }

    struct sigaction acao {};
    acao.sa_handler = aoInterromper;
    // Only the flag stops the restore, between pieces; a call in flight (a rename of the
    // replacement on the server's connection) must not end half way on EINTR.
    acao.sa_flags = SA_RESTART;
    sigemptyset(&acao.sa_mask);
    ::sigaction(SIGINT, &acao, nullptr);
    ::sigaction(SIGTERM, &acao, nullptr);

    // Qt sees none of the arguments: they were checked above.
    int argcQt = 1;
    // The application keeps a reference to argcQt, so that variable must live as long as it does.
    QCoreApplication app(argcQt, argv);
    // Must come before any use of libcurl, and so before the monitor, which holds the FTP client,
    // is created.
    net::inicializarCurl();
    Instalacao inst;
    try {
        // A failure here is told but does not end the run. lerHandle decides next, and with
        // --handle it needs nothing from the ERP database.
        inst.monitor.preencherVarGlobais();
    } catch (const std::exception& e) {
        mensagem(platform::mensagemDe(e));
    }
    const std::optional<int> handle = lerHandle(inst, args);
    if (!handle) {
        return 1;
    }
    // Must be set before either branch: the list filters the archives by it, and the activity log
    // lines are written under it.
    inst.handle = *handle;
    return listando ? listar(inst) : restaurar(inst, args);
}
