#include "backup/DumpBanco.h"

#include "mail/Alertas.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Processo.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace dump {

namespace {

const QStringList kFerramentas{QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")};

// The closing comment the tool writes when it has dumped everything it was asked for.
constexpr char kConclusao[] = "-- Dump completed";

// What the tool may see of our environment: where programs are, the language of its messages
// and the time zone of its date line. Nothing else, since our environment may hold a secret the
// tool would pick up (MYSQL_PWD) or show to others.
QProcessEnvironment ambienteDaFerramenta() {
    const QProcessEnvironment nosso = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment ambiente;
    for (const char* nome : {"PATH", "LANG", "LC_ALL", "LC_MESSAGES", "TZ", "TMPDIR"}) {
        const QString chave = QString::fromLatin1(nome);
        if (nosso.contains(chave)) {
            ambiente.insert(chave, nosso.value(chave));
        }
    }
    return ambiente;
}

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

QString localizarFerramenta(const QString& pastaDados) {
    if (!pastaDados.isEmpty()) {
        // The data folder itself need not exist: only its parent's bin folder counts.
        const QString bin =
            QDir::cleanPath(QFileInfo(QDir::cleanPath(pastaDados)).path() + QStringLiteral("/bin"));
        for (const QString& nome : kFerramentas) {
            const QFileInfo ferramenta(QDir(bin).filePath(nome));
            if (ferramenta.isFile() && ferramenta.isExecutable()) {
                return ferramenta.absoluteFilePath();
            }
        }
    }
    for (const QString& nome : kFerramentas) {
        const QString ferramenta = QStandardPaths::findExecutable(nome);
        if (!ferramenta.isEmpty()) {
            return ferramenta;
        }
    }
    return {};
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

} // namespace dump

namespace {

// The tool's last words, checked before the dump counts: a dump that failed half way still
// leaves a file behind.
QString motivoDaFalha(const platform::FimDoProcesso& fim, qint64 tamanho,
                      const QByteArray& finalDoDump) {
    const QString linha = fim.ultimaLinhaDeErro;
    const auto comLinha = [&linha](const QString& texto) {
        return linha.isEmpty() ? texto : texto + QStringLiteral(": ") + linha;
    };
    if (!fim.terminouNormalmente) {
        return comLinha(QStringLiteral("A ferramenta de dump terminou de forma anormal"));
    }
    if (fim.codigoSaida != 0) {
        return linha.isEmpty() ? QStringLiteral("A ferramenta de dump terminou com o codigo %1")
                                     .arg(fim.codigoSaida)
                               : linha;
    }
    if (tamanho == 0) {
        return comLinha(QStringLiteral("O arquivo de dump ficou vazio"));
    }
    if (!dump::terminaComConclusao(finalDoDump)) {
        return comLinha(QStringLiteral("O dump terminou sem a linha final \"-- Dump completed\""));
    }
    return {};
}

} // namespace

bool TdmMonitor::gerarDumpBanco(const QString& AArquivoDump, bool AIncluirDatabase,
                                const QString& AOpcoesExtras, const CopiaDoDump& ACopia) {
    platform::DeferredErrors falhasDoLog;
    const bool feito =
        gerarDumpBanco(falhasDoLog, AArquivoDump, AIncluirDatabase, AOpcoesExtras, ACopia);
    falhasDoLog.rethrow();
    return feito;
}

bool TdmMonitor::gerarDumpBanco(platform::DeferredErrors& falhasDoLog, const QString& AArquivoDump,
                                bool AIncluirDatabase, const QString& AOpcoesExtras,
                                const CopiaDoDump& ACopia) {
    QString falha;
    try {
        falha = executarDump(AArquivoDump, AIncluirDatabase, AOpcoesExtras, ACopia);
    } catch (const std::exception& e) {
        falha = platform::mensagemDe(e);
    }
    const QString acao = QStringLiteral("Dump");
    const QString descricao = QStringLiteral("Criacao do Dump em ") + AArquivoDump;
    if (falha.isEmpty()) {
        registrarPasso(falhasDoLog, gHandle, acao, descricao, QStringLiteral("Realizado"), {});
        return true;
    }
    // A partial dump must not be packed by this run or by a later one.
    QFile::remove(AArquivoDump);
    registrarPasso(falhasDoLog, gHandle, acao, descricao, QStringLiteral("Erro"), falha);
    falhasDoLog.run([&] { enviarAlerta(alertas::dumpBanco(gHandle, AArquivoDump)); });
    return false;
}

QString TdmMonitor::executarDump(const QString& AArquivoDump, bool AIncluirDatabase,
                                 const QString& AOpcoesExtras, const CopiaDoDump& ACopia) {
    const QString banco = conBackup.databaseName();
    if (banco.isEmpty()) {
        throw platform::Error(QStringLiteral("Nenhum banco de dados indicado para o dump"));
    }
    // The tool would take a name starting with "-" for one of its options.
    if (banco.startsWith(QLatin1Char('-'))) {
        throw platform::Error(QStringLiteral("Nome de banco de dados invalido: ") + banco);
    }
    const QString ferramenta = dump::localizarFerramenta(gCaminhoData);
    if (ferramenta.isEmpty()) {
        throw platform::Error(
            QStringLiteral("Ferramenta de dump (mariadb-dump ou mysqldump) nao encontrada na "
                           "pasta bin ao lado de %1 nem no PATH")
                .arg(gCaminhoData));
    }

    // The password goes to the tool in a file only this program's user can read, in a folder
    // of this run's own that is gone when the dump ends, however it ends.
    QTemporaryDir privada(
        platform::joinPath(platform::tempDir(), QStringLiteral("tolvdump-XXXXXX")));
    if (!privada.isValid()) {
        throw platform::Error(
            QStringLiteral("Nao foi possivel criar uma pasta temporaria em %1: %2")
                .arg(platform::tempDir(), privada.errorString()));
    }
    const QString opcoes = privada.filePath(QStringLiteral("cliente.cnf"));
    {
        QFile arquivo(opcoes);
        const QByteArray conteudo = dump::arquivoDeOpcoes(instalacao.bancoSenha);
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            arquivo.write(conteudo) != conteudo.size() || !arquivo.flush()) {
            throw platform::Error(QStringLiteral("Nao foi possivel gravar %1: %2")
                                      .arg(opcoes, arquivo.errorString()));
        }
    }

    platform::Processo processo;
    processo.programa = ferramenta;
    // Only this file, not the server's or the user's option files: the dump connects exactly as
    // the monitor does, and no other password can override the one set here.
    processo.argumentos << QStringLiteral("--defaults-file=") + opcoes;
    const QString host = conBackup.hostName();
    if (host == QLatin1String("localhost")) {
        processo.argumentos << QStringLiteral("--host=localhost");
        if (!instalacao.bancoSocket.isEmpty()) {
            processo.argumentos << QStringLiteral("--socket=") + instalacao.bancoSocket;
        }
    } else {
        processo.argumentos << QStringLiteral("--protocol=TCP") << QStringLiteral("--host=") + host
                            << QStringLiteral("--port=%1").arg(conBackup.port());
    }
    processo.argumentos << dump::opcoesDoDump();
    if (AIncluirDatabase) {
        processo.argumentos << QStringLiteral("--databases");
    }
    processo.argumentos << banco;
    processo.argumentos << QProcess::splitCommand(AOpcoesExtras);
    processo.ambiente = dump::ambienteDaFerramenta();

    QFile saida(AArquivoDump);
    if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw platform::Error(QStringLiteral("Nao foi possivel criar o arquivo de dump: ") +
                              saida.errorString());
    }
    qint64 tamanho = 0;
    QByteArray finalDoDump;
    constexpr qsizetype kFinalGuardado = 256;
    processo.saida = [&](const char* dados, qsizetype n) {
        if (saida.write(dados, n) != n) {
            throw platform::Error(QStringLiteral("Erro ao gravar o arquivo de dump: ") +
                                  saida.errorString());
        }
        tamanho += n;
        if (n >= kFinalGuardado) {
            finalDoDump = QByteArray(dados + n - kFinalGuardado, kFinalGuardado);
        } else {
            finalDoDump = (finalDoDump + QByteArray(dados, n)).right(kFinalGuardado);
        }
        if (ACopia) {
            ACopia(dados, n);
        }
    };
    processo.enquantoEspera = [this] { m_utils.presenter().repintar(); };

    const platform::Result<platform::FimDoProcesso> fim = platform::executarProcesso(processo);
    if (!saida.flush()) {
        throw platform::Error(QStringLiteral("Erro ao gravar o arquivo de dump: ") +
                              saida.errorString());
    }
    saida.close();
    if (!fim) {
        throw platform::Error(fim.error());
    }
    return motivoDaFalha(*fim, tamanho, finalDoDump);
}
