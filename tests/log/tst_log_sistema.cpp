#include "log/LogSistema.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "settings/uMonitor.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QDir>
#include <QtTest>
#include <thread>

class TstLogSistema : public QObject {
    Q_OBJECT

    platform::TestClock m_relogio{QDateTime(QDate(2026, 12, 14), QTime(9, 5, 33))};

private Q_SLOTS:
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

        QCOMPARE(raiz.read(QStringLiteral("backup/Log5714122026.txt")),
                 QByteArray("\xEF\xBB\xBF"
                            "57|Instalacao|Instalacao do Servico|Realizado||09:05:33\r\n"
                            "57|Conexao|Conex\xC3\xA3o|Erro|a|b|09:06:00\r\n"));
    }

    void fileNameCarriesHandleAndDate_data() {
        QTest::addColumn<int>("handle");
        QTest::addColumn<QString>("arquivo");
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
        std::thread iniciar(escrever, QStringLiteral("Iniciar"));
        std::thread ligar(escrever, QStringLiteral("Ligar"));
        iniciar.join();
        ligar.join();

        QByteArray conteudo = raiz.read(QStringLiteral("backup/Log714122026.txt"));
        QVERIFY(conteudo.startsWith("\xEF\xBB\xBF"));
        conteudo.remove(0, 3);
        QVERIFY(conteudo.endsWith("\r\n"));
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
