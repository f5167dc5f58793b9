/*
 * Exercises reading and writing INI values, singly and in batches, and compares whole files byte
 * by byte so that a changed line end, encoding or neighbouring line shows up. The table tests put
 * given bytes in a temporary folder, call the library and look at the file afterwards. Other tests
 * cover what surrounds a write: the lock beside the file, permissions, links in the way and
 * failures that must leave the file as it was. For competing writers the program starts itself
 * again, and main sends such a run to the key writer instead of the test runner.
 */
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using platform::ini::readValue;
using platform::ini::writeValue;
using platform::ini::writeValues;

namespace {

// This test program run again as a second writer: `--gravar-chaves <arquivo> <prefixo> <n>`
// announces itself with "<arquivo>.<prefixo>.pronto", waits for "<arquivo>.comecar" (so that
// both writers start together) and writes the keys <prefixo>0 ... in section [CHAVES], one
// write each, as the window and the service do.
int gravarChaves(const QString& arquivo, const QString& prefixo, int n) {
    QFile pronto(arquivo + QLatin1Char('.') + prefixo + QStringLiteral(".pronto"));
    // Each way of failing has its own exit code: 3 for the ready file, 4 for a start signal that
    // did not come within 60 s, 1 for a failed write. The parent accepts 0 alone.
    if (!pronto.open(QIODevice::WriteOnly)) {
        return 3;
    }
    pronto.close();
    if (!platform::pollUntil(platform::systemClock(), 60000, 1,
                             [&] { return QFile::exists(arquivo + QStringLiteral(".comecar")); })) {
        return 4;
    }
    try {
        // One call per key instead of one batch: each call takes and gives back the lock, so the
        // other writer can get in between two keys. Without that interleaving the test could not
        // notice a lost update.
        for (int i = 0; i < n; ++i) {
            writeValue(arquivo, QStringLiteral("CHAVES"), prefixo + QString::number(i),
                       QString::number(i));
        }
    } catch (const platform::Error& e) {
        // The parent forwards this process's error channel, so the message appears in the output
        // of the test itself.
        std::fprintf(stderr, "%s\n", qPrintable(e.mensagem()));
        return 1;
    }
    return 0;
}

// Returns the permission bits together with the set-id and sticky bits, so a comparison with 0600
// rules those out too. lstat looks at a link itself and not at its target. A path that cannot be
// examined gives 0, which differs from the modes expected here.
unsigned modoDe(const QString& caminho) {
    struct stat info {};
    return ::lstat(QFile::encodeName(caminho).constData(), &info) == 0 ? (info.st_mode & 07777)
                                                                       : 0u;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. m_dir lives as long as the test object, so the files of different rows share one folder and
// need names of their own.
class TstIniFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Gives a new path on each call: f1.ini, f2.ini and so on. With nullptr nothing is created,
    // which is how a row asks for an absent file; a pointer to an empty array makes an existing,
    // empty one.
    QString arquivo(const QByteArray* conteudo) {
        static int n = 0;
        const QString caminho = m_dir.filePath(QStringLiteral("f%1.ini").arg(++n));
        if (conteudo != nullptr) {
            QFile f(caminho);
            f.open(QIODevice::WriteOnly);
            f.write(*conteudo);
        }
        return caminho;
    }
    // The marker keeps a file that cannot be opened apart from an empty one, so the two never
    // compare equal.
    static QByteArray ler(const QString& caminho) {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }

private Q_SLOTS:
    void read_data() {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<bool>("existe");
        QTest::addColumn<QString>("secao");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("esperado");

        const QByteArray geral = "[Geral]\r\nBkpM=08:30:00\r\n";
        QTest::newRow("names ignore case") << geral << true << "GERAL"
                                           << "bkpm"
                                           << "08:30:00";
        QTest::newRow("absent file") << QByteArray() << false << "GERAL"
                                     << "BKPM"
                                     << "";
        QTest::newRow("absent section") << geral << true << "EMAIL"
                                        << "BKPM"
                                        << "";
        QTest::newRow("absent key") << geral << true << "GERAL"
                                    << "BKPT"
                                    << "";
        // K exists, but in [A]. The search has to end with the section asked for, or this would
        // give 1.
        QTest::newRow("key of another section") << QByteArray("[A]\nK=1\n[B]\nX=2\n") << true << "B"
                                                << "K"
                                                << "";
        // Blanks around the name and at the end of the line are dropped. Only the first equals
        // sign separates, and a semicolon inside a value starts no comment.
        QTest::newRow("value to the line's end") << QByteArray("[A]\nK = a=b ; c \n") << true << "A"
                                                 << "K"
                                                 << "a=b ; c";
        // The three mark bytes stand directly before the bracket, so they must be skipped for the
        // first section to be recognised at all.
        QTest::newRow("UTF-8 mark, CR LF and accents")
            << QByteArray("\xEF\xBB\xBF[CONEXAO]\r\nBD Padrao=Produ\xC3\xA7\xC3\xA3o\r\n") << true
            << "conexao"
            << "bd padrao" << QString::fromUtf8("Produção");
        // The byte E3 followed by a plain letter is not valid UTF-8, so the file has to be taken
        // as single-byte text for the key to match.
        QTest::newRow("ANSI file still reads")
            << QByteArray("[CONFIGURACAO]\r\nForma Padr\xE3o=2\r\n") << true << "CONFIGURACAO"
            << QString::fromUtf8("Forma Padrão") << "2";
        // 93, 94 and 80 are the curly quotes and the euro sign in Windows-1252, where Latin-1 has
        // control characters; 81 is unassigned there and comes through as U+0081. The literal is
        // split after \x93 because the letters C, a and f would otherwise be read as more hex
        // digits.
        QTest::newRow("a file from Windows reads as Windows-1252")
            << QByteArray("[EMAIL]\r\nNOMEEXIB=\x93"
                          "Caf\xE9\x94 \x80 \x81\r\n")
            << true << "EMAIL"
            << "NOMEEXIB" << QString::fromUtf8("“Café” € \u0081");
        QTest::newRow("commented key skipped")
            << QByteArray("[A]\n;K=velho\nK=novo\n") << true << "A"
            << "K"
            << "novo";
        // Of 3000 characters the first 2047 come back; the rest is dropped without an error.
        QTest::newRow("long value cut at 2047")
            << QByteArray("[A]\nK=") + QByteArray(3000, 'x') + "\n"
            << true << "A"
            << "K" << QString(2047, QLatin1Char('x'));
    }
    void read() {
        QFETCH(QByteArray, conteudo);
        QFETCH(bool, existe);
        QFETCH(QString, secao);
        QFETCH(QString, chave);
        QFETCH(QString, esperado);
        const QString caminho = arquivo(existe ? &conteudo : nullptr);
        QCOMPARE(readValue(caminho, secao, chave), esperado);
    }

    void write_data() {
        QTest::addColumn<QByteArray>("antes");
        QTest::addColumn<bool>("existe");
        QTest::addColumn<QString>("secao");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QByteArray>("depois");

        // With no earlier line ends to follow, a new file gets CR LF.
        QTest::newRow("creates the file")
            << QByteArray() << false << "GERAL"
            << "ULTATU"
            << "05/01/2018" << QByteArray("[GERAL]\r\nULTATU=05/01/2018\r\n");
        // The key is found without regard to case and keeps the spelling the file had, ulTatu.
        // Only the blanks around its equals sign go; the comment, the empty line and the other
        // section stay byte for byte.
        QTest::newRow("replaces one value and keeps every other line")
            << QByteArray("; feito pela instalacao\r\n[GERAL]\r\nBKPM=08:00:00\r\nulTatu = "
                          "01/01/2017\r\n\r\n[FTP]\r\nHOST=ftp\r\n")
            << true << "geral"
            << "ULTATU"
            << "05/01/2018"
            << QByteArray("; feito pela instalacao\r\n[GERAL]\r\nBKPM=08:00:00\r\nulTatu=05/01/"
                          "2018\r\n\r\n[FTP]\r\nHOST=ftp\r\n");
        // The empty line before [FTP] stays a separator: the new key goes above it, right after
        // BKPM, and takes the file's bare LF.
        QTest::newRow("adds the key at the end of its section")
            << QByteArray("[GERAL]\nBKPM=1\n\n[FTP]\nHOST=ftp\n") << true << "GERAL"
            << "BKPT"
            << "2" << QByteArray("[GERAL]\nBKPM=1\nBKPT=2\n\n[FTP]\nHOST=ftp\n");
        // The last line has no line end. One must be added first, or the header would be glued to
        // the value as BKPM=1[FTP].
        QTest::newRow("adds a missing section at the end")
            << QByteArray("[GERAL]\nBKPM=1") << true << "FTP"
            << "PORTA"
            << "21" << QByteArray("[GERAL]\nBKPM=1\n[FTP]\nPORTA=21\n");
        // The lone E9 marks the file as Windows-1252, so the new value is stored as E7, 93, 80 and
        // 94. The bytes of line L must not be converted on the way.
        QTest::newRow("writes a Windows-1252 file in its own code page")
            << QByteArray("[A]\r\nK=caf\xE9\r\nL=\x93x\x94\r\n") << true << "A"
            << "K" << QString::fromUtf8("preço “€”")
            << QByteArray("[A]\r\nK=pre\xE7o \x93\x80\x94\r\nL=\x93x\x94\r\n");
        QTest::newRow("keeps the UTF-8 mark")
            << QByteArray("\xEF\xBB\xBF[A]\r\nK=1\r\n") << true << "A"
            << "K"
            << "2" << QByteArray("\xEF\xBB\xBF[A]\r\nK=2\r\n");
    }
    void write() {
        QFETCH(QByteArray, antes);
        QFETCH(bool, existe);
        QFETCH(QString, secao);
        QFETCH(QString, chave);
        QFETCH(QString, valor);
        QFETCH(QByteArray, depois);
        const QString caminho = arquivo(existe ? &antes : nullptr);
        writeValue(caminho, secao, chave, valor);
        // The exact bytes are checked first, then the value is read back, so writer and reader
        // must also agree on the encoding.
        QCOMPARE(ler(caminho), depois);
        QCOMPARE(readValue(caminho, secao, chave), valor);
    }

    // Such values would leave a stray line behind, or a different value than the one written.
    void valuesTheFileCannotHoldAreRefused_data() {
        QTest::addColumn<QByteArray>("antes");
        QTest::addColumn<QString>("valor");
        QTest::newRow("a line break (a recipient list on several lines)")
            << QByteArray("[EMAIL]\r\nDESTINATARIO=a@x.com\r\n") << "b@x.com\r\nc@x.com";
        // Written as it stands, this value would add a second line, HOST=x, which later reads
        // would take for a setting of its own.
        QTest::newRow("a lone line feed") << QByteArray("[EMAIL]\r\n") << "b@x.com\nHOST=x";
        // The E9 makes this a Windows-1252 file, and neither character has a byte there. A
        // replacement character would silently change the value.
        QTest::newRow("no Windows-1252 byte for it")
            << QByteArray("[EMAIL]\r\nNOMEEXIB=Caf\xE9\r\n") << QString::fromUtf8("Ł\u4E2D");
    }
    void valuesTheFileCannotHoldAreRefused() {
        QFETCH(QByteArray, antes);
        QFETCH(QString, valor);
        const QString caminho = arquivo(&antes);
        try {
            // The key is the same for all rows; in the last one it is not yet in the file, so
            // adding a key is refused just as replacing one is.
            writeValue(caminho, QStringLiteral("EMAIL"), QStringLiteral("DESTINATARIO"), valor);
            QFAIL("the value was written");
        } catch (const platform::Error& e) {
            // The message has to carry the path, so that whoever reads it knows which file was
            // refused.
            QVERIFY2(e.mensagem().contains(caminho), qPrintable(e.mensagem()));
        }
        QCOMPARE(ler(caminho), antes);
    }

    void aNewFileIsTheOwnersAloneAnExistingOneKeepsItsPermissions() {
        const QString novo = arquivo(nullptr);
        writeValue(novo, QStringLiteral("EMAIL"), QStringLiteral("CHAVE"), QStringLiteral("x"));
        // Qt reports the owner's rights and those of the current user as separate flags. The test
        // is the owner, so mode 0600 shows up as these four.
        QCOMPARE(QFile::permissions(novo), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadUser | QFileDevice::WriteUser);

        const QByteArray conteudo = "[EMAIL]\r\n";
        const QString existente = arquivo(&conteudo);
        const QFileDevice::Permissions legivel = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                 QFileDevice::ReadGroup | QFileDevice::ReadOther;
        // Mode 0644. A write replaces the file by a renamed one, so the old mode has to be carried
        // over; otherwise group and others would lose their read access here.
        QVERIFY(QFile::setPermissions(existente, legivel));
        writeValue(existente, QStringLiteral("EMAIL"), QStringLiteral("CHAVE"),
                   QStringLiteral("x"));
        QCOMPARE(QFile::permissions(existente), legivel);
    }

    // The window and the service save at once: each write reads, changes and renames the file
    // under the lock beside it, so neither loses the other's keys.
    void twoProcessesWritingAtOnceKeepEveryKey() {
        const QString caminho = arquivo(nullptr);
        constexpr int kChaves = 300;
        std::vector<std::unique_ptr<QProcess>> escritores;
        for (const char* prefixo : {"A", "B"}) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The program name and these four arguments make the argc of 5 that main looks for.
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gravar-chaves"), caminho, QString::fromLatin1(prefixo),
                      QString::number(kChaves)});
            QVERIFY(p->waitForStarted());
            escritores.push_back(std::move(p));
        }
        // The start file may appear only when both writers are waiting for it. Otherwise the first
        // could finish its keys before the second is up, and nothing would compete.
        QVERIFY(platform::pollUntil(platform::systemClock(), 30000, 5, [&] {
            return QFile::exists(caminho + QStringLiteral(".A.pronto")) &&
                   QFile::exists(caminho + QStringLiteral(".B.pronto"));
        }));
        QFile comecar(caminho + QStringLiteral(".comecar"));
        QVERIFY(comecar.open(QIODevice::WriteOnly));
        comecar.close();
        for (const auto& p : escritores) {
            QVERIFY(p->waitForFinished(120000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }

        // Each key holds its own index, A17 the value 17, so a lost key and a mixed-up value are
        // both found among the 600. The message lists at most 20 of them.
        QStringList perdidas;
        for (const QString& prefixo : {QStringLiteral("A"), QStringLiteral("B")}) {
            for (int i = 0; i < kChaves; ++i) {
                const QString chave = prefixo + QString::number(i);
                if (readValue(caminho, QStringLiteral("CHAVES"), chave) != QString::number(i)) {
                    perdidas << chave;
                }
            }
        }
        QVERIFY2(perdidas.isEmpty(),
                 qPrintable(QStringLiteral("%1 keys lost: ").arg(perdidas.size()) +
                            perdidas.mid(0, 20).join(QLatin1Char(' '))));
    }

    // A writer waits for the lock's holder to finish; one that never does fails the write after
    // the bounded wait, naming the file, which stays as it was.
    void aWriteWaitsForTheLockBoundedly() {
        const QByteArray antes = "[GERAL]\r\nBKPM=08:00:00\r\n";
        const QString caminho = arquivo(&antes);
        {
            platform::FileLock outro(platform::ini::lockFilePath(caminho));
            QVERIFY(*outro.tryLock());
            // The lock is released from a second thread because the write below blocks this one.
            // The release after 300 ms has to fall within the write's own limit.
            std::thread soltar([&outro] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                outro.unlock();
            });
            writeValue(caminho, QStringLiteral("GERAL"), QStringLiteral("BKPT"),
                       QStringLiteral("14:00:00"));
            // The thread uses outro by reference, so it must have ended before the block destroys
            // the lock.
            soltar.join();
        }
        QCOMPARE(readValue(caminho, QStringLiteral("GERAL"), QStringLiteral("BKPT")),
                 QStringLiteral("14:00:00"));

        const QByteArray depois = ler(caminho);
        // Held to the end of the test, so the next write can only run into its limit.
        platform::FileLock preso(platform::ini::lockFilePath(caminho));
        QVERIFY(*preso.tryLock());
        QElapsedTimer tempo;
        tempo.start();
        try {
            writeValue(caminho, QStringLiteral("GERAL"), QStringLiteral("BKPT"),
                       QStringLiteral("15:00:00"));
            QFAIL("the write went past a held lock");
        } catch (const platform::Error& e) {
            QVERIFY2(e.mensagem().contains(caminho), qPrintable(e.mensagem()));
        }
        // By this timer the write may give up at most 100 ms short of kLockWaitMs; failing at once
        // would mean that it did not wait.
        QVERIFY2(tempo.elapsed() >= platform::ini::kLockWaitMs - 100,
                 qPrintable(QString::number(tempo.elapsed())));
        QCOMPARE(ler(caminho), depois);
    }

    // The dialog's keys in one write: in order, all or none.
    void aBatchWritesAllOrNothing_data() {
        QTest::addColumn<QByteArray>("antes");
        QTest::addColumn<QString>("nome"); // the NOMEEXIB value of the batch
        QTest::addColumn<QByteArray>("depois");
        const QByteArray antes = "[GERAL]\r\nULTATU=01/01/2017\r\n[EMAIL]\r\nNOMEEXIB=Caf\xE9\r\n";
        // ULTATU already has a date, so its entry is skipped and 05/01/2018 appears nowhere. BKPM
        // comes first in the batch but still lands after ULTATU, at the end of the section. FTP is
        // missing and is added last.
        QTest::newRow("every key written; a date already there kept")
            << antes << QStringLiteral("Loja")
            << QByteArray("[GERAL]\r\nULTATU=01/01/2017\r\nBKPM=08:00:00\r\n[EMAIL]\r\nNOMEEXIB="
                          "Loja\r\n[FTP]\r\nHOST=ftp\r\n");
        // A key that is present with nothing after the equals sign counts as empty, so the date is
        // filled in on the existing line.
        QTest::newRow("an empty date written")
            << QByteArray("[GERAL]\r\nULTATU=\r\n") << QStringLiteral("Loja")
            << QByteArray("[GERAL]\r\nULTATU=05/01/2018\r\nBKPM=08:00:00\r\n[EMAIL]\r\nNOMEEXIB="
                          "Loja\r\n[FTP]\r\nHOST=ftp\r\n");
        // The entry that cannot be stored is the third. The two before it could be written, yet
        // BKPM must not appear in the file either.
        QTest::newRow("a value the code page cannot hold: nothing written")
            << antes << QString::fromUtf8("Ł") << antes;
    }
    void aBatchWritesAllOrNothing() {
        QFETCH(QByteArray, antes);
        QFETCH(QString, nome);
        QFETCH(QByteArray, depois);
        const QString caminho = arquivo(&antes);
        platform::ini::Entry data{QStringLiteral("GERAL"), QStringLiteral("ULTATU"),
                                  QStringLiteral("05/01/2018")};
        data.onlyWhenEmpty = true;
        try {
            writeValues(
                caminho,
                {{QStringLiteral("GERAL"), QStringLiteral("BKPM"), QStringLiteral("08:00:00")},
                 data,
                 {QStringLiteral("EMAIL"), QStringLiteral("NOMEEXIB"), nome},
                 {QStringLiteral("FTP"), QStringLiteral("HOST"), QStringLiteral("ftp")}});
            // Reached only when the batch went through, so the row must expect a change. The
            // handler checks the reverse: an error is right only where the bytes are to stay the
            // same.
            QVERIFY(antes != depois);
        } catch (const platform::Error& e) {
            QVERIFY2(antes == depois, qPrintable(e.mensagem()));
        }
        QCOMPARE(ler(caminho), depois);
    }

    // Run as root among folders others may write: what a user planted at the names the write
    // uses is neither followed nor replaced, and nothing is left beside the file.
    void plantedLinksAreRefused_data() {
        // The text is appended to the settings path and gives the name at which the link is
        // planted: empty for the file itself, .lock for the lock beside it.
        QTest::addColumn<QString>("onde");
        QTest::newRow("the settings file a link") << "";
        QTest::newRow("the lock file a link") << ".lock";
    }
    void plantedLinksAreRefused() {
        QFETCH(QString, onde);
        // A folder of its own instead of m_dir, because the entries are counted at the end.
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("TolvarenaMon.ini"));
        const QString alvo = pasta.filePath(QStringLiteral("shadow"));
        QFile f(alvo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("root:x:\n");
        f.close();
        QVERIFY(QFile::link(alvo, caminho + onde));
        try {
            writeValue(caminho, QStringLiteral("GERAL"), QStringLiteral("ULTATU"),
                       QStringLiteral("x"));
            QFAIL("the write went through the link");
        } catch (const platform::Error& e) {
            QVERIFY2(e.mensagem().contains(caminho), qPrintable(e.mensagem()));
        }
        // The target must keep its bytes, and the link must still be a link: a rename over it
        // would spare the target but replace the link.
        QCOMPARE(ler(alvo), QByteArray("root:x:\n"));
        QVERIFY(QFileInfo(caminho + onde).isSymLink());
        // With the settings file linked there are three entries: target, link and the lock file
        // taken before the refusal. With the lock linked there are two, as the settings file never
        // comes into being. A leftover temporary would raise either count.
        QCOMPARE(QDir(pasta.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .size(),
                 onde.isEmpty() ? 3 : 2);
    }

    // The file, its lock and the temporary that becomes the file are the owner's alone under
    // the usual umask; no temporary stays behind.
    void newFilesAreTheOwnersAloneUnderUmask022() {
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("TolvarenaMon.ini"));
        // Under this mask a file created with the common mode 0666 would come out as 0644, so 0600
        // shows that the write asks for it itself. The mask belongs to the whole process and is
        // put back for the tests that follow.
        const mode_t anterior = ::umask(022);
        writeValue(caminho, QStringLiteral("EMAIL"), QStringLiteral("CHAVE"), QStringLiteral("x"));
        // The second write replaces a file that is already there, so the checks below cover that
        // path as well as the first creation.
        writeValue(caminho, QStringLiteral("EMAIL"), QStringLiteral("HOST"), QStringLiteral("y"));
        ::umask(anterior);
        QCOMPARE(modoDe(caminho), 0600u);
        QCOMPARE(modoDe(platform::ini::lockFilePath(caminho)), 0600u);
        QCOMPARE(
            QDir(pasta.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("TolvarenaMon.ini"),
                         QStringLiteral("TolvarenaMon.ini.lock")}));
    }

    void failingWriteNamesTheFile() {
        // The folder sem-pasta does not exist, and the write must not create it.
        const QString caminho = m_dir.filePath(QStringLiteral("sem-pasta/TolvarenaMon.ini"));
        try {
            writeValue(caminho, QStringLiteral("GERAL"), QStringLiteral("ULTATU"),
                       QStringLiteral("x"));
            QFAIL("the write into a missing folder succeeded");
        } catch (const platform::Error& e) {
            QVERIFY2(e.mensagem().contains(caminho), qPrintable(e.mensagem()));
        }
        QVERIFY(!QFile::exists(caminho));
    }
};

// A main of its own is needed because the writer mode must be recognised before the test runner
// sees the arguments, which it would reject as unknown options.
int main(int argc, char* argv[]) {
    if (argc == 5 && std::strcmp(argv[1], "--gravar-chaves") == 0) {
        return gravarChaves(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            std::atoi(argv[4]));
    }
    QCoreApplication app(argc, argv);
    TstIniFile teste;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&teste, argc, argv);
}
#include "tst_inifile.moc"
