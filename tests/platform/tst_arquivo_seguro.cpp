/*
 * Checks how files and folders are created, renamed and judged, by preparing a situation on disk,
 * calling one platform function and looking at what is left. Each test works in its own temporary
 * folder under a fixed umask of 022, both set up in init and undone in cleanup. Modes and contents
 * are read back through small helpers that turn a missing file into a value no real result has.
 * The runtime folder tests point XDG_RUNTIME_DIR at that temporary folder, one of them for a
 * helper process.
 */
#include "platform/ArquivoSeguro.h"
#include "platform/Paths.h"
#include "platform/Processo.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat, so a link reports its own mode and not its target's. The mask 07777 keeps the
// permission, setuid, setgid and sticky bits; the failure value lies outside that range and so
// never equals an expected mode.
unsigned modoDe(const QString& caminho) {
    struct stat info {};
    return ::lstat(QFile::encodeName(caminho).constData(), &info) == 0 ? (info.st_mode & 07777)
                                                                       : 0xffffffffu;
}

// The marker keeps a file that can't be opened apart from an empty one.
QByteArray conteudo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// Replaces existing content. The file is closed when f goes out of scope, so the data is written
// out before the caller goes on.
void escrever(const QString& caminho, const QByteArray& dados) {
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

} // namespace

// The ways the programs, run as root, create and replace files among folders others may write.
class TstArquivoSeguro : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // With this mask a file asked for as 0666 comes out as 0644 and a folder asked for as 0777
        // as 0755. The 0600 and 0700 expected below can therefore only come from the functions
        // under test.
        m_umask = ::umask(022);
        m_pasta = std::make_unique<QTemporaryDir>();
        QVERIFY(m_pasta->isValid());
    }
    void cleanup() {
        ::umask(m_umask);
        m_pasta.reset();
    }

    // Whatever is at the name already, a new file is never made through it.
    void abrirNovoNeverFollowsOrReplaces_data() {
        QTest::addColumn<QString>("planta"); // what is at the name first
        QTest::newRow("a link to another file") << "link";
        QTest::newRow("a dangling link") << "dangling";
        QTest::newRow("a file") << "file";
    }
    void abrirNovoNeverFollowsOrReplaces() {
        QFETCH(QString, planta);
        const QString alvo = m_pasta->filePath("alvo");
        const QString nome = m_pasta->filePath("novo.sql");
        escrever(alvo, "segredo");
        if (planta == "link") {
            QVERIFY(QFile::link(alvo, nome));
        } else if (planta == "dangling") {
            // The target does not exist, so a creating open that followed the link would make it;
            // the last check of this test looks for that.
            QVERIFY(QFile::link(m_pasta->filePath("nada"), nome));
        } else {
            escrever(nome, "antigo");
        }

        QFile arquivo(nome);
        const platform::Status aberto = platform::abrirNovo(arquivo);

        QVERIFY(!aberto);
        // In the link case, truncating or writing through the name would have changed this
        // content.
        QCOMPARE(conteudo(alvo), QByteArray("segredo"));
        QVERIFY(!QFileInfo::exists(m_pasta->filePath("nada")));
    }

    void newFilesAndFoldersAreOwnerOnlyUnderUmask022() {
        QFile arquivo(m_pasta->filePath("a.sql"));
        QVERIFY(platform::abrirNovo(arquivo));
        arquivo.close();
        QCOMPARE(modoDe(m_pasta->filePath("a.sql")), 0600u);

        QFile temporario;
        const auto caminho =
            platform::criarTemporario(temporario, m_pasta->path(), ".tmp-", ".zip");
        // The message can be evaluated even when the check passes, so error() is read only if
        // there is one.
        QVERIFY2(caminho, qPrintable(caminho.ok() ? QString() : caminho.error()));
        QCOMPARE(modoDe(*caminho), 0600u);
        QVERIFY(QFileInfo(*caminho).fileName().startsWith(".tmp-"));

        QVERIFY(platform::criarPastaPrivada(m_pasta->filePath("x/y/z")));
        // The parents made on the way must be private too, not just the innermost folder.
        QCOMPARE(modoDe(m_pasta->filePath("x")), 0700u);
        QCOMPARE(modoDe(m_pasta->filePath("x/y/z")), 0700u);
        // An existing folder is left as it is.
        QVERIFY(QDir().mkdir(m_pasta->filePath("aberta")));
        ::chmod(QFile::encodeName(m_pasta->filePath("aberta")).constData(), 0755);
        QVERIFY(platform::criarPastaPrivada(m_pasta->filePath("aberta")));
        QCOMPARE(modoDe(m_pasta->filePath("aberta")), 0755u);
    }

    void temporaryNamesDifferAndCannotBeGuessed() {
        QSet<QString> nomes;
        for (int i = 0; i < 100; ++i) {
            nomes.insert(platform::nomeImprevisivel("p", ".s"));
        }
        // A set drops duplicates, so a size of 100 means that no two names were equal.
        QCOMPARE(nomes.size(), 100);
        // The prefix "p" has 1 character, the varying part 16 and the suffix ".s" 2, which makes
        // 19.
        QCOMPARE(nomes.begin()->size(), 1 + 16 + 2);
    }

    void renameNeverReplaces() {
        const QString de = m_pasta->filePath("de");
        const QString para = m_pasta->filePath("para");
        escrever(de, "novo");
        escrever(para, "antigo");

        const platform::Status recusado = platform::renomearSemSubstituir(de, para);
        QVERIFY(!recusado);
        // Tells a taken name apart from other failures, so that a caller could try another name.
        QVERIFY(platform::falhouPorExistir(recusado));
        QCOMPARE(conteudo(para), QByteArray("antigo"));

        // With the target gone the same call succeeds, which shows that the existing file alone
        // was the obstacle.
        QVERIFY(QFile::remove(para));
        QVERIFY(platform::renomearSemSubstituir(de, para));
        QCOMPARE(conteudo(para), QByteArray("novo"));
        // The old name must be gone: the file was moved, not copied.
        QVERIFY(!QFileInfo::exists(de));
    }

    void regularFilesOnly() {
        escrever(m_pasta->filePath("f"), "x");
        QVERIFY(QFile::link(m_pasta->filePath("f"), m_pasta->filePath("l")));
        QVERIFY(::mkfifo(QFile::encodeName(m_pasta->filePath("fifo")).constData(), 0600) == 0);
        QVERIFY(platform::arquivoRegular(m_pasta->filePath("f")));
        // The link points to a regular file and is still refused, so the check is on the name
        // itself and not on what it leads to.
        QVERIFY(!platform::arquivoRegular(m_pasta->filePath("l")));
        QVERIFY(!platform::arquivoRegular(m_pasta->filePath("fifo")));
        QVERIFY(!platform::arquivoRegular(m_pasta->path()));
    }

    // Root runs a program only where no one else could have swapped it.
    void trustedProgramPaths_data() {
        QTest::addColumn<unsigned>("modoPasta");
        QTest::addColumn<unsigned>("modoPrograma");
        QTest::addColumn<bool>("deOutro");
        QTest::addColumn<bool>("confiavel");
        QTest::newRow("private folder, private program") << 0755u << 0755u << false << true;
        QTest::newRow("folder writable by others") << 0777u << 0755u << false << false;
        QTest::newRow("folder writable by its group") << 0775u << 0755u << false << false;
        // In 0757 the last digit includes write permission for others, while the folder around it
        // is private.
        QTest::newRow("program writable by others") << 0755u << 0757u << false << false;
        // As /tmp: others may add entries but not rename or delete ours.
        QTest::newRow("sticky folder writable by others") << 01777u << 0755u << false << true;
        QTest::newRow("sticky folder, program of another user") << 01777u << 0755u << true << false;
    }
    void trustedProgramPaths() {
        QFETCH(unsigned, modoPasta);
        QFETCH(unsigned, modoPrograma);
        QFETCH(bool, deOutro);
        QFETCH(bool, confiavel);
        // QTemporaryDir lies in /tmp, which everyone may write: build below a private folder.
        QTemporaryDir privada(QDir::homePath() + "/.tolv-test-XXXXXX");
        QVERIFY(privada.isValid());
        ::chmod(QFile::encodeName(privada.path()).constData(), 0700);
        const QString pasta = privada.filePath("bin");
        // mkdir is subject to the umask, which would turn 0777 into 0755, so the row's mode is set
        // by a separate chmod, which ignores the umask.
        QVERIFY(QDir().mkdir(pasta));
        ::chmod(QFile::encodeName(pasta).constData(), modoPasta);
        const QString programa = pasta + "/ferramenta";
        // Any small executable would do. The copy takes over the permissions of its source, so
        // they are set again afterwards.
        QVERIFY(QFile::copy("/bin/true", programa));
        ::chmod(QFile::encodeName(programa).constData(), modoPrograma);
        if (deOutro) {
            // Only the row with a foreign owner needs root; the other rows run for an ordinary
            // user.
            if (::geteuid() != 0) {
                QSKIP("giving a file to another user needs root");
            }
            QCOMPARE(::chown(QFile::encodeName(programa).constData(), 65534, 65534), 0);
        }

        const auto resultado = platform::programaConfiavel(programa);

        // The folders above the program count as well. If the home folder lies in /tmp or has a
        // group or other write bit (022), the verdict would come from there and not from the row's
        // modes.
        if (QDir::homePath().startsWith("/tmp") || modoDe(QDir::homePath()) & 022) {
            QSKIP("the home folder itself is writable by others here");
        }
        QCOMPARE(resultado.ok(), confiavel);
        if (!confiavel) {
            // The reason must fit the case: a foreign owner is reported as "outro usuario", a
            // writable folder or program with "outros". Neither text contains the other.
            QVERIFY(resultado.error().contains(deOutro ? "outro usuario" : "outros"));
        }
    }

    void safePathFindsSystemTools() {
        const auto env = platform::programaNoPathSeguro("env");
        QVERIFY2(env, qPrintable(env.ok() ? QString() : env.error()));
        QVERIFY(env->startsWith("/usr/") || env->startsWith("/bin/"));
        QVERIFY(!platform::programaNoPathSeguro("nao-existe-tolv"));
    }

    // A program's runtime folder goes when the program ends normally, without a call of its
    // own: the password file of a dump must not wait there for the next start.
    void runtimeFolderGoesWithTheProcess() {
        // Set in this process because the child started below inherits its environment.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_pasta->path()));
        QProcess ajudante;
        ajudante.start(QStringLiteral(TOLV_AJUDANTE_PASTA_EXECUCAO), {});
        QVERIFY(ajudante.waitForFinished(30000));
        qunsetenv("XDG_RUNTIME_DIR");
        // The helper returns 1 if it could not make the folder, so 0 means that it made one and
        // then ended through main's return.
        QCOMPARE(ajudante.exitCode(), 0);
        // The helper prints a line break after the path, which trimmed() removes.
        const QString pasta = QString::fromLocal8Bit(ajudante.readAllStandardOutput()).trimmed();
        QVERIFY(!pasta.isEmpty());
        // The parent must still be there; with a wrong path the missing folder checked next would
        // prove nothing.
        QVERIFY2(QFileInfo(QFileInfo(pasta).path()).isDir(), qPrintable(pasta));
        QVERIFY2(!QFileInfo::exists(pasta), qPrintable(pasta));
    }

    // One folder per process; a dead process's folder goes, a live one's stays.
    void runtimeFolderPerProcess() {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_pasta->path()));
        const auto pasta = platform::pastaExecucao();
        QVERIFY2(pasta, qPrintable(pasta.ok() ? QString() : pasta.error()));
        QCOMPARE(modoDe(*pasta), 0700u);
        const QString base = QFileInfo(*pasta).path();
        QVERIFY(QDir().mkdir(base + "/1-1"));         // pid 1 did not start at tick 1
        QVERIFY(QDir().mkdir(base + "/999999999-5")); // no such process
        // Ends the use of the first folder, so that the next call has to set one up again and
        // comes across the two planted ones.
        platform::removerPastaExecucao();
        QVERIFY(!QFileInfo::exists(*pasta));

        const auto outra = platform::pastaExecucao();
        QVERIFY(outra);
        // Process 1 is running, so its number alone would keep this folder; the start tick in the
        // name shows that it belonged to another process.
        QVERIFY(!QFileInfo::exists(base + "/1-1"));
        QVERIFY(!QFileInfo::exists(base + "/999999999-5"));
        platform::removerPastaExecucao();
        qunsetenv("XDG_RUNTIME_DIR");
    }

private:
    std::unique_ptr<QTemporaryDir> m_pasta;
    // Holds the mask found by init, so that cleanup can put it back; the initial value is
    // overwritten before each test.
    mode_t m_umask = 022;
};

// Needs no display: the tests use an event loop and child processes but no windows.
QTEST_GUILESS_MAIN(TstArquivoSeguro)
#include "tst_arquivo_seguro.moc"
