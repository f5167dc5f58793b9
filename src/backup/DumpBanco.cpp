#include "backup/DumpBanco.h"

#include "backup/Backup.h"
#include "backup/ReleDoDump.h"
#include "mail/Alertas.h"
#include "platform/ArquivoSeguro.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Processo.h"
#include "settings/uMonitor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace dump {

namespace {

const QStringList kFerramentas{QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")};

// The closing comment the tool writes when it has dumped everything it was asked for.
constexpr char kConclusao[] = "-- Dump completed";
// Enough of a dump's end for its closing line.
constexpr qsizetype kFinalGuardado = 256;
// What the copy of a dump written to its file reads of it at a time.
constexpr qsizetype kPedacoDaCopia = 1024 * 1024;

} // namespace

QProcessEnvironment ambienteDaFerramenta() {
    const QProcessEnvironment nosso = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment ambiente;
    ambiente.insert(QStringLiteral("PATH"), QString::fromLatin1(platform::kPathSeguro));
    for (const char* nome : {"LANG", "LC_ALL", "LC_MESSAGES", "TZ", "TMPDIR"}) {
        const QString chave = QString::fromLatin1(nome);
        if (nosso.contains(chave)) {
            ambiente.insert(chave, nosso.value(chave));
        }
    }
    return ambiente;
}

namespace {

QByteArray aspas(const QString& valor) {
    QByteArray texto;
    for (const char c : valor.toUtf8()) {
        switch (c) {
        case '\\':
            texto += "\\\\";
            break;
        case '"':
            texto += "\\\"";
            break;
        case '\n':
            texto += "\\n";
            break;
        case '\r':
            texto += "\\r";
            break;
        case '\t':
            texto += "\\t";
            break;
        default:
            texto += c;
        }
    }
    return '"' + texto + '"';
}

} // namespace

namespace {

// The first of `nomes` in the "bin" folder beside the data folder that only root may change,
// else in the safe PATH; `oQue` names it in the reason when there is none.
platform::Result<Ferramenta> localizar(const QString& pastaDados, const QStringList& nomes,
                                       const QString& oQue) {
    QString recusa;
    if (!pastaDados.isEmpty()) {
        // The data folder itself need not exist: only its parent's bin folder counts.
        const QString bin =
            QDir::cleanPath(QFileInfo(QDir::cleanPath(pastaDados)).path() + QStringLiteral("/bin"));
        for (const QString& nome : nomes) {
            const QString candidato = QDir(bin).filePath(nome);
            const QFileInfo info(candidato);
            if (!info.exists() && !info.isSymLink()) {
                continue;
            }
            // Whoever may change the tool or a folder above it would run code as root.
            const platform::Result<QString> confiavel = platform::programaConfiavel(candidato);
            if (confiavel) {
                return Ferramenta{*confiavel, {}};
            }
            if (recusa.isEmpty()) {
                recusa =
                    QStringLiteral("Ferramenta %1 nao usada: %2").arg(candidato, confiavel.error());
            }
        }
    }
    for (const QString& nome : nomes) {
        const platform::Result<QString> segura = platform::programaNoPathSeguro(nome);
        if (segura) {
            return Ferramenta{*segura, recusa.isEmpty()
                                           ? QString()
                                           : recusa + QStringLiteral("; usada ") + *segura};
        }
    }
    QString motivo = QStringLiteral("%1 nao encontrada na pasta bin ao lado de %2 nem em %3")
                         .arg(oQue, pastaDados, QString::fromLatin1(platform::kPathSeguro));
    if (!recusa.isEmpty()) {
        motivo += QStringLiteral("; ") + recusa;
    }
    return platform::failure(motivo);
}

} // namespace

platform::Result<Ferramenta> localizarFerramenta(const QString& pastaDados) {
    return localizar(pastaDados, kFerramentas,
                     QStringLiteral("Ferramenta de dump (mariadb-dump ou mysqldump)"));
}

platform::Result<Ferramenta> localizarCliente(const QString& pastaDados) {
    return localizar(pastaDados, {QStringLiteral("mariadb"), QStringLiteral("mysql")},
                     QStringLiteral("Cliente do banco de dados (mariadb ou mysql)"));
}

platform::Result<QString> gravarArquivoDeOpcoes(const QString& pasta, const QString& senha) {
    QFile arquivo;
    const platform::Result<QString> caminho = platform::criarTemporario(
        arquivo, pasta, QStringLiteral("acesso-"), QStringLiteral(".cnf"));
    if (!caminho) {
        return caminho;
    }
    const QByteArray conteudo = arquivoDeOpcoes(senha);
    if (arquivo.write(conteudo) != conteudo.size() || !arquivo.flush()) {
        const QString motivo = arquivo.errorString();
        arquivo.close();
        QFile::remove(*caminho);
        return platform::failure(
            QStringLiteral("Nao foi possivel gravar %1: %2").arg(*caminho, motivo));
    }
    arquivo.close();
    return caminho;
}

QStringList opcoesDoDump() {
    return {
        // A consistent snapshot of the InnoDB tables without locking them: the ERP's users go on
        // working while the dump reads.
        QStringLiteral("--single-transaction"),
        // Row by row from the server, never a whole table in the tool's memory.
        QStringLiteral("--quick"),
        QStringLiteral("--routines"),
        QStringLiteral("--events"),
        QStringLiteral("--triggers"),
        // Binary columns (the company's logo) written as hex restore byte for byte.
        QStringLiteral("--hex-blob"),
        QStringLiteral("--default-character-set=utf8mb4"),
    };
}

QByteArray arquivoDeOpcoes(const QString& senha) {
    QByteArray texto = "[client]\nuser=root\n";
    if (!senha.isEmpty()) {
        texto += "password=" + aspas(senha) + '\n';
    }
    return texto;
}

bool terminaComConclusao(const QByteArray& finalDoDump) {
    const QByteArray texto = finalDoDump.trimmed();
    const qsizetype inicio = texto.lastIndexOf('\n') + 1;
    return texto.mid(inicio).startsWith(kConclusao);
}

bool arquivoCompleto(const QString& caminho) {
    // Without following a link, and without waiting for a writer should a FIFO have taken the
    // name since the folder was listed.
    const int fd = ::open(QFile::encodeName(caminho).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    QByteArray fim;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        const off_t tamanho = std::min<off_t>(info.st_size, kFinalGuardado);
        fim.resize(tamanho);
        const ssize_t lidos = ::pread(fd, fim.data(), tamanho, info.st_size - tamanho);
        fim.resize(lidos < 0 ? 0 : lidos);
    }
    ::close(fd);
    return terminaComConclusao(fim);
}

QString nomeLivre(const QString& pasta, const QString& momento) {
    for (int n = 1;; ++n) {
        const QString nome = n == 1 ? momento + QStringLiteral(".sql")
                                    : QStringLiteral("%1-%2.sql").arg(momento).arg(n);
        struct stat info {};
        if (::lstat(QFile::encodeName(QDir(pasta).filePath(nome)).constData(), &info) != 0) {
            return nome;
        }
    }
}

} // namespace dump

namespace {

// The tool's last words, checked before the dump counts: a dump that failed half way still
// leaves a file behind.
platform::Status conferirFim(const platform::FimDoProcesso& fim, qint64 tamanho,
                             const QByteArray& finalDoDump) {
    const QString linha = fim.ultimaLinhaDeErro;
    const auto comLinha = [&linha](const QString& texto) {
        return platform::failure(linha.isEmpty() ? texto : texto + QStringLiteral(": ") + linha);
    };
    if (!fim.terminouNormalmente) {
        return comLinha(QStringLiteral("A ferramenta de dump terminou de forma anormal"));
    }
    if (fim.codigoSaida != 0) {
        return platform::failure(
            linha.isEmpty() ? QStringLiteral("A ferramenta de dump terminou com o codigo %1")
                                  .arg(fim.codigoSaida)
                            : linha);
    }
    if (tamanho == 0) {
        return comLinha(QStringLiteral("O arquivo de dump ficou vazio"));
    }
    if (!dump::terminaComConclusao(finalDoDump)) {
        return comLinha(QStringLiteral("O dump terminou sem a linha final \"-- Dump completed\""));
    }
    return platform::done();
}

// Minutes as the settings may hold them ("30", "0,5"), for the log.
QString textoMinutos(double minutos) {
    return QString::number(minutos, 'g', 6).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Ends the server session the tool used: a tool killed while it waited for a lock leaves its
// session waiting on the server, holding what it had taken. Done when the session is gone or
// ended; else why it could not be.
platform::Status encerrarSessao(const QSqlDatabase& conexao, qint64 sessao) {
    if (sessao <= 0) {
        return platform::failure(QStringLiteral("a sessao nao foi identificada"));
    }
    QSqlQuery fim(conexao);
    // 1094: the session ended by itself meanwhile.
    if (!fim.exec(QStringLiteral("KILL CONNECTION %1").arg(sessao)) &&
        fim.lastError().nativeErrorCode() != QLatin1String("1094")) {
        return platform::failure(fim.lastError().text());
    }
    return platform::done();
}

// Where a local server's socket is when the installation names none, as the tool and the
// database driver assume.
const QString kSocketPadrao = QStringLiteral("/run/mysqld/mysqld.sock");

// The server as the tool would reach it: the installation's socket (or the usual one) for
// "localhost", else host and port over TCP.
dump::Rele::Servidor servidorDe(const QSqlDatabase& conexao, const ConfigInstalacao& instalacao) {
    dump::Rele::Servidor servidor;
    const QString host = conexao.hostName();
    if (host == QLatin1String("localhost")) {
        servidor.socket = instalacao.bancoSocket.isEmpty() ? kSocketPadrao : instalacao.bancoSocket;
    } else {
        servidor.host = host;
        servidor.porta = conexao.port();
    }
    return servidor;
}

// Removes a file of this dump when the scope ends, unless it was kept: a temporary dump or the
// password file must not outlive the dump, however it ends.
class Descartavel {
public:
    explicit Descartavel(QString caminho) : m_caminho(std::move(caminho)) {}
    ~Descartavel() {
        if (!m_caminho.isEmpty()) {
            QFile::remove(m_caminho);
        }
    }
    Descartavel(const Descartavel&) = delete;
    Descartavel& operator=(const Descartavel&) = delete;
    void manter() { m_caminho.clear(); }

private:
    QString m_caminho;
};

} // namespace

namespace dump {

platform::Result<FimDaFerramenta> executarFerramenta(const QSqlDatabase& conexao,
                                                     const ConfigInstalacao& instalacao,
                                                     platform::Processo processo, Sessao sessao) {
    // The password goes to the tool in a file only this program's user can read, in this
    // process's private runtime folder (never a shared temporary folder), gone when the tool
    // ends, however it ends.
    const platform::Result<QString> execucao = platform::pastaExecucao();
    if (!execucao) {
        return platform::failure(execucao.error());
    }
    // Nor does the folder stay once the tool is over: the tool is its only user, and the next
    // one makes it anew.
    struct SemPastaDeExecucao {
        ~SemPastaDeExecucao() { platform::removerPastaExecucao(); }
    } semPastaDeExecucao;
    const platform::Result<QString> opcoes =
        gravarArquivoDeOpcoes(*execucao, instalacao.bancoSenha);
    if (!opcoes) {
        return platform::failure(opcoes.error());
    }
    const Descartavel semOpcoes(*opcoes);
    // Only this file, not the server's or the user's option files: the tool connects exactly as
    // the monitor does, and no other password can override the one set here.
    QStringList acesso{QStringLiteral("--defaults-file=") + *opcoes};
    const Rele::Servidor servidor = servidorDe(conexao, instalacao);
    std::optional<platform::Result<std::unique_ptr<Rele>>> aberto;
    Rele* rele = nullptr;
    if (sessao == Sessao::PeloRele) {
        // The tool reaches the server through our relay, which learns the id of its session.
        aberto.emplace(Rele::abrir(*execucao, servidor));
        if (!*aberto) {
            return platform::failure(aberto->error());
        }
        rele = (*aberto)->get();
        acesso << QStringLiteral("--protocol=SOCKET") << QStringLiteral("--host=localhost")
               << QStringLiteral("--socket=") + rele->caminho();
    } else if (servidor.host.isEmpty()) {
        acesso << QStringLiteral("--protocol=SOCKET") << QStringLiteral("--host=localhost")
               << QStringLiteral("--socket=") + servidor.socket;
    } else {
        acesso << QStringLiteral("--protocol=TCP") << QStringLiteral("--host=") + servidor.host
               << QStringLiteral("--port=%1").arg(servidor.porta);
    }
    processo.argumentos = acesso + processo.argumentos;
    processo.ambiente = ambienteDaFerramenta();
    // A tool stuck on a lock or a dead server would hold the batch for ever.
    processo.semSaidaLimiteMs = qRound64(instalacao.backupDumpParadoMin * 60000.0);

    const platform::Result<platform::FimDoProcesso> fim = platform::executarProcesso(processo);
    FimDaFerramenta resultado;
    if (!fim) {
        if (rele) {
            (void)encerrarSessao(conexao, rele->sessao());
        }
        return platform::failure(fim.error());
    }
    if (rele && (fim->parado || !fim->terminouNormalmente)) {
        // The tool did not end by itself: its session may still wait on the server.
        const platform::Status encerrada = encerrarSessao(conexao, rele->sessao());
        rele->fechar();
        if (!encerrada) {
            resultado.sessaoNaoEncerrada = encerrada.error();
        }
    }
    resultado.fim = *fim;
    if (resultado.fim.parado) {
        resultado.motivoParado = QStringLiteral("sem progresso por %1 minutos")
                                     .arg(textoMinutos(instalacao.backupDumpParadoMin));
        if (!resultado.sessaoNaoEncerrada.isEmpty()) {
            resultado.motivoParado += QStringLiteral("; a sessao no servidor nao foi encerrada: ") +
                                      resultado.sessaoNaoEncerrada;
        }
    }
    return resultado;
}

namespace {

// The dump tool with its arguments for `banco`; the failure's reason when there is none to run.
// `aviso` gets why the "bin" folder's tool was passed over.
platform::Result<platform::Processo> processoDoDump(const QString& pastaDados, const QString& banco,
                                                    bool incluirDatabase,
                                                    const QString& opcoesExtras, QString& aviso) {
    if (banco.isEmpty()) {
        return platform::failure(QStringLiteral("Nenhum banco de dados indicado para o dump"));
    }
    // The tool would take a name starting with "-" for one of its options.
    if (banco.startsWith(QLatin1Char('-'))) {
        return platform::failure(QStringLiteral("Nome de banco de dados invalido: ") + banco);
    }
    const platform::Result<Ferramenta> ferramenta = localizarFerramenta(pastaDados);
    if (!ferramenta) {
        return platform::failure(ferramenta.error());
    }
    aviso = ferramenta->aviso;
    platform::Processo processo;
    processo.programa = ferramenta->caminho;
    processo.argumentos << opcoesDoDump();
    if (incluirDatabase) {
        processo.argumentos << QStringLiteral("--databases");
    }
    processo.argumentos << banco;
    processo.argumentos << QProcess::splitCommand(opcoesExtras);
    return processo;
}

// The last bytes of a dump, kept as they pass: its closing line is among them.
void guardarFinal(QByteArray& finalDoDump, const char* dados, qsizetype n) {
    if (n >= kFinalGuardado) {
        finalDoDump = QByteArray(dados + n - kFinalGuardado, kFinalGuardado);
    } else {
        finalDoDump = (finalDoDump + QByteArray(dados, n)).right(kFinalGuardado);
    }
}

// The end of a dump run by executarFerramenta: the aviso, or the reason it does not count.
platform::Result<QString> fimDoDump(const platform::Result<FimDaFerramenta>& fim, qint64 tamanho,
                                    const QByteArray& finalDoDump, const QString& aviso) {
    const auto falhou = [&aviso](const QString& motivo) {
        return platform::failure(aviso.isEmpty() ? motivo : motivo + QStringLiteral("; ") + aviso);
    };
    if (!fim) {
        return falhou(fim.error());
    }
    if (fim->fim.parado) {
        return falhou(QStringLiteral("Dump ") + fim->motivoParado);
    }
    if (const platform::Status completo = conferirFim(fim->fim, tamanho, finalDoDump); !completo) {
        return falhou(completo.error());
    }
    return aviso;
}

} // namespace

platform::Result<QString> executar(const QSqlDatabase& conexao, const ConfigInstalacao& instalacao,
                                   const QString& pastaDados, const QString& banco,
                                   bool incluirDatabase, const QString& opcoesExtras,
                                   const Saida& saida) {
    QString aviso;
    platform::Result<platform::Processo> preparado =
        processoDoDump(pastaDados, banco, incluirDatabase, opcoesExtras, aviso);
    if (!preparado) {
        return platform::failure(preparado.error());
    }
    platform::Processo processo = *preparado;
    qint64 tamanho = 0;
    QByteArray finalDoDump;
    processo.saida = [&](const char* dados, qsizetype n) -> platform::Status {
        tamanho += n;
        guardarFinal(finalDoDump, dados, n);
        // The caller's handling is code of its own: what it raises ends the dump with its
        // message, as a failed write does.
        try {
            return saida(dados, n);
        } catch (const std::exception& e) {
            return platform::failure(platform::mensagemDe(e));
        }
    };
    // The run first: `tamanho` is read only once it is over.
    const platform::Result<FimDaFerramenta> fim =
        executarFerramenta(conexao, instalacao, std::move(processo));
    return fimDoDump(fim, tamanho, finalDoDump, aviso);
}

platform::Result<QString> executarEmArquivo(const QSqlDatabase& conexao,
                                            const ConfigInstalacao& instalacao,
                                            const QString& pastaDados, const QString& banco,
                                            bool incluirDatabase, const QString& opcoesExtras,
                                            int arquivo, const Saida& copia) {
    QString aviso;
    platform::Result<platform::Processo> preparado =
        processoDoDump(pastaDados, banco, incluirDatabase, opcoesExtras, aviso);
    if (!preparado) {
        return platform::failure(preparado.error());
    }
    platform::Processo processo = *preparado;
    const auto tamanhoDoArquivo = [arquivo] {
        struct stat info {};
        return ::fstat(arquivo, &info) == 0 ? static_cast<qint64>(info.st_size) : qint64(-1);
    };
    processo.saidaDescritor = arquivo;
    processo.progresso = tamanhoDoArquivo;

    // The file is the queue: the tool writes it at its own pace, and the copy follows behind
    // from what the file holds, never holding the tool back when it falls behind.
    std::atomic<bool> ferramentaTerminou{false};
    const auto seguir = [&] {
        QByteArray pedaco(kPedacoDaCopia, Qt::Uninitialized);
        qint64 lido = 0;
        bool copiando = static_cast<bool>(copia);
        for (;;) {
            const bool fim = ferramentaTerminou.load();
            const qint64 tamanho = tamanhoDoArquivo();
            while (copiando && lido < tamanho) {
                const ssize_t n =
                    ::pread(arquivo, pedaco.data(),
                            static_cast<size_t>(std::min<qint64>(pedaco.size(), tamanho - lido)),
                            static_cast<off_t>(lido));
                if (n <= 0) {
                    copiando = n < 0 && errno == EINTR;
                    continue;
                }
                lido += n;
                try {
                    copiando = copia(pedaco.constData(), n).ok();
                } catch (const std::exception&) {
                    copiando = false; // the copy's owner tells why when it concludes
                }
            }
            if (fim || !copiando) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    std::thread seguidor([&seguir] {
        try {
            seguir();
        } catch (...) {
            // No room for its piece: the copy stops, and the archive's read-back finds it short.
        }
    });
    // Joined however the run ends, so that the thread never outlives what it reads.
    struct Juntar {
        std::atomic<bool>& terminou;
        std::thread& fio;
        ~Juntar() {
            terminou = true;
            if (fio.joinable()) {
                fio.join();
            }
        }
    } juntar{ferramentaTerminou, seguidor};
    const platform::Result<FimDaFerramenta> fim =
        executarFerramenta(conexao, instalacao, std::move(processo));
    ferramentaTerminou = true;
    seguidor.join();
    const qint64 tamanho = tamanhoDoArquivo();
    QByteArray finalDoDump(
        static_cast<qsizetype>(std::min<qint64>(std::max<qint64>(tamanho, 0), kFinalGuardado)),
        Qt::Uninitialized);
    const ssize_t lidos =
        ::pread(arquivo, finalDoDump.data(), static_cast<size_t>(finalDoDump.size()),
                static_cast<off_t>(tamanho - finalDoDump.size()));
    finalDoDump.resize(lidos < 0 ? 0 : lidos);
    return fimDoDump(fim, tamanho, finalDoDump, aviso);
}

} // namespace dump

namespace {

// The dump of the database `conexao` points at into the file AArquivoDump: why the tool of the
// "bin" folder was passed over (empty when it was not), or the reason of the failure, which
// then says that too.
platform::Result<QString> executarDump(const QSqlDatabase& conexao,
                                       const ConfigInstalacao& instalacao,
                                       const QString& pastaDados, const QString& AArquivoDump,
                                       bool AIncluirDatabase, const QString& AOpcoesExtras,
                                       const TdmMonitor::CopiaDoDump& ACopia) {
    // Written under a temporary name of its folder that no one can plant a link at beforehand;
    // the dump's own name is taken only once the dump is verified, so a run killed half way
    // leaves no .sql that looks like a dump.
    const QString pasta = QFileInfo(AArquivoDump).absolutePath();
    QFile saida;
    // Read as well: the archive follows the dump from this very file.
    const platform::Result<QString> temporario =
        platform::criarTemporario(saida, pasta, platform::kPrefixoTemporario,
                                  QStringLiteral(".sql"), 0600, QIODevice::ReadWrite);
    if (!temporario) {
        return platform::failure(QStringLiteral("Nao foi possivel criar o arquivo de dump: ") +
                                 temporario.error());
    }
    Descartavel semTemporario(*temporario);
    dump::Saida copia;
    if (ACopia) {
        copia = [&ACopia](const char* dados, qsizetype n) {
            ACopia(dados, n);
            return platform::done();
        };
    }
    const platform::Result<QString> feito =
        dump::executarEmArquivo(conexao, instalacao, pastaDados, conexao.databaseName(),
                                AIncluirDatabase, AOpcoesExtras, saida.handle(), copia);
    saida.close();
    if (!feito) {
        return feito;
    }
    const QString& aviso = *feito;
    const auto falhou = [&aviso](const QString& motivo) {
        return platform::failure(aviso.isEmpty() ? motivo : motivo + QStringLiteral("; ") + aviso);
    };
    if (const platform::Status gravado = platform::sincronizarArquivo(*temporario); !gravado) {
        return falhou(gravado.error());
    }
    // Never over a file that took the name meanwhile (a planted link, another dump): that
    // file stays as it was, and this dump fails with the reason.
    if (const platform::Status renomeado =
            platform::renomearSemSubstituir(*temporario, AArquivoDump);
        !renomeado) {
        return falhou(renomeado.error());
    }
    semTemporario.manter();
    // The dump's bytes are on the disk; a folder that cannot be flushed only delays its name.
    (void)platform::sincronizarPasta(pasta);
    return aviso;
}

} // namespace

namespace backup {

bool gerarDumpBanco(TdmMonitor& monitor, const QString& AArquivoDump, bool AIncluirDatabase,
                    const QString& AOpcoesExtras, const TdmMonitor::CopiaDoDump& ACopia) {
    platform::DeferredErrors falhasDoLog;
    const bool feito =
        gerarDumpBanco(monitor, falhasDoLog, AArquivoDump, AIncluirDatabase, AOpcoesExtras, ACopia);
    falhasDoLog.rethrow();
    return feito;
}

bool gerarDumpBanco(TdmMonitor& monitor, platform::DeferredErrors& falhasDoLog,
                    const QString& AArquivoDump, bool AIncluirDatabase,
                    const QString& AOpcoesExtras, const TdmMonitor::CopiaDoDump& ACopia) {
    const platform::Result<QString> feito =
        executarDump(monitor.conBackup, monitor.instalacao, monitor.gCaminhoData, AArquivoDump,
                     AIncluirDatabase, AOpcoesExtras, ACopia);
    const QString acao = QStringLiteral("Dump");
    const QString descricao = QStringLiteral("Criacao do Dump em ") + AArquivoDump;
    if (feito) {
        monitor.registrarPasso(falhasDoLog, monitor.gHandle, acao, descricao,
                               QStringLiteral("Realizado"), *feito);
        return true;
    }
    // Nothing of a failed dump is left under a .sql name (its temporary file is gone), and
    // whatever had the dump's name before is left as it was.
    monitor.registrarPasso(falhasDoLog, monitor.gHandle, acao, descricao, QStringLiteral("Erro"),
                           feito.error());
    falhasDoLog.run(
        [&] { monitor.enviarAlerta(alertas::dumpBanco(monitor.gHandle, AArquivoDump)); });
    return false;
}

} // namespace backup
