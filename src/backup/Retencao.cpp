#include "backup/Retencao.h"

#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>

namespace retencao {

namespace {

struct Arquivo {
    QString caminho;
    QDateTime momento;
};

// Groups of archives of one handle, each keeping its newest member.
using Grupos = QMap<QString, QList<Arquivo>>;

// Every regular file of `pasta` whose whole name matches `padrao` with the handle, grouped by
// `grupo` (the pattern's capture "tipo", or one group) and dated by its "data" capture in
// `formato`, else by the file's time.
void coletar(Grupos& grupos, const QString& pasta, const QRegularExpression& padrao,
             const QString& formatoData) {
    const QFileInfoList entradas =
        QDir(pasta).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : entradas) {
        const QRegularExpressionMatch m = padrao.match(info.fileName());
        if (!m.hasMatch() || info.isSymLink()) {
            continue;
        }
        QDateTime momento = info.lastModified();
        const QString data = m.captured(QStringLiteral("data"));
        if (!data.isEmpty()) {
            // A day alone stands for its end, so that the files of a day are kept whole days.
            momento = formatoData.size() == 8
                          ? QDateTime(QDate::fromString(data, formatoData), QTime(23, 59, 59))
                          : QDateTime::fromString(data, formatoData);
            if (!momento.isValid()) {
                continue; // digits that are no date: not one of our names
            }
        }
        grupos[m.captured(QStringLiteral("tipo"))].append({info.absoluteFilePath(), momento});
    }
}

void vencidos(QList<Arquivo>& saida, Grupos& grupos, const QDateTime& limite) {
    for (QList<Arquivo>& grupo : grupos) {
        std::sort(grupo.begin(), grupo.end(),
                  [](const Arquivo& a, const Arquivo& b) { return a.momento < b.momento; });
        grupo.removeLast(); // the newest stays whatever its age
        for (const Arquivo& a : grupo) {
            if (a.momento < limite) {
                saida.append(a);
            }
        }
    }
}

} // namespace

QStringList arquivosVencidos(const QString& APasta, const QString& APastaRelatorios, int AHandle,
                             int ADias, const QDateTime& AAgora) {
    if (ADias <= 0 || AHandle < 1 || APasta.isEmpty()) {
        return {};
    }
    const QString h = QString::number(AHandle);
    const QDateTime limite = AAgora.addDays(-ADias);

    // Backup archives (H12P20180105093000.zip) and the upload names an unsent archive keeps
    // (H12DB.zip, H12D05012018DB.zip) are one group: the newest of them is the last backup.
    Grupos backups;
    coletar(backups, APasta,
            QRegularExpression(QStringLiteral("^H%1[PT](?<data>\\d{14})\\.zip$").arg(h)),
            QStringLiteral("yyyyMMddHHmmss"));
    coletar(backups, APasta,
            QRegularExpression(QStringLiteral("^H%1D(?<data>\\d{8})DB\\.zip$").arg(h)),
            QStringLiteral("ddMMyyyy"));
    coletar(backups, APasta, QRegularExpression(QStringLiteral("^H%1DB\\.zip$").arg(h)), {});

    // Report archives filed away after their upload, one group per kind.
    Grupos relatorios;
    if (!APastaRelatorios.isEmpty()) {
        coletar(relatorios, APastaRelatorios,
                QRegularExpression(
                    QStringLiteral("^H%1D(?<data>\\d{8})(?<tipo>XML|DOL|VIS|LOG)\\.zip$").arg(h)),
                QStringLiteral("ddMMyyyy"));
    }

    QList<Arquivo> lista;
    vencidos(lista, backups, limite);
    vencidos(lista, relatorios, limite);
    std::sort(lista.begin(), lista.end(),
              [](const Arquivo& a, const Arquivo& b) { return a.momento < b.momento; });
    QStringList caminhos;
    for (const Arquivo& a : lista) {
        caminhos.append(QDir::toNativeSeparators(a.caminho));
    }
    return caminhos;
}

void apagarArquivosVencidos(const TdmMonitor& AMonitor, platform::DeferredErrors& falhasDoLog,
                            const QString& APasta, int AHandle) {
    const int dias = AMonitor.instalacao.backupManterDias;
    const QString descricao =
        QStringLiteral("Exclusao de Arquivo com mais de %1 dias: ").arg(QString::number(dias));
    const QString relatorios =
        platform::joinPath(platform::backupDir(), QStringLiteral("enviados"));
    for (const QString& caminho :
         arquivosVencidos(APasta, relatorios, AHandle, dias, platform::clock().now())) {
        QFile arquivo(caminho);
        const bool apagado = arquivo.remove();
        AMonitor.registrarPasso(falhasDoLog, AHandle, QStringLiteral("Retencao"),
                                descricao + caminho,
                                apagado ? QStringLiteral("Realizado") : QStringLiteral("Erro"),
                                apagado ? QString() : arquivo.errorString());
    }
}

} // namespace retencao
