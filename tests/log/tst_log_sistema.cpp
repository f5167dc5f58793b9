/*
 * Checks the daily system log from the outside, by the bytes, names and rights of the files that
 * end up in the backup folder. Each test builds a TestRoot first, since the log path lies below
 * it, then writes through logSistemaMonitor() or straight through logsistema::anexarLinha(). A
 * settable clock supplies both the date in the file name and the time in the line, so whole files
 * can be compared byte for byte.
 */
#include "log/LogSistema.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QDir>
#include <QtTest>
#include <sys/stat.h>
#include <thread>

class TstLogSistema : public QObject {
    Q_OBJECT

    platform::TestClock m_relogio{QDateTime(QDate(2026, 12, 14), QTime(9, 5, 33))};

private Q_SLOTS:
    // The first test moves the clock on to 09:06:00, so it is put back before each test.
    void init() {
        m_relogio.set(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 33)));
        platform::setClock(&m_relogio);
    }
    void cleanup() { platform::setClock(nullptr); }

    void firstLineOfTheDayCreatesTheFileWithTheMark() {
        testsupport::TestRoot raiz;
        TdmUtils utils;
        TdmMonitor monitor(utils);
        monitor.logSistemaMonitor(57, QStringLiteral("Instalacao"),
                                  QStringLiteral("Instalacao do Servico"),
                                  QStringLiteral("Realizado"), {});
        m_relogio.set(QDateTime(QDate(2026, 12, 14), QTime(9, 6, 0)));
        monitor.logSistemaMonitor(57, QStringLiteral("Conexao"), QString::fromUtf8("Conexão"),
                                  QStringLiteral("Erro"), QStringLiteral("a|b"));

        // Handle 57 and the day 14122026 make Log5714122026.txt. The UTF-8 mark stands once, at
        // the top, and "a|b" is written as it is, so that line splits into seven parts and not
        // six.
        QCOMPARE(raiz.read(QStringLiteral("backup/Log5714122026.txt")),
                 QByteArray("\xEF\xBB\xBF"
                            "57|Instalacao|Instalacao do Servico|Realizado||09:05:33\r\n"
                            "57|Conexao|Conex\xC3\xA3o|Erro|a|b|09:06:00\r\n"));
    }

    void fileNameCarriesHandleAndDate_data() {
        QTest::addColumn<int>("handle");
        QTest::addColumn<QString>("arquivo");
        // Handle and date are joined without a separator, and the sign is kept: -3 and 14122026
        // give Log-314122026.txt.
        QTest::newRow("handle 0") << 0 << "Log014122026.txt";
        QTest::newRow("negative handle") << -3 << "Log-314122026.txt";
    }
    void fileNameCarriesHandleAndDate() {
        QFETCH(int, handle);
        QFETCH(QString, arquivo);
        testsupport::TestRoot raiz;
        logsistema::anexarLinha(handle, QStringLiteral("Tarefas"), {}, {}, {});
        QCOMPARE(QDir(raiz.path(QStringLiteral("backup"))).entryList(QDir::Files),
                 QStringList{arquivo});
        QCOMPARE(raiz.read(QStringLiteral("backup/") + arquivo),
                 QByteArray("\xEF\xBB\xBF") + QString::number(handle).toUtf8() +
                     "|Tarefas||||09:05:33\r\n");
    }

    void twoThreadsWriteWholeLines() {
        testsupport::TestRoot raiz;
        const auto escrever = [](const QString& acao) {
            for (int i = 0; i < 1000; ++i) {
                logsistema::anexarLinha(7, acao, QStringLiteral("linha %1").arg(i),
                                        QStringLiteral("Realizado"), {});
            }
        };
        // Both threads append to the same file at once; each gets its own copy of the action text,
        // and the file is read only after both joins.
        std::thread iniciar(escrever, QStringLiteral("Iniciar"));
        std::thread ligar(escrever, QStringLiteral("Ligar"));
        iniciar.join();
        ligar.join();

        QByteArray conteudo = raiz.read(QStringLiteral("backup/Log714122026.txt"));
        QVERIFY(conteudo.startsWith("\xEF\xBB\xBF"));
        conteudo.remove(0, 3);
        QVERIFY(conteudo.endsWith("\r\n"));
        // chopped(1) drops the last line feed, which would otherwise give an empty 2001st entry;
        // each entry keeps its carriage return, hence the "\r" expected below.
        const QList<QByteArray> linhas = conteudo.chopped(1).split('\n');
        QCOMPARE(linhas.size(), 2000);
        QMap<QByteArray, int> porAcao;
        for (const QByteArray& linha : linhas) {
            QVERIFY2(linha.endsWith("|Realizado||09:05:33\r"), linha.constData());
            const QList<QByteArray> campos = linha.split('|');
            QCOMPARE(campos.size(), 6);
            ++porAcao[campos[1]];
        }
        QCOMPARE(porAcao.value("Iniciar"), 1000);
        QCOMPARE(porAcao.value("Ligar"), 1000);
    }

    // The backup folder may be open to others: what a user planted at the day's name is neither
    // followed nor waited on, and the failure names the log.
    void plantedNamesAreRefused_data() {
        QTest::addColumn<QString>("planta");
        QTest::newRow("a link to a file of the system") << "link";
        QTest::newRow("a link to a name that does not exist") << "dangling";
        QTest::newRow("a FIFO (would block the run)") << "fifo";
    }
    void plantedNamesAreRefused() {
        QFETCH(QString, planta);
        testsupport::TestRoot raiz;
        const QString log = logsistema::nomeArquivo(57, QDate(2026, 12, 14));
        const QString alvo = raiz.path(QStringLiteral("shadow"));
        raiz.write(QStringLiteral("shadow"), "root:x:\n");
        if (planta == QLatin1String("link")) {
            QVERIFY(QFile::link(alvo, log));
        } else if (planta == QLatin1String("dangling")) {
            QVERIFY(QFile::link(raiz.path(QStringLiteral("novo")), log));
        } else {
            // Opening a FIFO for writing normally waits for a reader, and there is none here, so a
            // writer that did not guard against it would hang.
            QCOMPARE(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
        }
        try {
            logsistema::anexarLinha(57, QStringLiteral("Tarefas"), {}, {}, {});
            QFAIL("the line was written");
        } catch (const platform::Error& e) {
            QVERIFY2(e.mensagem().contains(log), qPrintable(e.mensagem()));
        }
        QCOMPARE(raiz.read(QStringLiteral("shadow")), QByteArray("root:x:\n"));
        QVERIFY(!QFileInfo::exists(raiz.path(QStringLiteral("novo"))));
    }

    // The log names the client's databases and failures: its owner's alone, whatever the umask;
    // an existing log is appended to and keeps its rights.
    void aNewLogIsTheOwnersAloneAnExistingOneKeepsItsRights() {
        testsupport::TestRoot raiz;
        // With 022 a file created with the usual 0666 would end up as 0644, so 0600 has to come
        // from the log code. The umask belongs to the whole process and is restored before the
        // checks, since a failed one leaves the function.
        const mode_t anterior = ::umask(022);
        logsistema::anexarLinha(57, QStringLiteral("Tarefas"), {}, {}, {});
        const QString log = logsistema::nomeArquivo(57, QDate(2026, 12, 14));
        // lstat() looks at the name itself and not through a link. A failure gives 0, which equals
        // neither of the expected rights.
        const auto modo = [](const QString& caminho) {
            struct stat info {};
            return ::lstat(QFile::encodeName(caminho).constData(), &info) == 0
                       ? unsigned(info.st_mode & 07777)
                       : 0u;
        };
        const unsigned novo = modo(log);

        const QString outro = logsistema::nomeArquivo(58, QDate(2026, 12, 14));
        raiz.write(QStringLiteral("backup/") + QFileInfo(outro).fileName(), "x\r\n");
        QCOMPARE(::chmod(QFile::encodeName(outro).constData(), 0640), 0);
        logsistema::anexarLinha(58, QStringLiteral("Tarefas"), {}, {}, {});
        ::umask(anterior);

        QCOMPARE(novo, 0600u);
        QCOMPARE(modo(outro), 0640u);
        // No mark is put into a file that already has content.
        QCOMPARE(raiz.read(QStringLiteral("backup/") + QFileInfo(outro).fileName()),
                 QByteArray("x\r\n58|Tarefas||||09:05:33\r\n"));
    }

    // The start-up makes the folder of the logs owner-only whatever the umask, and makes no
    // root folder of its own.
    void theStartUpMakesThePrivateLogFolder() {
        testsupport::TestRoot raiz;
        // Removed so that criarPasta() has to create it; a plain mkdir with 0777 would give 0755
        // under this umask.
        QVERIFY(QDir(platform::backupDir()).removeRecursively());
        const mode_t anterior = ::umask(022);
        logsistema::criarPasta();
        const QString semRaiz = raiz.path(QStringLiteral("outra"));
        // The second call sees a root that does not exist and must leave it so, without raising.
        // The variable is then set back so that backupDir() below is the first root's again.
        qputenv("TOLVARENA_ROOT", QFile::encodeName(semRaiz));
        logsistema::criarPasta();
        qputenv("TOLVARENA_ROOT", QFile::encodeName(raiz.path()));
        ::umask(anterior);

        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(platform::backupDir()).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(unsigned(info.st_mode & 07777), 0700u);
        QVERIFY(!QFileInfo::exists(semRaiz));
    }

    // Appending does not create the folder; that is left to criarPasta(), so a removed folder ends
    // in an Error carrying the path of the log.
    void missingFolderRaisesNamingTheFile() {
        testsupport::TestRoot raiz;
        QVERIFY(QDir(raiz.path(QStringLiteral("backup"))).removeRecursively());
        try {
            logsistema::anexarLinha(57, QStringLiteral("Tarefas"), {}, {}, {});
            QFAIL("the append into a missing folder succeeded");
        } catch (const platform::Error& e) {
            QVERIFY2(e.mensagem().contains(logsistema::nomeArquivo(57, QDate(2026, 12, 14))),
                     qPrintable(e.mensagem()));
        }
    }
};

QTEST_GUILESS_MAIN(TstLogSistema)
#include "tst_log_sistema.moc"
