// The demo as a new user meets it: scripts/demo starts the demo's own servers (free ports, apart
// from the test servers) and prepares its installation, and the first task batch, run here as
// Processar Tarefas and the companion service run it, does every step: nothing fails, every
// upload lands in the maker's folders and no alert mail goes out. The servers are stopped by the
// PIDs scripts/demo recorded, whatever the outcome.
#include "db/uDM.h"
#include "mail/uEmail.h"
#include "net/Curl.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "support/LogSupport.h"
#include "support/TestSupport.h"
#include "tarefas/ProcessamentoTarefas.h"
#include "util/uUtils.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kScript = QStringLiteral(TOLV_SCRIPTS_DIR "/demo");

// Runs scripts/demo with `argumentos`: empty when it ended with 0, else what it said.
QString rodarDemo(const QStringList& argumentos, int limiteMs) {
    QProcess demo;
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(QStringLiteral("/bin/bash"), QStringList{kScript} + argumentos);
    if (!demo.waitForFinished(limiteMs)) {
        demo.kill();
        demo.waitForFinished();
        return QStringLiteral("scripts/demo %1 did not end in time:\n%2")
            .arg(argumentos.join(QLatin1Char(' ')), QString::fromLocal8Bit(demo.readAll()));
    }
    if (demo.exitStatus() != QProcess::NormalExit || demo.exitCode() != 0) {
        return QStringLiteral("scripts/demo %1 failed (%2):\n%3")
            .arg(argumentos.join(QLatin1Char(' ')))
            .arg(demo.exitCode())
            .arg(QString::fromLocal8Bit(demo.readAll()));
    }
    return {};
}

// The "export NAME='value'" lines of the file scripts/demo writes.
QMap<QString, QString> lerAmbiente(const QString& caminho) {
    QMap<QString, QString> valores;
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return valores;
    }
    const QLatin1String exportar("export ");
    for (const QString& linha : QString::fromUtf8(arquivo.readAll()).split(QLatin1Char('\n'))) {
        if (!linha.startsWith(exportar)) {
            continue;
        }
        const QString par = linha.mid(exportar.size());
        const qsizetype igual = par.indexOf(QLatin1Char('='));
        QString valor = par.mid(igual + 1);
        if (valor.size() >= 2 && valor.startsWith(QLatin1Char('\'')) &&
            valor.endsWith(QLatin1Char('\''))) {
            valor =
                valor.mid(1, valor.size() - 2).replace(QLatin1String("'\\''"), QLatin1String("'"));
        }
        valores.insert(par.left(igual), valor);
    }
    return valores;
}

QString dia(const QDate& data) {
    return data.toString(QStringLiteral("ddMMyyyy"));
}

} // namespace

class TstDemo : public QObject {
    Q_OBJECT

    QTemporaryDir m_pasta;
    // Stops the demo's servers when the test ends, also after a failed start.
    struct Servidores {
        QString estado;
        ~Servidores() {
            if (!estado.isEmpty()) {
                const QString falha = rodarDemo({QStringLiteral("stop"), estado}, 60000);
                if (!falha.isEmpty()) {
                    qWarning().noquote() << falha;
                }
            }
        }
    } m_servidores;
    QMap<QString, QString> m_ambiente;
    QDate m_hoje;
    bool m_concluido = false;
    QStringList m_log;
    QStringList m_mensagens;

    QString pastaDemo(const char* variavel) const {
        return m_ambiente.value(QString::fromLatin1(variavel));
    }

private Q_SLOTS:
    void initTestCase() {
        net::inicializarCurl();
        QVERIFY(m_pasta.isValid());
        const QString estado = m_pasta.filePath(QStringLiteral("estado"));
        m_servidores.estado = estado;
        // A few hundred sales: the batch's steps are the same as with the demo's twenty thousand.
        const QString falha =
            rodarDemo({QStringLiteral("start"), estado, m_pasta.filePath(QStringLiteral("demo")),
                       QStringLiteral("--vendas"), QStringLiteral("300")},
                      240000);
        QVERIFY2(falha.isEmpty(), qPrintable(falha));
        m_ambiente = lerAmbiente(estado + QStringLiteral("/demo.env"));
        for (const char* variavel : {"TOLVARENA_ROOT", "TOLV_DEMO_FTP_DIR", "TOLV_DEMO_MAIL_DIR",
                                     "TOLV_DEMO_EXTERNO_DIR", "TOLV_DEMO_HANDLE"}) {
            QVERIFY2(!pastaDemo(variavel).isEmpty(), variavel);
        }
        qputenv("TOLVARENA_ROOT", pastaDemo("TOLVARENA_ROOT").toLocal8Bit());

        // The modules as the window and the companion service wire them, loaded as at start-up.
        testsupport::RecordingPresenter tela;
        TdmUtils utils;
        utils.setPresenter(&tela);
        TdmMonitor monitor(utils);
        TDM dm(utils);
        TdmEmail email(utils, &dm);
        monitor.setDM(&dm);
        monitor.emailAlertas = &email;
        QDir().mkdir(platform::backupDir());
        m_hoje = QDate::currentDate();
        try {
            monitor.preencherVarGlobais();
            dm.abrirConexaoPrincipal();
            tarefas::SemAcompanhamento ninguem;
            m_concluido =
                tarefas::processarTarefas(monitor, tarefas::chavesDoArquivo(utils), ninguem);
        } catch (const std::exception& e) {
            utils.setPresenter(nullptr);
            QFAIL(qPrintable(platform::mensagemDe(e)));
        }
        utils.setPresenter(nullptr);
        m_log = testsupport::logLines(pastaDemo("TOLV_DEMO_HANDLE").toInt(), m_hoje);
        for (const auto& m : tela.mensagens) {
            m_mensagens << m.titulo + QStringLiteral(": ") + m.texto;
        }
    }

    // The run reaches its end with no line of the activity log saying "Erro".
    void theRunEndsWithNoErroLine() {
        QVERIFY(m_concluido);
        QVERIFY(!m_log.isEmpty());
        const QString log = m_log.join(QLatin1Char('\n'));
        QVERIFY2(!log.contains(QLatin1String("|Erro|")), qPrintable(log));
    }

    // Nobody is told of a failure: no message, and the user's first mail is no alert.
    void nobodyIsToldOfAFailure() {
        QVERIFY2(m_mensagens.isEmpty(), qPrintable(m_mensagens.join(QLatin1Char('\n'))));
        const QStringList mails =
            QDir(pastaDemo("TOLV_DEMO_MAIL_DIR")).entryList({QStringLiteral("*.eml")}, QDir::Files);
        QVERIFY2(mails.isEmpty(), qPrintable(mails.join(QLatin1Char(' '))));
    }

    // Each step the user sees in the log, done.
    void everyStepIsDone_data() {
        QTest::addColumn<QString>("acao");
        QTest::addColumn<QString>("descricao"); // how it begins
        QTest::newRow("the dump") << QStringLiteral("Dump") << QStringLiteral("Criacao do Dump");
        QTest::newRow("the archive")
            << QStringLiteral("Compactar") << QStringLiteral("Compactar os Bancos");
        QTest::newRow("the external copy")
            << QStringLiteral("Copia Backup Externo") << QStringLiteral("Copia Backup Externo");
        QTest::newRow("the backup's upload")
            << QStringLiteral("FTP") << QStringLiteral("Envio do Banco de Dados para FTP");
        QTest::newRow("the statistics' upload")
            << QStringLiteral("XML") << QStringLiteral("Envio do XML da Estatistica para FTP");
        QTest::newRow("the company record's upload")
            << QStringLiteral("XML") << QStringLiteral("Envio do XML da tabdollar para FTP");
        QTest::newRow("the overview's upload")
            << QStringLiteral("XML") << QStringLiteral("Envio do XML da Visao Geral para FTP");
        QTest::newRow("yesterday's log packed")
            << QStringLiteral("Compactar") << QStringLiteral("Compactar os Logs");
    }
    void everyStepIsDone() {
        QFETCH(QString, acao);
        QFETCH(QString, descricao);
        bool feito = false;
        for (const QString& linha : m_log) {
            // handle|acao|descricao|resultado|excecao|hora
            const QStringList campos = linha.split(QLatin1Char('|'));
            feito = feito ||
                    (campos.size() == 6 && campos[1] == acao && campos[2].startsWith(descricao) &&
                     campos[3] == QLatin1String("Realizado"));
        }
        QVERIFY2(feito, qPrintable(m_log.join(QLatin1Char('\n'))));
    }

    // What the batch sends lands where the maker looks for it, and the external copy where the
    // external disk would be.
    void everyFileLands_data() {
        QTest::addColumn<QString>("pasta");
        QTest::addColumn<QString>("arquivo");
        const QString ftp = QStringLiteral("TOLV_DEMO_FTP_DIR");
        const QString h = QStringLiteral("H57D");
        const QString hoje = dia(m_hoje);
        QTest::newRow("database backup")
            << ftp
            << QStringLiteral("web/monitor/bancodados/") + h + hoje + QStringLiteral("DB.zip");
        QTest::newRow("usage statistics")
            << ftp
            << QStringLiteral("web/monitor/estatisticauso/") + h + hoje + QStringLiteral("XML.zip");
        QTest::newRow("company record")
            << ftp
            << QStringLiteral("web/monitor/tabdollar/") + h + hoje + QStringLiteral("DOL.zip");
        QTest::newRow("overview") << ftp
                                  << QStringLiteral("web/monitor/mobilegerencial/xmlimportacao/") +
                                         h + hoje + QStringLiteral("VIS.zip");
        QTest::newRow("overview index")
            << ftp << QStringLiteral("web/monitor/mobilegerencial/xmldisponiveis/EMP57.xml");
        QTest::newRow("yesterday's activity log")
            << ftp
            << QStringLiteral("web/monitor/logsistema/") + h + dia(m_hoje.addDays(-1)) +
                   QStringLiteral("LOG.zip");
        QTest::newRow("external copy")
            << QStringLiteral("TOLV_DEMO_EXTERNO_DIR") << QStringLiteral("H57P*.zip");
    }
    void everyFileLands() {
        QFETCH(QString, pasta);
        QFETCH(QString, arquivo);
        QCOMPARE(pastaDemo("TOLV_DEMO_HANDLE"), QStringLiteral("57"));
        const QDir onde(m_ambiente.value(pasta) + QLatin1Char('/') +
                        arquivo.section(QLatin1Char('/'), 0, -2));
        const QStringList achados =
            onde.entryList({arquivo.section(QLatin1Char('/'), -1)}, QDir::Files);
        QVERIFY2(achados.size() == 1,
                 qPrintable(onde.path() + QStringLiteral(": ") +
                            onde.entryList(QDir::Files).join(QLatin1Char(' '))));
        QVERIFY(QFileInfo(onde.filePath(achados[0])).size() > 0);
    }
};

QTEST_MAIN(TstDemo)
#include "tst_demo.moc"
