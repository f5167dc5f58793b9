// Runs the usage statistics and the overview once over the ERP databases of the server named by
// the TOLV_TEST_MYSQL_* variables, as the task run would, with the pauses made instant, and
// prints how long the two tasks took and the process's peak memory:
//
//   bench_reports AAAA-MM-DD
//
//   tempo_s=12.345
//   memoria_max_mb=45.6
//
// The day is the clock's (the overview's day, and the month before it for the statistics).
// Nothing is uploaded; the archives are checked, so a run that failed is no measurement.
#include "db/uDM.h"
#include "instalacao/SenhaArmazenada.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

QString variavel(const char* nome) {
    return qEnvironmentVariable(nome);
}

void gravar(const QString& caminho, const QString& texto) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(texto.toUtf8()) < 0) {
        std::fprintf(stderr, "bench_reports: cannot write %s\n", qPrintable(caminho));
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QDate dia =
        argc == 2 ? QDate::fromString(QString::fromLocal8Bit(argv[1]), Qt::ISODate) : QDate();
    if (!dia.isValid() || variavel("TOLV_TEST_MYSQL_PORT").isEmpty()) {
        std::fprintf(stderr, "usage: bench_reports AAAA-MM-DD (with the TOLV_TEST_MYSQL_* "
                             "variables of the server)\n");
        return 2;
    }

    // An installation of its own, pointed at the server; its default database is the listing's.
    QTemporaryDir raiz;
    qputenv("TOLVARENA_ROOT", raiz.path().toLocal8Bit());
    QDir().mkpath(platform::backupDir());
    gravar(platform::erpConfigPath(),
           QStringLiteral("[CONEXAO]\r\nCaminho dos dados=%1\r\nBD Padrao=mysql\r\n")
               .arg(variavel("TOLV_TEST_MYSQL_HOST")));
    gravar(platform::installSettingsPath(),
           QStringLiteral("[BANCO]\r\nSENHA=%1\r\nPORTA=%2\r\n")
               .arg(senha::codificar(variavel("TOLV_TEST_MYSQL_PASSWORD")),
                    variavel("TOLV_TEST_MYSQL_PORT")));

    platform::TestClock relogio(QDateTime(dia, QTime(10, 0)));
    platform::ScopedClock pausasInstantaneas(relogio);
    TdmUtils utils;
    TDM dm(utils);
    TdmMonitor monitor(utils);
    monitor.instalacao = ConfigInstalacao::ler(platform::installSettingsPath());
    monitor.setDM(&dm);
    monitor.gSubir = false;

    // The main connection is the program's start-up, not the tasks' work.
    QElapsedTimer tempo;
    double segundos = 0;
    try {
        dm.abrirConexaoPrincipal();
        tempo.start();
        monitor.sendEstatisticaUsotoFTP();
        monitor.sendVisaoGeraltoFTP(1, dia);
        segundos = tempo.nsecsElapsed() / 1e9;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_reports: %s\n", e.what());
        return 1;
    }

    const QString h = QString::number(monitor.gHandle);
    const QString ddmmyyyy = dia.toString(QStringLiteral("ddMMyyyy"));
    for (const char* tipo : {"XML", "DOL", "VIS"}) {
        const QString arquivo =
            QStringLiteral("H%1D%2%3.zip").arg(h, ddmmyyyy, QLatin1String(tipo));
        if (!QFile::exists(platform::joinPath(platform::backupDir(), arquivo))) {
            std::fprintf(stderr, "bench_reports: %s was not made; the activity log says why:\n",
                         qPrintable(arquivo));
            for (const QString& log : QDir(platform::backupDir()).entryList({"Log*.txt"})) {
                QFile f(platform::joinPath(platform::backupDir(), log));
                if (f.open(QIODevice::ReadOnly)) {
                    std::fprintf(stderr, "%s", f.readAll().constData());
                }
            }
            return 1;
        }
    }

    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    std::printf("tempo_s=%.3f\nmemoria_max_mb=%.1f\n", segundos, uso.ru_maxrss / 1024.0);
    return 0;
}
