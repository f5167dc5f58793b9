// The rights of every file and folder the task batch makes, run as the window runs it (under the
// batch lock, after the start-up made the backup folder) against the real servers, under the
// usual umask 022. The full run lists every database of the test server: it runs under the lock
// "mariadb_databases". Handle 7601 is this test's own.
#include "log/LogSistema.h"
#include "net/Curl.h"
#include "platform/Clock.h"
#include "platform/FileLock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/AmbienteTarefas.h"
#include "support/FtpTestServer.h"
#include "support/TestSupport.h"
#include "tarefas/AgendaTarefas.h"
#include "tarefas/ProcessamentoTarefas.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a look found at a path: its type ('d' folder, 'f' regular file, 'l' link, 'o' other)
// and its rights.
struct Visto {
    char tipo;
    unsigned modo;
    bool operator<(const Visto& o) const { return tipo != o.tipo ? tipo < o.tipo : modo < o.modo; }
};

// A test clock that looks at the folders at every "now" and every pause: the run writes a log
// line (and asks the time) at each step, so files that live only inside a step (the dump, the
// archive being written, the XML documents before they are packed) are seen too.
class RelogioQueOlha final : public platform::Clock {
public:
    RelogioQueOlha(platform::TestClock& base, std::function<void()> olhar)
        : m_base(base), m_olhar(std::move(olhar)) {}
    QDateTime now() const override {
        m_olhar();
        return m_base.now();
    }
    void sleep(int ms) override {
        m_olhar();
        m_base.sleep(ms);
    }
    qint64 steadyMs() const override { return m_base.steadyMs(); }

private:
    platform::TestClock& m_base;
    std::function<void()> m_olhar;
};

QString pastaExecucaoBase() {
    return QStringLiteral("/run/tolvmonitor");
}

// This process's runtime folders: /run/tolvmonitor/<pid>-<start> as root.
QStringList pastasDeExecucaoDesteProcesso() {
    if (::geteuid() != 0) {
        return {};
    }
    const QString prefixo = QString::number(::getpid()) + QLatin1Char('-');
    QStringList pastas;
    const QDir base(pastaExecucaoBase());
    for (const QString& nome :
         base.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (nome.startsWith(prefixo)) {
            pastas << base.filePath(nome);
        }
    }
    return pastas;
}

// The rows of the table: which paths (relative to the root folder, or "<tmp>/", "<run>/" for the
// temporary and runtime folders), and whether the run must have made one.
struct Linha {
    const char* nome;
    const char* padrao;
    bool visto;
};
const Linha kLinhas[] = {
    {"dumps (.sql)", R"(^backup/[^/]*\.sql$)", true},
    {"archives in the backup folder", R"(^backup/[^/]*\.zip)", true},
    {"the archive's copy on the external drive", R"(^externo/.+)", true},
    {"report archives in enviados", R"(^backup/enviados/.*\.zip)", true},
    {"XML documents", R"(\.xml)", true},
    {"the activity log", R"(^backup/Log[^/]*\.txt$)", true},
    {"the settings file", R"(^TolvarenaMon\.ini$)", true},
    {"the settings lock file", R"(^TolvarenaMon\.ini\.lock$)", true},
    {"the batch lock file", R"(^TolvarenaTarefas\.lock$)", true},
    {"the backup folder", R"(^backup$)", true},
    {"the report folder enviados", R"(^backup/enviados$)", true},
    {"the dump's password and its folder while they exist", R"(^<(tmp|run)>/.+)", false},
};

} // namespace

class TstModosArquivos : public QObject {
    Q_OBJECT

    mode_t m_umaskAnterior = 022;
    std::unique_ptr<QTemporaryDir> m_temporaria; // $TMPDIR of the run: its own, to be looked at
    QString m_raiz;
    QString m_externa;
    std::set<QString> m_antes; // what the test itself made before the run
    std::map<QString, std::set<Visto>> m_vistos;
    std::recursive_mutex m_mutex;
    QStringList m_restosDaExecucao; // what is left of the runtime folders after the run

    void olharCaminho(const QString& caminho) {
        if (m_antes.count(caminho) != 0) {
            return;
        }
        struct stat info {};
        if (::lstat(QFile::encodeName(caminho).constData(), &info) != 0) {
            return; // gone between the listing and the look
        }
        const char tipo = S_ISDIR(info.st_mode)   ? 'd'
                          : S_ISREG(info.st_mode) ? 'f'
                          : S_ISLNK(info.st_mode) ? 'l'
                                                  : 'o';
        m_vistos[caminho].insert(Visto{tipo, unsigned(info.st_mode & 07777)});
    }

    void olharArvore(const QString& pasta) {
        if (!QFileInfo::exists(pasta)) {
            return;
        }
        olharCaminho(pasta);
        QDirIterator it(pasta,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            olharCaminho(it.next());
        }
    }

    void olhar() {
        const std::lock_guard trava(m_mutex);
        olharArvore(m_raiz);
        olharArvore(m_temporaria->path());
        for (const QString& pasta : pastasDeExecucaoDesteProcesso()) {
            olharArvore(pasta);
        }
    }

    void registrarAntes(const QString& pasta) {
        m_antes.insert(pasta);
        QDirIterator it(pasta,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            m_antes.insert(it.next());
        }
    }

private Q_SLOTS:
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(testsupport::AmbienteTarefas::variaveis());
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        m_umaskAnterior = ::umask(022);
        m_temporaria = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temporaria->isValid());
        net::inicializarCurl();

        const int handle = 7601;
        testsupport::TestDatabase banco(QStringLiteral("tolvarena_modos"));
        banco.exec(testsupport::fixtureText(QStringLiteral("erp/visao_geral.sql")));
        banco.exec(QStringLiteral("INSERT INTO tabdollar (HANDLE, NOMEEMPRESARIO) VALUES (%1, "
                                  "'Ana');")
                       .arg(handle));
        testsupport::AmbienteTarefas a(banco.name(), QDateTime(QDate(2018, 1, 5), QTime(9, 30, 0)));
        testsupport::criarPastasDoFabricante(a.ftp.root);
        // A temporary folder of the run's own, after the root folder was made in the usual one.
        const QByteArray tmpdirAnterior = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_temporaria->path()));
        m_raiz = a.raiz.path();
        m_externa = a.raiz.path(QStringLiteral("externo"));
        QVERIFY(QDir().mkpath(m_externa));
        // The backup folder as the start-up of the window or the service makes it.
        QVERIFY(QDir(platform::backupDir()).removeRecursively());
        registrarAntes(m_raiz);
        registrarAntes(m_temporaria->path());
        logsistema::criarPasta();
        testsupport::gravarArquivo(logsistema::nomeArquivo(handle, QDate(2018, 1, 4)),
                                   "\xEF\xBB\xBF"
                                   "7601|Dump|Dump do Banco de Dados|Realizado||02:00:11\r\n");
        m_antes.insert(logsistema::nomeArquivo(handle, QDate(2018, 1, 4)));

        a.monitor.gBackupDestino = platform::backupDir();
        a.monitor.gBackupExterno = m_externa;
        a.monitor.gVisaoGeral = true;
        RelogioQueOlha relogio(a.relogio, [this] { olhar(); });
        platform::setClock(&relogio);
        {
            // As the window and the service run it.
            platform::FileLock trava(tarefas::arquivoDaTrava());
            const platform::Result<bool> tomada = trava.tryLock();
            QVERIFY2(tomada && *tomada, tomada ? "held" : qPrintable(tomada.error()));
            tarefas::SemAcompanhamento ninguem;
            const bool concluido = tarefas::processarTarefas(
                a.monitor, [](tarefas::Tarefa) { return true; }, ninguem);
            olhar();
            platform::setClock(&a.relogio);
            QVERIFY(concluido);
        }
        const QStringList linhas = a.linhasDoLog(handle);
        QVERIFY2(!linhas.join(QLatin1Char('\n')).contains(QStringLiteral("|Erro|")),
                 qPrintable(linhas.join(QLatin1Char('\n'))));

        m_restosDaExecucao = pastasDeExecucaoDesteProcesso();
        QDirIterator it(m_temporaria->path(),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            m_restosDaExecucao << it.next();
        }
        if (tmpdirAnterior.isNull()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", tmpdirAnterior);
        }
    }

    void cleanupTestCase() { ::umask(m_umaskAnterior); }

    // Files the run made are their owner's alone (0600) and folders 0700, whatever the umask,
    // from the moment they are seen.
    void ownerOnly_data() {
        QTest::addColumn<QString>("padrao");
        QTest::addColumn<bool>("visto");
        for (const Linha& linha : kLinhas) {
            QTest::newRow(linha.nome) << QString::fromLatin1(linha.padrao) << linha.visto;
        }
        QTest::newRow("anything else the run made") << QStringLiteral(".") << false;
    }
    void ownerOnly() {
        QFETCH(QString, padrao);
        QFETCH(bool, visto);
        const QRegularExpression expressao(padrao);
        QVERIFY(expressao.isValid());
        // "Anything else" leaves out the runtime folders, whose files and folders differ in
        // rights.
        QList<QRegularExpression> outras;
        if (padrao == QLatin1String(".")) {
            for (const Linha& linha : kLinhas) {
                if (!linha.visto) {
                    outras << QRegularExpression(QString::fromLatin1(linha.padrao));
                }
            }
        }
        const QString tmp = m_temporaria->path() + QLatin1Char('/');
        QStringList achados;
        QStringList errados;
        for (const auto& [caminho, vistos] : m_vistos) {
            QString relativo;
            if (caminho.startsWith(tmp)) {
                relativo = QStringLiteral("<tmp>/") + caminho.mid(tmp.size());
            } else if (caminho.startsWith(pastaExecucaoBase() + QLatin1Char('/'))) {
                relativo = QStringLiteral("<run>/") + caminho.mid(pastaExecucaoBase().size() + 1);
            } else {
                relativo = QDir(m_raiz).relativeFilePath(caminho);
            }
            if (!expressao.match(relativo).hasMatch()) {
                continue;
            }
            if (std::any_of(outras.begin(), outras.end(), [&](const QRegularExpression& e) {
                    return e.match(relativo).hasMatch();
                })) {
                continue;
            }
            achados << relativo;
            for (const Visto& v : vistos) {
                const bool certo =
                    (v.tipo == 'd' && v.modo == 0700) || (v.tipo == 'f' && v.modo == 0600);
                if (!certo) {
                    errados << QStringLiteral("%1 (%2 %3)")
                                   .arg(relativo, QChar::fromLatin1(v.tipo))
                                   .arg(v.modo, 4, 8, QLatin1Char('0'));
                }
            }
        }
        if (visto) {
            QVERIFY2(!achados.isEmpty(), "the run made no such file");
        }
        QVERIFY2(errados.isEmpty(), qPrintable(errados.join(QStringLiteral(", "))));
    }

    // The dump's password lives only while the dump runs: nothing of it stays in the runtime
    // or temporary folders once the batch is over.
    void nothingOfThePasswordStaysAfterTheRun() {
        QVERIFY2(m_restosDaExecucao.isEmpty(), qPrintable(m_restosDaExecucao.join(", ")));
    }
};

QTEST_GUILESS_MAIN(TstModosArquivos)
#include "tst_modos_arquivos.moc"
