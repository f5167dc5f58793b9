#include "backup/Backup.h"
#include "backup/DumpBanco.h"
#include "backup/Limpeza.h"
#include "backup/Retencao.h"
#include "compactacao/ArquivoZip.h"
#include "db/BancosErp.h"
#include "db/uDM.h"
#include "mail/Alertas.h"
#include "platform/ArquivoSeguro.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <optional>
#include <unistd.h>

namespace {

const QString kCopia = QStringLiteral("Copia Backup Externo");
const QString kFtp = QStringLiteral("FTP");
const QString kEnvio = QStringLiteral("Envio do Banco de Dados para FTP");

QString carimbo(const QDateTime& momento) {
    return momento.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString nomeDeArquivo(const QString& h, const QString& letra, const QDateTime& momento) {
    return QStringLiteral("H") + h + letra + carimbo(momento) + QStringLiteral(".zip");
}

bool nomeOcupado(const QString& caminho) {
    const QFileInfo info(caminho);
    return info.exists() || info.isSymLink();
}

// The archive name of the handle at `momento`, or a second later each time the name is taken
// (by an archive of the same second, a link, anything): two databases of one handle, or a
// leftover given its archive name, keep an archive each.
QString nomeDeArquivoLivre(const QString& pasta, const QString& h, const QString& letra,
                           QDateTime momento) {
    for (int i = 0; i < 3600; ++i, momento = momento.addSecs(1)) {
        if (!nomeOcupado(platform::joinPath(pasta, nomeDeArquivo(h, letra, momento)))) {
            break;
        }
    }
    return nomeDeArquivo(h, letra, momento);
}

// The moment an archive name states.
QDateTime momentoDoNome(const QString& nome, const QString& h) {
    return QDateTime::fromString(nome.mid(1 + h.size() + 1, 14), QStringLiteral("yyyyMMddHHmmss"));
}

// Gives `origem` (in `pasta`) the first free archive name of the handle from `momento` on,
// never replacing anything. The name given, or the reason it could not be.
platform::Result<QString> renomearParaArquivoLivre(const QString& origem, const QString& pasta,
                                                   const QString& h, const QString& letra,
                                                   QDateTime momento) {
    for (int tentativa = 0; tentativa < 16; ++tentativa, momento = momento.addSecs(1)) {
        const QString nome = nomeDeArquivoLivre(pasta, h, letra, momento);
        const platform::Status renomeado =
            platform::renomearSemSubstituir(origem, platform::joinPath(pasta, nome));
        if (renomeado) {
            return nome;
        }
        if (!platform::falhouPorExistir(renomeado)) {
            return platform::failure(renomeado.error());
        }
        // Taken between the look and the rename: on from there.
        momento = momentoDoNome(nome, h);
    }
    return platform::failure(QStringLiteral("nenhum nome livre para %1").arg(origem));
}

// Copies `origem` to `destino`, which must not exist, letting the window repaint between
// pieces, as an external drive can be slow. The copy is written into a file created for it
// alone (exclusively, through no link, under an unguessable name), flushed to the drive and
// closed without error before it takes the target's name, which it never takes from a file
// that appeared meanwhile; the folder is flushed after.
bool copiarSemSubstituir(const QString& origem, const QString& destino, ui::Presenter& tela) {
    if (nomeOcupado(destino)) {
        return false;
    }
    QFile entrada(origem);
    if (!entrada.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QString pasta = QFileInfo(destino).absolutePath();
    QFile saida;
    const platform::Result<QString> temporario = platform::criarTemporario(
        saida, pasta, QStringLiteral(".tolvtmp-"), QStringLiteral(".copia"), 0600);
    if (!temporario) {
        return false;
    }
    QByteArray pedaco(1024 * 1024, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const qint64 lidos = entrada.read(pedaco.data(), pedaco.size());
        if (lidos <= 0) {
            ok = lidos == 0;
            break;
        }
        if (saida.write(pedaco.constData(), lidos) != lidos) {
            ok = false;
            break;
        }
        tela.repintar();
    }
    ok = saida.flush() && ok;
    // Some drives cannot flush on request (EINVAL): their data goes out with the next sync.
    ok = ok && (::fsync(saida.handle()) == 0 || errno == EINVAL);
    saida.unsetError();
    saida.close();
    ok = ok && saida.error() == QFileDevice::NoError;
    if (!ok || !platform::renomearSemSubstituir(*temporario, destino)) {
        QFile::remove(*temporario);
        return false;
    }
    return static_cast<bool>(platform::sincronizarPasta(pasta));
}

// The local folder, one level, owner-only.
void criarPastaDoBackup(const QString& APasta) {
    // One level, as a folder on a drive that is not mounted must not be made on the system's
    // disk; a failure shows up in the steps below.
    if (!QFileInfo::exists(APasta) && QFileInfo(QFileInfo(APasta).absolutePath()).isDir()) {
        (void)platform::criarPastaPrivada(APasta);
    }
}

// One backup run over every database of the server: the log lines that could not be written,
// raised at its end, and the folders it has already said keep no Unix modes.
class ExecucaoDoBackup {
public:
    ExecucaoDoBackup(TdmMonitor& monitor, platform::DeferredErrors& falhasDoLog)
        : m_monitor(monitor), m_falhasDoLog(falhasDoLog) {}

    void backupDoBanco(const QString& ALetraTipo, const QString& APasta);

private:
    void copiarBackupExterno(const QString& APasta, const QString& AArquivo);
    // The upload of the archive AArquivo of APasta under the upload name AEnvio, and the archive
    // name it keeps afterwards whatever the outcome; a leftover under the upload name gets an
    // archive name of its own first.
    void enviarBackup(const QString& APasta, const QString& ALetraTipo, const QString& AArquivo,
                      const QString& AEnvio);
    // The reason for a "Realizado" line whose files went to a drive without Unix modes (FAT,
    // NTFS, CIFS), given once per run and folder; empty otherwise.
    QString avisoDePermissoes(const QString& APasta);
    void registrarPasso(const QString& AAcao, const QString& ADescricao, const QString& AResultado,
                        const QString& AExcecao) {
        m_monitor.registrarPasso(m_falhasDoLog, m_monitor.gHandle, AAcao, ADescricao, AResultado,
                                 AExcecao);
    }

    TdmMonitor& m_monitor;
    platform::DeferredErrors& m_falhasDoLog;
    QStringList m_pastasSemPermissoesAvisadas;
};

void ExecucaoDoBackup::backupDoBanco(const QString& ALetraTipo, const QString& APasta) {
    TdmMonitor& monitor = m_monitor;
    platform::Clock& relogio = platform::clock();
    const QString h = QString::number(monitor.gHandle);
    criarPastaDoBackup(APasta);
    const QString nomeDump = dump::nomeLivre(APasta, carimbo(relogio.now()));
    const QString nomeArquivo = nomeDeArquivoLivre(APasta, h, ALetraTipo, relogio.now());
    const QString nomeEnvio =
        monitor.gSobrescreverFTP
            ? QStringLiteral("H") + h + QStringLiteral("DB.zip")
            : QStringLiteral("H") + h + QStringLiteral("D") +
                  TdmUtils::soNumericos(TdmUtils::dateToString(relogio.today())) +
                  QStringLiteral("DB.zip");
    const QString arquivoDump = platform::joinPath(APasta, nomeDump);
    const QList<compactacao::ItemZip> sobras =
        limpeza::dumpsParaCompactar(monitor, m_falhasDoLog, APasta, nomeDump, monitor.gHandle);

    // The archive is written while the dump runs, from the same bytes that go to the file.
    std::optional<compactacao::ZipEmFluxo> arquivo;
    QString falhaDoArquivo;
    try {
        arquivo.emplace(platform::joinPath(APasta, nomeArquivo),
                        compactacao::ItemZip{arquivoDump, nomeDump}, sobras);
    } catch (const std::exception& e) {
        falhaDoArquivo = platform::mensagemDe(e);
    }
    TdmMonitor::CopiaDoDump copia;
    if (arquivo) {
        copia = [&arquivo](const char* dados, qsizetype tamanho) {
            // A failed archive drops the bytes; the dump file goes on and concluir says why.
            arquivo->escrever(dados, tamanho);
        };
    }
    if (!backup::gerarDumpBanco(monitor, m_falhasDoLog, arquivoDump, true, {}, copia)) {
        // Nothing of a failed dump is packed, copied or sent: with "Sobrescrever" on, an
        // incomplete archive would replace the client's last good backup on the server.
        if (arquivo) {
            arquivo->cancelar(QStringLiteral("o dump falhou"));
        }
        return;
    }

    registrarPasso(QStringLiteral("Dump"), QStringLiteral("Inicio"),
                   QStringLiteral("Compactar Bancos"), {});
    const QString compactar = QStringLiteral("Compactar");
    const QString descricaoCompactar = QStringLiteral("Compactar os Bancos");
    try {
        if (!arquivo) {
            throw platform::Error(falhaDoArquivo);
        }
        // Earlier runs' dumps may still be compressing.
        arquivo->concluir();
    } catch (const std::exception& e) {
        // Without an archive there is nothing to copy or send; the dumps stay in the folder and
        // the next run packs them.
        registrarPasso(compactar, descricaoCompactar, QStringLiteral("Erro"),
                       platform::mensagemDe(e));
        return;
    }
    registrarPasso(compactar, descricaoCompactar, QStringLiteral("Realizado"),
                   avisoDePermissoes(APasta));
    // Only now: a failed dump or archive must never cost the older archives of the handle.
    retencao::apagarArquivosVencidos(monitor, m_falhasDoLog, APasta, monitor.gHandle);
    // Only what the archive holds: a .sql file that came after the archive began stays for the
    // next run.
    QFile::remove(arquivoDump);
    for (const compactacao::ItemZip& sobra : sobras) {
        QFile::remove(sobra.arquivo);
    }

    copiarBackupExterno(APasta, nomeArquivo);
    enviarBackup(APasta, ALetraTipo, nomeArquivo, nomeEnvio);
}

QString ExecucaoDoBackup::avisoDePermissoes(const QString& APasta) {
    if (APasta.isEmpty() || platform::guardaPermissoes(APasta) ||
        m_pastasSemPermissoesAvisadas.contains(APasta)) {
        return {};
    }
    m_pastasSemPermissoesAvisadas.append(APasta);
    return QStringLiteral("A unidade de %1 nao guarda permissoes Unix: os arquivos nela ficam com "
                          "as permissoes da unidade.")
        .arg(APasta);
}

void ExecucaoDoBackup::enviarBackup(const QString& APasta, const QString& ALetraTipo,
                                    const QString& AArquivo, const QString& AEnvio) {
    TdmMonitor& monitor = m_monitor;
    platform::Clock& relogio = platform::clock();
    const QString h = QString::number(monitor.gHandle);
    const QString caminhoEnvio = platform::joinPath(APasta, AEnvio);
    // A file under the upload name is an archive a killed run left there (or an older version
    // after a failed upload): it keeps an archive name of its own, dated when it was written.
    if (platform::arquivoRegular(caminhoEnvio)) {
        (void)renomearParaArquivoLivre(caminhoEnvio, APasta, h, ALetraTipo,
                                       QFileInfo(caminhoEnvio).lastModified());
    }
    // The archive is sent under the upload name, and gets its own name back whatever the
    // upload's outcome: under the upload name the next run's archive would have to replace it.
    QString noDisco = AArquivo;
    bool renomeado = false;
    if (monitor.gSubir) {
        renomeado = static_cast<bool>(
            platform::renomearSemSubstituir(platform::joinPath(APasta, AArquivo), caminhoEnvio));
        if (renomeado) {
            noDisco = AEnvio;
        }
    }
    const auto devolverNome = [&] {
        if (noDisco != AEnvio) {
            return;
        }
        const platform::Result<QString> nome = renomearParaArquivoLivre(
            caminhoEnvio, APasta, h, ALetraTipo, momentoDoNome(AArquivo, h));
        if (nome) {
            noDisco = *nome;
        }
    };
    relogio.sleep(200);
    if (!monitor.gSubir) {
        return;
    }
    try {
        registrarPasso(kFtp, QStringLiteral("Inicio"),
                       QStringLiteral("Envio de Banco de Dados para FTP"), {});
        if (!renomeado) {
            // Whatever lies under the upload name is not the archive just made.
            throw platform::Error(
                QStringLiteral("Nao foi possivel renomear %1 para %2").arg(AArquivo, AEnvio));
        }
        monitor.conectarFTP(QStringLiteral("/web/monitor/bancodados"), true);
        // A client's internet link can take minutes for a large archive.
        monitor.idftpAtu.setProgressHandler(
            [&monitor](qint64, qint64) { monitor.utils().presenter().repintar(); });
        struct SemProgresso {
            net::FtpClient& ftp;
            ~SemProgresso() { ftp.setProgressHandler({}); }
        } semProgresso{monitor.idftpAtu};
        monitor.enviarArquivoFTP(APasta, AEnvio);
        devolverNome();
        monitor.atualizaDataUltimoProcessamento(cUltimoUpload);
        registrarPasso(kFtp, kEnvio, QStringLiteral("Realizado"), {});
    } catch (const std::exception& e) {
        devolverNome();
        registrarPasso(kFtp, kEnvio, QStringLiteral("Erro"), platform::mensagemDe(e));
        // The alert names the archive as it stays in the folder.
        m_falhasDoLog.run(
            [&] { monitor.enviarAlerta(alertas::backupFtp(monitor.gHandle, APasta, noDisco)); });
    }
}

void ExecucaoDoBackup::copiarBackupExterno(const QString& APasta, const QString& AArquivo) {
    const QString& externo = m_monitor.gBackupExterno;
    try {
        if (externo.isEmpty()) {
            registrarPasso(kCopia, kCopia, {},
                           QStringLiteral("Configuracao Backup Drive Externo nao esta "
                                          "preenchida."));
            return;
        }
        registrarPasso(kCopia, kCopia, {}, QStringLiteral("Inicio Backup Drive Externo."));
        if (copiarSemSubstituir(platform::joinPath(APasta, AArquivo),
                                platform::joinPath(externo, AArquivo),
                                m_monitor.utils().presenter())) {
            registrarPasso(kCopia, kCopia, QStringLiteral("Realizado"), avisoDePermissoes(externo));
            return;
        }
        registrarPasso(kCopia, kCopia, QStringLiteral("Erro"),
                       QStringLiteral("Configuracao Backup Drive Externo pode estar incorreta."));
    } catch (const std::exception&) {
        registrarPasso(kCopia, kCopia, QStringLiteral("Erro"),
                       QStringLiteral("Erro ao Copiar Backup Externo"));
    }
}

} // namespace

namespace backup {

void executarBackupTolvarena(TdmMonitor& monitor, qint32 ATipo, const QString& APasta,
                             bool AAvisaConcluido) {
    if (ATipo != 0 && ATipo != 1) {
        throw platform::Error(QStringLiteral("Tipo de backup desconhecido: %1").arg(ATipo));
    }
    const QString letra = ATipo == 0 ? QStringLiteral("P") : QStringLiteral("T");
    platform::Clock& relogio = platform::clock();
    // A log line that cannot be written stops no backup: the run ends, then says so.
    platform::DeferredErrors falhasDoLog;
    ExecucaoDoBackup execucao(monitor, falhasDoLog);
    // What a run killed half way left in the folders is no backup.
    limpeza::removerTemporarios(monitor, falhasDoLog, APasta, monitor.gHandle);
    limpeza::removerTemporarios(monitor, falhasDoLog, monitor.gBackupExterno, monitor.gHandle);
    monitor.dm().abrirConexaoPrincipal();
    for (const QString& banco : db::listarBancos(monitor.dm().FDConnection)) {
        if (!db::ehBancoErp(banco)) {
            relogio.sleep(500);
            continue;
        }
        // A database whose identity could not be read is left alone: under the previous
        // database's handle its archive would replace that client's backup on the server. So is
        // one whose connection could not be logged, as nothing of its backup could be.
        bool conectado = false;
        falhasDoLog.run([&] { conectado = monitor.conectarBancoDados(banco); });
        if (conectado) {
            if (monitor.gHandle < 1) {
                monitor.registrarPasso(falhasDoLog, monitor.gHandle, QStringLiteral("Dump"),
                                       QStringLiteral("Criacao do Dump, Banco: ") + banco,
                                       QStringLiteral("Erro"),
                                       QStringLiteral("Handle do Cliente esta 0"));
            } else {
                execucao.backupDoBanco(letra, APasta);
            }
        }
        relogio.sleep(1000);
        relogio.sleep(500);
    }
    falhasDoLog.rethrow();
    if (AAvisaConcluido) {
        monitor.utils().exibeMsg(QStringLiteral("Backup total realizado com sucesso."),
                                 QStringLiteral("Concluído"), false);
    }
}

} // namespace backup
