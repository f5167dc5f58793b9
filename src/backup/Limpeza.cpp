/*
 * Readies a folder for a backup run by deleting leftover temporary files and sorting the earlier
 * dumps into those to pack and those to set aside under another name. Both public functions list
 * the names first and then judge each entry by itself, so a file that cannot be removed or renamed
 * is logged as an error and the loop goes on to the next.
 */
#include "backup/Limpeza.h"

#include "backup/DumpBanco.h"
#include "platform/ArquivoSeguro.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"

#include <QDir>
#include <QFile>

namespace limpeza {

namespace {

// The name a cut dump is kept under: one that says so and is no .sql, so that no later run
// packs it; a second one of the same name gets a number.
platform::Result<QString> separar(const QString& caminho) {
    // For "a.sql" the names tried are "a.sql.incompleto", then "a.sql.2.incompleto", and so on;
    // the rename itself finds out whether a name is taken, so no separate check can go stale
    // before it.
    for (int n = 1;; ++n) {
        const QString destino = n == 1 ? caminho + QStringLiteral(".incompleto")
                                       : caminho + QStringLiteral(".%1.incompleto").arg(n);
        const platform::Status renomeado = platform::renomearSemSubstituir(caminho, destino);
        if (renomeado) {
            return destino;
        }
        // Only a taken name is worth another try; any other error ends the search at once, and so
        // does the hundredth name.
        if (!platform::falhouPorExistir(renomeado) || n >= 100) {
            return platform::failure(renomeado.error());
        }
    }
}

} // namespace

void removerTemporarios(const TdmMonitor& AMonitor, platform::DeferredErrors& falhasDoLog,
                        const QString& APasta, int AHandle) {
    // QDir takes an empty path as the current directory, so without this return files would be
    // deleted there.
    if (APasta.isEmpty()) {
        return;
    }
    const QString descricao =
        QStringLiteral("Exclusao de Arquivo Temporario de Execucao Interrompida: ");
    const QStringList nomes =
        QDir(APasta).entryList({platform::kPrefixoTemporario + QLatin1Char('*')},
                               QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& nome : nomes) {
        const QString caminho = platform::joinPath(APasta, nome);
        // The name filter of entryList ignores letter case, so the exact prefix is checked again
        // before anything is deleted.
        if (!nome.startsWith(platform::kPrefixoTemporario) || !platform::arquivoRegular(caminho)) {
            continue;
        }
        QFile arquivo(caminho);
        const bool apagado = arquivo.remove();
        AMonitor.registrarPasso(falhasDoLog, AHandle, QStringLiteral("Limpeza"),
                                descricao + caminho,
                                apagado ? QStringLiteral("Realizado") : QStringLiteral("Erro"),
                                apagado ? QString() : arquivo.errorString());
    }
}

QList<compactacao::ItemZip> dumpsParaCompactar(const TdmMonitor& AMonitor,
                                               platform::DeferredErrors& falhasDoLog,
                                               const QString& APasta, const QString& AExceto,
                                               int AHandle) {
    QList<compactacao::ItemZip> itens;
    const QStringList nomes = QDir(APasta).entryList(
        {QStringLiteral("*.sql")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& nome : nomes) {
        const QString caminho = platform::joinPath(APasta, nome);
        if (nome == AExceto || nome.startsWith(platform::kPrefixoTemporario) ||
            !platform::arquivoRegular(caminho)) {
            continue;
        }
        if (dump::arquivoCompleto(caminho)) {
            itens.append({caminho, nome});
            continue;
        }
        // When the rename fails the dump keeps its .sql name but still stays out of the list, so a
        // later call finds it and tries again.
        const platform::Result<QString> separado = separar(caminho);
        AMonitor.registrarPasso(falhasDoLog, AHandle, QStringLiteral("Dump"),
                                QStringLiteral("Dump Incompleto de Execucao Anterior: ") + caminho,
                                separado ? QStringLiteral("Realizado") : QStringLiteral("Erro"),
                                separado ? QStringLiteral("Guardado como ") + *separado
                                         : separado.error());
    }
    return itens;
}

} // namespace limpeza
