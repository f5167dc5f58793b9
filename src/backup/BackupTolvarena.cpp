#include "backup/DumpBanco.h"
#include "backup/Limpeza.h"
#include "backup/Retencao.h"
#include "db/BancosErp.h"
#include "db/uDM.h"
#include "mail/Alertas.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "reports/ArquivoZip.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <optional>

namespace {

const QString kCopia = QStringLiteral("Copia Backup Externo");
const QString kFtp = QStringLiteral("FTP");
const QString kEnvio = QStringLiteral("Envio do Banco de Dados para FTP");

QString carimbo(const QDateTime& momento) {
    return momento.toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Renames over a file of the target's name, as the upload expects the archive just made under
// the upload name.
bool renomearSubstituindo(const QString& de, const QString& para) {
    std::error_code erro;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(de).toStdString()),
                            std::filesystem::path(QFile::encodeName(para).toStdString()), erro);
    return !erro;
}

// Copies `origem` to `destino`, which must not exist, letting the window repaint between
// pieces, as an external drive can be slow. The target's name is taken only by a whole copy,
// and never from a file that appeared meanwhile.
bool copiarSemSubstituir(const QString& origem, const QString& destino, ui::Presenter& tela) {
    if (QFileInfo::exists(destino)) {
        return false;
    }
    QFile entrada(origem);
    if (!entrada.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QString temporario = destino + QStringLiteral(".parcial");
    QFile saida(temporario);
    if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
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
    saida.close();
    if (!ok || !QFile::rename(temporario, destino)) {
        QFile::remove(temporario);
        return false;
    }
    return true;
}

} // namespace

void TdmMonitor::executarBackupTolvarena(qint32 ATipo, const QString& APasta,
                                         bool AAvisaConcluido) {
    if (ATipo != 0 && ATipo != 1) {
        throw platform::Error(QStringLiteral("Tipo de backup desconhecido: %1").arg(ATipo));
    }
    const QString letra = ATipo == 0 ? QStringLiteral("P") : QStringLiteral("T");
    platform::Clock& relogio = platform::clock();
    // A log line that cannot be written stops no backup: the run ends, then says so.
    platform::DeferredErrors falhasDoLog;
    // What a run killed half way left in the folders is no backup.
    limpeza::removerTemporarios(*this, falhasDoLog, APasta, gHandle);
    limpeza::removerTemporarios(*this, falhasDoLog, gBackupExterno, gHandle);
    dm().abrirConexaoPrincipal();
    for (const QString& banco : db::listarBancos(dm().FDConnection)) {
        if (!db::ehBancoErp(banco)) {
            relogio.sleep(500);
            continue;
        }
        // A database whose identity could not be read is left alone: under the previous
        // database's handle its archive would replace that client's backup on the server. So is
        // one whose connection could not be logged, as nothing of its backup could be.
        bool conectado = false;
        falhasDoLog.run([&] { conectado = conectarBancoDados(banco); });
        if (conectado) {
            if (gHandle < 1) {
                registrarPasso(falhasDoLog, gHandle, QStringLiteral("Dump"),
                               QStringLiteral("Criacao do Dump, Banco: ") + banco,
                               QStringLiteral("Erro"), QStringLiteral("Handle do Cliente esta 0"));
            } else {
                backupDoBanco(falhasDoLog, letra, APasta);
            }
        }
        relogio.sleep(1000);
        relogio.sleep(500);
    }
    falhasDoLog.rethrow();
    if (AAvisaConcluido) {
        m_utils.exibeMsg(QStringLiteral("Backup total realizado com sucesso."),
                         QStringLiteral("Concluído"), false);
    }
}

void TdmMonitor::backupDoBanco(platform::DeferredErrors& falhasDoLog, const QString& ALetraTipo,
                               const QString& APasta) {
    platform::Clock& relogio = platform::clock();
    const QString h = QString::number(gHandle);
    if (!QFileInfo::exists(APasta)) {
        // One level; a failure shows up in the steps below.
        QDir().mkdir(APasta);
    }
    const QString nomeDump = dump::nomeLivre(APasta, carimbo(relogio.now()));
    const QString nomeArquivo =
        QStringLiteral("H") + h + ALetraTipo + carimbo(relogio.now()) + QStringLiteral(".zip");
    const QString nomeEnvio =
        gSobrescreverFTP ? QStringLiteral("H") + h + QStringLiteral("DB.zip")
                         : QStringLiteral("H") + h + QStringLiteral("D") +
                               TdmUtils::soNumericos(TdmUtils::dateToString(relogio.today())) +
                               QStringLiteral("DB.zip");
    const QString arquivoDump = platform::joinPath(APasta, nomeDump);
    const QList<compactacao::ItemZip> sobras =
        limpeza::dumpsParaCompactar(*this, falhasDoLog, APasta, nomeDump, gHandle);

    // The archive is written while the dump runs, from the same bytes that go to the file.
    std::optional<compactacao::ZipEmFluxo> arquivo;
    QString falhaDoArquivo;
    try {
        arquivo.emplace(platform::joinPath(APasta, nomeArquivo),
                        compactacao::ItemZip{arquivoDump, nomeDump}, sobras);
    } catch (const std::exception& e) {
        falhaDoArquivo = platform::mensagemDe(e);
    }
    CopiaDoDump copia;
    if (arquivo) {
        copia = [&arquivo](const char* dados, qsizetype tamanho) {
            // A failed archive drops the bytes; the dump file goes on and concluir says why.
            arquivo->escrever(dados, tamanho);
        };
    }
    if (!gerarDumpBanco(falhasDoLog, arquivoDump, true, {}, copia)) {
        // Nothing of a failed dump is packed, copied or sent: with "Sobrescrever" on, an
        // incomplete archive would replace the client's last good backup on the server.
        if (arquivo) {
            arquivo->cancelar(QStringLiteral("o dump falhou"));
        }
        return;
    }

    registrarPasso(falhasDoLog, gHandle, QStringLiteral("Dump"), QStringLiteral("Inicio"),
                   QStringLiteral("Compactar Bancos"), {});
    const QString compactar = QStringLiteral("Compactar");
    const QString descricaoCompactar = QStringLiteral("Compactar os Bancos");
    try {
        if (!arquivo) {
            throw platform::Error(falhaDoArquivo);
        }
        // Earlier runs' dumps may still be compressing.
        arquivo->concluir([this] { m_utils.presenter().repintar(); });
    } catch (const std::exception& e) {
        // Without an archive there is nothing to copy or send; the dumps stay in the folder and
        // the next run packs them.
        registrarPasso(falhasDoLog, gHandle, compactar, descricaoCompactar, QStringLiteral("Erro"),
                       platform::mensagemDe(e));
        return;
    }
    registrarPasso(falhasDoLog, gHandle, compactar, descricaoCompactar, QStringLiteral("Realizado"),
                   {});
    // Only now: a failed dump or archive must never cost the older archives of the handle.
    retencao::apagarArquivosVencidos(*this, falhasDoLog, APasta, gHandle);
    // Only what the archive holds: a .sql file that came after the archive began stays for the
    // next run.
    QFile::remove(arquivoDump);
    for (const compactacao::ItemZip& sobra : sobras) {
        QFile::remove(sobra.arquivo);
    }

    copiarBackupExterno(falhasDoLog, APasta, nomeArquivo);

    const bool renomeado = renomearSubstituindo(platform::joinPath(APasta, nomeArquivo),
                                                platform::joinPath(APasta, nomeEnvio));
    relogio.sleep(200);
    if (!gSubir) {
        return;
    }
    try {
        registrarPasso(falhasDoLog, gHandle, kFtp, QStringLiteral("Inicio"),
                       QStringLiteral("Envio de Banco de Dados para FTP"), {});
        if (!renomeado) {
            // Whatever lies under the upload name is not the archive just made.
            throw platform::Error(
                QStringLiteral("Nao foi possivel renomear %1 para %2").arg(nomeArquivo, nomeEnvio));
        }
        conectarFTP(QStringLiteral("/web/monitor/bancodados"), true);
        // A client's internet link can take minutes for a large archive.
        idftpAtu.setProgressHandler([this](qint64, qint64) { m_utils.presenter().repintar(); });
        struct SemProgresso {
            net::FtpClient& ftp;
            ~SemProgresso() { ftp.setProgressHandler({}); }
        } semProgresso{idftpAtu};
        enviarArquivoFTP(APasta, nomeEnvio);
        QFile::rename(platform::joinPath(APasta, nomeEnvio),
                      platform::joinPath(APasta, nomeArquivo));
        atualizaDataUltimoProcessamento(cUltimoUpload);
        registrarPasso(falhasDoLog, gHandle, kFtp, kEnvio, QStringLiteral("Realizado"), {});
    } catch (const std::exception& e) {
        registrarPasso(falhasDoLog, gHandle, kFtp, kEnvio, QStringLiteral("Erro"),
                       platform::mensagemDe(e));
        falhasDoLog.run([&] { enviarAlerta(alertas::backupFtp(gHandle, APasta, nomeEnvio)); });
    }
}

void TdmMonitor::copiarBackupExterno(platform::DeferredErrors& falhasDoLog, const QString& APasta,
                                     const QString& AArquivo) {
    try {
        if (gBackupExterno.isEmpty()) {
            registrarPasso(falhasDoLog, gHandle, kCopia, kCopia, {},
                           QStringLiteral("Configuracao Backup Drive Externo nao esta "
                                          "preenchida."));
            return;
        }
        registrarPasso(falhasDoLog, gHandle, kCopia, kCopia, {},
                       QStringLiteral("Inicio Backup Drive Externo."));
        if (copiarSemSubstituir(platform::joinPath(APasta, AArquivo),
                                platform::joinPath(gBackupExterno, AArquivo),
                                m_utils.presenter())) {
            registrarPasso(falhasDoLog, gHandle, kCopia, kCopia, QStringLiteral("Realizado"), {});
            return;
        }
        registrarPasso(falhasDoLog, gHandle, kCopia, kCopia, QStringLiteral("Erro"),
                       QStringLiteral("Configuracao Backup Drive Externo pode estar incorreta."));
    } catch (const std::exception&) {
        registrarPasso(falhasDoLog, gHandle, kCopia, kCopia, QStringLiteral("Erro"),
                       QStringLiteral("Erro ao Copiar Backup Externo"));
    }
}
