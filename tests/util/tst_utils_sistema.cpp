/*
 * Checks the part of TdmUtils that needs no window, and the platform helpers beside it, against
 * real files, processes and environment variables. Tests that depend on the ERP configuration
 * create a TestRoot first, write Config.ini through it, and may then map a server name to a local
 * folder that plays the share. ModuloGravado captures messages, progress, cursors and sleeps, so a
 * test can compare the exact sequence a user would get. ProgramasDoDesktop replaces PATH while it
 * lives, which decides what programs the launchers can find.
 */
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <unistd.h>

namespace {

using testsupport::RecordingPresenter;
using testsupport::TestRoot;

// Gives the tests a second opinion from a system tool. A program that cannot start yields an empty
// string, the same as one that prints nothing.
QString saidaDe(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.start(programa, argumentos);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// A failed open marks the test as failed but by default returns from this helper alone, so the
// calling test runs on.
void gravar(const QString& caminho, const QByteArray& conteudo, bool executavel = false) {
    // Creates the parent folders, so callers can pass a nested path in an empty temporary folder.
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    f.close();
    if (executavel) {
        // Adds the execute bits to the permissions the file already has, so it stays readable,
        // which a shell script needs in order to run.
        f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    }
}

// A file that cannot be opened reads as empty, which lets a test poll for a file that does not
// exist yet.
QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Names the server that the report and label lookups start from. The name may be empty, which the
// tests use for a broken configuration.
void servidorDoErp(const TestRoot& raiz, const QString& nome) {
    raiz.write(QStringLiteral("Config.ini"),
               QStringLiteral("[CONEXAO]\r\nCaminho dos dados=%1\r\n").arg(nome).toUtf8());
}

// Maps a server name to the local folder where its share is mounted. Call it with a TestRoot
// alive, as the tests here do.
void montagem(const QString& servidor, const QString& pasta) {
    platform::ini::writeValue(platform::installSettingsPath(), QStringLiteral("SERVIDORES"),
                              servidor, pasta);
}

// PATH pointing at a folder of stand-ins for the desktop's programs, for the life of a scope.
// Nothing else is on that PATH, so the stand-ins call other programs by their full path.
class ProgramasDoDesktop {
public:
    // The old PATH is saved in the initializer list, before the body overwrites it.
    ProgramasDoDesktop() : m_anterior(qgetenv("PATH")) {
        qputenv("PATH", m_pasta.path().toLocal8Bit());
    }
    // The body runs before the members are destroyed, so PATH stops pointing at the folder before
    // the folder is removed.
    ~ProgramasDoDesktop() { qputenv("PATH", m_anterior); }
    // A copy would put PATH back a second time, possibly over a newer value, so copying is ruled
    // out.
    ProgramasDoDesktop(const ProgramasDoDesktop&) = delete;
    ProgramasDoDesktop& operator=(const ProgramasDoDesktop&) = delete;

    QString caminho(const QString& nome) const { return m_pasta.filePath(nome); }
    void instalar(const QString& nome, const QByteArray& script) const {
        gravar(caminho(nome), script, true);
    }

private:
    QTemporaryDir m_pasta;
    QByteArray m_anterior;
};

// A utility module that records what it shows, on a test clock.
struct ModuloGravado {
    // The order of members matters. The clock comes before the scope that refers to it, and the
    // presenter before the module that points to it, so on destruction each user goes before what
    // it uses.
    platform::TestClock relogio;
    platform::ScopedClock usarRelogio{relogio};
    RecordingPresenter presenter;
    TdmUtils utils;
    ModuloGravado() { utils.setPresenter(&presenter); }
};

} // namespace

class TstUtilsSistema : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void processoPorNomeOuCaminho() {
        // A program of our own under a name in mixed case, so no other process can match it.
        QTemporaryDir pasta;
        const QString programa = pasta.filePath(QStringLiteral("TolvSonda"));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), programa));
        QProcess sonda;
        // Sleeps for 30 seconds, long enough to be found by the checks below; the kill afterwards
        // ends it early.
        sonda.start(programa, {QStringLiteral("30")});
        QVERIFY(sonda.waitForStarted());

        QVERIFY(TdmUtils::IsRunningProcess(QStringLiteral("TolvSonda")));
        QVERIFY(TdmUtils::IsRunningProcess(QStringLiteral("tolvsonda")));
        // A full path is compared without regard to case as well, in upper and in lower form.
        QVERIFY(TdmUtils::IsRunningProcess(programa.toUpper()));
        QVERIFY(TdmUtils::IsRunningProcess(programa.toLower()));
        // The whole name has to match: a prefix one letter short is not enough.
        QVERIFY(!TdmUtils::IsRunningProcess(QStringLiteral("TolvSond")));
        // The right file name under another folder is no match, so a given path is not reduced to
        // its last part.
        QVERIFY(!TdmUtils::IsRunningProcess(pasta.filePath(QStringLiteral("x/TolvSonda"))));
        QVERIFY(!TdmUtils::IsRunningProcess(QString()));

        sonda.kill();
        // Waiting collects the dead child. Without it the process could linger in the process
        // table and still be found by name.
        sonda.waitForFinished();
        QVERIFY(!TdmUtils::IsRunningProcess(QStringLiteral("TolvSonda")));
    }

    void osReleaseComAspas() {
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("os-release"));
        // Covers the forms a value can take: double quotes, single quotes, no quotes, and escapes
        // inside double quotes.
        gravar(arquivo, "# a comment\n"
                        "NAME=\"Debian GNU/Linux\"\n"
                        "VERSION_ID=\"12\"\n"
                        "PRETTY_NAME='Debian 12 (bookworm)'\n"
                        "ID=debian\n"
                        "\n"
                        "QUOTED=\"say \\\"hi\\\" \\\\ \\$HOME\"\n");
        const QMap<QString, QString> valores = platform::osRelease(arquivo);
        QCOMPARE(valores.value(QStringLiteral("NAME")), QStringLiteral("Debian GNU/Linux"));
        QCOMPARE(valores.value(QStringLiteral("VERSION_ID")), QStringLiteral("12"));
        QCOMPARE(valores.value(QStringLiteral("PRETTY_NAME")),
                 QStringLiteral("Debian 12 (bookworm)"));
        QCOMPARE(valores.value(QStringLiteral("ID")), QStringLiteral("debian"));
        // In the file a backslash stands before each inner quote, the second backslash and the
        // dollar sign. Each escape loses its backslash, and $HOME stays as text instead of being
        // expanded.
        QCOMPARE(valores.value(QStringLiteral("QUOTED")), QStringLiteral("say \"hi\" \\ $HOME"));
        // Five assignments give five entries: the comment and the blank line add none.
        QCOMPARE(valores.size(), 5);
        // A missing file gives an empty map, not an error.
        QVERIFY(platform::osRelease(pasta.filePath(QStringLiteral("none"))).isEmpty());
    }

    void identidadeDoSistema() {
        const QString versao = TdmUtils::winVersion();
        // Only the ending is fixed, since the text before it depends on the machine running the
        // test.
        QVERIFY2(versao.endsWith(QStringLiteral(" - ") + QSysInfo::kernelVersion()),
                 qPrintable(versao));
        // Looks for "64" anywhere in the architecture name, which covers both x86_64 and arm64.
        QCOMPARE(TdmUtils::isWindows64(),
                 QSysInfo::currentCpuArchitecture().contains(QLatin1String("64")));
        QCOMPARE(TdmUtils::sysUserName(), saidaDe(QStringLiteral("id"), {QStringLiteral("-un")}));
    }

    void enderecoDoComputador() {
        // getent prints the address first on each line, so the text up to the first space is the
        // first address. If the host name does not resolve, the expected value is empty.
        const QString esperado =
            saidaDe(QStringLiteral("getent"), {QStringLiteral("ahostsv4"), platform::hostName()})
                .section(QLatin1Char(' '), 0, 0);
        const QString ip = TdmUtils::getIP();
        QCOMPARE(ip, esperado);
        // Empty is accepted because a machine's own name need not resolve. Anything else must have
        // four groups of one to three digits.
        QVERIFY2(ip.isEmpty() || QRegularExpression(QStringLiteral("^(\\d{1,3}\\.){3}\\d{1,3}$"))
                                     .match(ip)
                                     .hasMatch(),
                 qPrintable(ip));
        QCOMPARE(platform::ipv4Address(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    }

    void rotaPadrao_data() {
        QTest::addColumn<QByteArray>("ipv4");
        QTest::addColumn<QByteArray>("ipv6");
        QTest::addColumn<bool>("temRota");
        const QByteArray cabecalho = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\t"
                                     "Mask\t\tMTU\tWindow\tIRTT\n";
        // A route to the local network: its destination and mask are not zero, so it must not
        // count as a default route.
        const QByteArray rede = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
        // The destination is all zeros with prefix length 00, as in a real default route, but the
        // entry marks it as unreachable. A check of the destination alone would be fooled by it.
        const QByteArray padraoV6Recusada =
            "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
            "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
        // One usable family is enough: the IPv6 table beside it holds only the refused entry.
        QTest::newRow("IPv4 default route")
            << cabecalho + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n" + rede
            << padraoV6Recusada << true;
        // Differs from the row above in the flags, 0002 instead of 0003. The missing low bit is
        // the one that marks a route as up.
        QTest::newRow("IPv4 default route that is down")
            << cabecalho + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
            << QByteArray() << false;
        QTest::newRow("only the local network and an unreachable IPv6 default")
            << cabecalho + rede << padraoV6Recusada << false;
        // The mirror case: IPv4 has just the local network, and the IPv6 default through eth0
        // decides the result.
        QTest::newRow("IPv6 default route")
            << cabecalho + rede
            << QByteArray("00000000000000000000000000000000 00 00000000000000000000000000000000 "
                          "00 fd000000000000000000000000000001 00000400 00000002 00000000 "
                          "00000003     eth0\n")
            << true;
        QTest::newRow("no tables") << QByteArray() << QByteArray() << false;
    }
    void rotaPadrao() {
        QFETCH(QByteArray, ipv4);
        QFETCH(QByteArray, ipv6);
        QFETCH(bool, temRota);
        QTemporaryDir pasta;
        const QString v4 = pasta.filePath(QStringLiteral("route"));
        const QString v6 = pasta.filePath(QStringLiteral("ipv6_route"));
        // An empty table is not written at all, so the "no tables" row tests missing files rather
        // than empty ones.
        if (!ipv4.isEmpty()) {
            gravar(v4, ipv4);
        }
        if (!ipv6.isEmpty()) {
            gravar(v6, ipv6);
        }
        QCOMPARE(platform::hasDefaultRoute(v4, v6), temRota);
    }

    void conectadoPedeRotaENome() {
        // Names from /etc/hosts resolve without a query leaving the machine.
        QVERIFY(platform::resolves(QStringLiteral("localhost")));
        // Since localhost resolves, the answer comes down to the default route. Comparing with
        // hasDefaultRoute() lets the test pass with or without a network.
        QCOMPARE(TdmUtils::estaConectado(QStringLiteral("localhost")), platform::hasDefaultRoute());
        // An empty name gives false whatever the routes are.
        QVERIFY(!TdmUtils::estaConectado(QString()));
    }

    void tamanhoArquivo() {
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("a.bin"));
        gravar(arquivo, QByteArray(1536, 'x'));
        // The size is in units of 1024 bytes with the fraction kept: 1536 / 1024 = 1.5.
        QCOMPARE(TdmUtils::tamanhoArquivo(arquivo), 1.5);

        QVERIFY_THROWS_EXCEPTION(platform::Error,
                                 TdmUtils::tamanhoArquivo(pasta.filePath(QStringLiteral("none"))));
        // The same file was measured a moment ago, so the open handle is the one thing that
        // changed. It stays open until the test ends.
        QFile aberto(arquivo);
        QVERIFY(aberto.open(QIODevice::ReadOnly));
        QVERIFY_THROWS_EXCEPTION(platform::Error, TdmUtils::tamanhoArquivo(arquivo));
    }

    void deletarDiretorio() {
        QTemporaryDir pasta;
        const QString alvo = pasta.filePath(QStringLiteral("alvo"));
        // Files at two depths make sure the removal goes down into subfolders and does not stop at
        // a folder that is not empty.
        gravar(alvo + QStringLiteral("/a/b/c.txt"), "c");
        gravar(alvo + QStringLiteral("/d.txt"), "d");
        // A link inside goes, the folder it points at stays.
        const QString fora = pasta.filePath(QStringLiteral("fora"));
        gravar(fora + QStringLiteral("/guardado.txt"), "g");
        QVERIFY(QFile::link(fora, alvo + QStringLiteral("/link")));

        QVERIFY(TdmUtils::deletarDiretorio(alvo));
        QVERIFY(!QFileInfo::exists(alvo));
        QVERIFY(QFileInfo::exists(fora + QStringLiteral("/guardado.txt")));
    }

    void deletarDiretorioSemCaminhoNaoApagaAPastaAtual() {
        QTemporaryDir pasta;
        gravar(pasta.filePath(QStringLiteral("fica.txt")), "x");
        const QString anterior = QDir::currentPath();
        // Makes a throwaway folder the current one, so an empty path taken as "here" would reach
        // nothing but that folder.
        QVERIFY(QDir::setCurrent(pasta.path()));
        const bool apagou = TdmUtils::deletarDiretorio(QString());
        // Restored before the checks, because a failing QVERIFY returns at once and would leave
        // the later tests in a folder that is about to be removed.
        QDir::setCurrent(anterior);
        QVERIFY(!apagou);
        QVERIFY(QFileInfo::exists(pasta.filePath(QStringLiteral("fica.txt"))));
    }

    void extractFileNameFromPath_data() {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QString>("nome");
        QTest::newRow("folder and extension") << "/rel/pedido.fr3"
                                              << "pedido";
        QTest::newRow("no extension") << "pedido"
                                      << "pedido";
        QTest::newRow("dot in a folder only") << "/a.b/pedido"
                                              << "pedido";
        // The extension starts at the last dot, so ".gz" goes and ".tar" stays.
        QTest::newRow("only the last extension") << "copia.tar.gz"
                                                 << "copia.tar";
        // The extension is ".fr3", taken from the end, but the text removed is its first
        // occurrence: "a.fr3.old.fr3" becomes "a.old.fr3", not "a.fr3.old".
        QTest::newRow("the first occurrence of the extension goes") << "a.fr3.old.fr3"
                                                                    << "a.old.fr3";
        // The last dot is the first character, so the whole name counts as extension and nothing
        // is left.
        QTest::newRow("hidden file") << ".bashrc"
                                     << "";
    }
    void extractFileNameFromPath() {
        QFETCH(QString, caminho);
        QFETCH(QString, nome);
        QCOMPARE(TdmUtils::extractFileNameFromPath(caminho), nome);
    }

    void relatorioPersonalizadoVence() {
        TestRoot raiz;
        ModuloGravado m;
        // The mixed case checks that the local machine is recognised however its name is written;
        // the files are then looked up under the test root.
        servidorDoErp(raiz, QStringLiteral("LocalHost"));
        raiz.write(QStringLiteral("reports/vendas/personalizados/pedido.fr3"), "p");
        raiz.write(QStringLiteral("reports/vendas/pedido.fr3"), "s");

        // Repeats the same lookup while the files are removed one by one, so each call falls one
        // step further: customised report, standard report, none.
        const auto buscar = [&] {
            return m.utils.existeRelatorioExterno(QStringLiteral("pedido"),
                                                  QStringLiteral("vendas"),
                                                  QStringLiteral("Pedido de Venda"));
        };
        QCOMPARE(buscar(), raiz.path(QStringLiteral("reports/vendas/personalizados/pedido.fr3")));
        QFile::remove(raiz.path(QStringLiteral("reports/vendas/personalizados/pedido.fr3")));
        QCOMPARE(buscar(), raiz.path(QStringLiteral("reports/vendas/pedido.fr3")));
        QVERIFY(m.presenter.mensagens.isEmpty());

        QFile::remove(raiz.path(QStringLiteral("reports/vendas/pedido.fr3")));
        // A report that is not found gives an empty path and one message; the two successful
        // lookups before it showed none.
        QCOMPARE(buscar(), QString());
        QCOMPARE(m.presenter.mensagens.size(), 1);
        QCOMPARE(m.presenter.mensagens.at(0).titulo, QStringLiteral("Atenção"));
        // The message uses the report's title in its first sentence and its file name in the
        // second, along with the folder searched.
        QCOMPARE(m.presenter.mensagens.at(0).texto,
                 QStringLiteral("O relatório Pedido de Venda não foi encontrado.\r\n"
                                "Verifique o compartilhamento do diretório \"") +
                     raiz.path(QStringLiteral("reports")) +
                     QStringLiteral("\" ou se o arquivo pedido.fr3 existe em seu Servidor.\r\n"
                                    "Caso o problema continue, entre em contato com o Suporte da "
                                    "Tolvarena para mais informações."));
    }

    void relatorioNoServidor() {
        TestRoot raiz;
        ModuloGravado m;
        const auto buscar = [&] {
            return m.utils.existeRelatorioExterno(
                QStringLiteral("pedido"), QStringLiteral("vendas"), QStringLiteral("Pedido"));
        };

        // An empty server name is a configuration problem with a message of its own, shown in
        // place of the one about a missing report.
        servidorDoErp(raiz, QString());
        QCOMPARE(buscar(), QString());
        QCOMPARE(m.presenter.mensagens.at(0).texto,
                 QStringLiteral("Há um problema com o Config.ini do sistema, onde não foi possível "
                                "identificar o Caminho dos Dados."));

        // Without a mount point the server's share is out of reach: the message names it.
        servidorDoErp(raiz, QStringLiteral("SRV01"));
        // The report does exist locally. Finding it here would be wrong, because Config.ini names
        // another machine.
        raiz.write(QStringLiteral("reports/vendas/pedido.fr3"), "local, not the server's");
        QCOMPARE(buscar(), QString());
        QVERIFY(m.presenter.mensagens.at(1).texto.contains(
            QStringLiteral("\"\\\\SRV01\\Tolvarena\\reports\" ou se o arquivo pedido.fr3")));

        QTemporaryDir compartilhamento;
        gravar(compartilhamento.filePath(QStringLiteral("reports/vendas/pedido.fr3")), "s");
        // The mount is stored as "srv01" while Config.ini says "SRV01", so the match must ignore
        // case.
        montagem(QStringLiteral("srv01"), compartilhamento.path());
        QCOMPARE(buscar(), compartilhamento.filePath(QStringLiteral("reports/vendas/pedido.fr3")));
        // Still the two messages from the failed lookups: success adds none.
        QCOMPARE(m.presenter.mensagens.size(), 2);
    }

    void etiquetaPadraoVence() {
        TestRoot raiz;
        servidorDoErp(raiz, QStringLiteral("localhost"));
        const QString padrao = raiz.path(QStringLiteral("reports/etiquetas/gondola.lbl"));
        const QString personalizada =
            raiz.path(QStringLiteral("reports/etiquetas/personalizados/gondola.lbl"));
        // Labels are looked up in the opposite order to reports: with both files present the
        // standard one wins, and the customised one is the fallback.
        gravar(padrao, "p");
        gravar(personalizada, "c");
        QCOMPARE(TdmUtils::carregaEtiqueta(QStringLiteral("gondola.lbl")), padrao);
        QFile::remove(padrao);
        QCOMPARE(TdmUtils::carregaEtiqueta(QStringLiteral("gondola.lbl")), personalizada);
        QFile::remove(personalizada);
        // With both files gone the customised path is still returned, so a path from
        // carregaEtiqueta is no proof that the file exists.
        QCOMPARE(TdmUtils::carregaEtiqueta(QStringLiteral("gondola.lbl")), personalizada);

        servidorDoErp(raiz, QStringLiteral("SRV01"));
        // A server without a mount gives the network path with backslashes, again the customised
        // one.
        QCOMPARE(TdmUtils::carregaEtiqueta(QStringLiteral("gondola.lbl")),
                 QStringLiteral(
                     "\\\\SRV01\\Tolvarena\\reports\\etiquetas\\personalizados\\gondola.lbl"));
        // Without a server name there is nothing to build a path from, so the result is empty.
        servidorDoErp(raiz, QString());
        QCOMPARE(TdmUtils::carregaEtiqueta(QStringLiteral("gondola.lbl")), QString());
    }

    void versaoDoTerminal() {
        TestRoot raiz;
        ModuloGravado m;
        // Writes the terminal's own Config.ini, with the server name and the version together,
        // because both are read from the same file.
        const auto config = [&](const QString& servidor, const QString& versao) {
            raiz.write(QStringLiteral("Config.ini"),
                       QStringLiteral("[CONEXAO]\r\nCaminho dos dados=%1\r\n[DIV]\r\nVER=%2\r\n")
                           .arg(servidor, versao)
                           .toUtf8());
        };

        // On the server itself nothing is compared.
        config(QStringLiteral("localhost"), QStringLiteral("3.1"));
        QVERIFY(m.utils.validaVersaoConfig());

        QTemporaryDir compartilhamento;
        montagem(QStringLiteral("SRV01"), compartilhamento.path());
        // The server's version comes from the Config.ini at the root of its share, here the
        // mounted folder.
        gravar(compartilhamento.filePath(QStringLiteral("Config.ini")), "[DIV]\r\nVER=3.1\r\n");
        config(QStringLiteral("SRV01"), QStringLiteral("3.1"));
        QVERIFY(m.utils.validaVersaoConfig());
        QVERIFY(m.presenter.mensagens.isEmpty());

        // The terminal now says 3.0 against 3.1 on the server: the check fails and shows one
        // message.
        config(QStringLiteral("SRV01"), QStringLiteral("3.0"));
        QVERIFY(!m.utils.validaVersaoConfig());
        QCOMPARE(m.presenter.mensagens.size(), 1);
        QCOMPARE(m.presenter.mensagens.at(0).titulo, QStringLiteral("Atenção"));
        // The message ends with the name of the running program, which here is the test itself.
        QCOMPARE(m.presenter.mensagens.at(0).texto,
                 QStringLiteral("A versão apresentada nesse terminal está diferente da versão do "
                                "servidor. Utilize o Launcher correto referente ao "
                                "tst_utils_sistema."));

        // An unreachable share reads as empty.
        config(QStringLiteral("OUTRO"), QString());
        QVERIFY(m.utils.validaVersaoConfig());
        config(QStringLiteral("OUTRO"), QStringLiteral("3.1"));
        QVERIFY(!m.utils.validaVersaoConfig());
    }

    void xmlComCdata() {
        QTemporaryDir pasta;
        const QString dir = pasta.path() + QLatin1Char('/');
        // Mixes line endings, leaves the last line without one, and holds a single byte \xe7 that
        // is not valid UTF-8 there. Decoding and encoding the text with the wrong charset would
        // damage that byte.
        const QByteArray original = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                    "<a><![CDATA[x & \xe7 y]]></a>\r\n<b>1</b>";
        gravar(dir + QStringLiteral("nota.xml"), original);
        // A neighbour with the same base name, there to show that the conversion does not
        // overwrite or delete it.
        gravar(dir + QStringLiteral("nota.txt"), "the user's notes");
        ModuloGravado m;

        const QString copia = m.utils.verificaXmlCdata(dir, QStringLiteral("nota.xml"));

        QCOMPARE(copia, dir + QStringLiteral("bkpnota.xml"));
        // The CDATA markers go and their content stays as it was, with the bare & not escaped.
        // Each line, the last included, now ends in \r\n.
        QCOMPARE(ler(copia), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                                        "<a>x & \xe7 y</a>\r\n<b>1</b>\r\n"));
        QCOMPARE(ler(dir + QStringLiteral("nota.xml")), original);
        QCOMPARE(ler(dir + QStringLiteral("nota.txt")), QByteArray("the user's notes"));
        // The copy is the one new file: no working file is left behind. The listing comes sorted
        // by name.
        QCOMPARE(QDir(dir).entryList(QDir::Files),
                 QStringList({QStringLiteral("bkpnota.xml"), QStringLiteral("nota.txt"),
                              QStringLiteral("nota.xml")}));
        // Six pauses, 4000 ms in all, are read from the test clock. A file without CDATA stops
        // after the first four, as the next test shows.
        QCOMPARE(m.relogio.sleeps(), QList<int>({1000, 1000, 500, 500, 500, 500}));
        // One start, six steps and one end make eight entries.
        QCOMPARE(m.presenter.progresso.size(), 8);
        const auto& inicio = m.presenter.progresso.first();
        QCOMPARE(inicio.acao, pbInicia);
        QCOMPARE(inicio.titulo, QStringLiteral("Iniciando Análise do Arquivo XML..."));
        QCOMPARE(inicio.anima, QStringLiteral("Copy"));
        QCOMPARE(inicio.maximo, 100);
        QList<int> posicoes;
        // Index 0 is the start and index 7 the end, so the steps are at 1 to 6.
        for (qsizetype i = 1; i < 7; ++i) {
            QCOMPARE(m.presenter.progresso.at(i).acao, pbProgrs);
            posicoes << m.presenter.progresso.at(i).posicao;
        }
        QCOMPARE(posicoes, QList<int>({25, 50, 62, 75, 88, 99}));
        QCOMPARE(m.presenter.progresso.last().acao, pbFim);
    }

    void xmlSemCdata() {
        QTemporaryDir pasta;
        const QString dir = pasta.path() + QLatin1Char('/');
        gravar(dir + QStringLiteral("nota.xml"), "<a>1</a>\n");
        ModuloGravado m;

        // With no CDATA there is nothing to convert: the result is empty and no copy is made, so a
        // caller has to go on with the file it already has.
        QCOMPARE(m.utils.verificaXmlCdata(dir, QStringLiteral("nota.xml")), QString());
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList({QStringLiteral("nota.xml")}));
        QCOMPARE(m.relogio.sleeps(), QList<int>({1000, 1000, 500, 500}));
        // The bar is closed on this shorter path too.
        QCOMPARE(m.presenter.progresso.last().acao, pbFim);
    }

    void xmlComNomeDeTexto() {
        QTemporaryDir pasta;
        const QString dir = pasta.path() + QLatin1Char('/');
        gravar(dir + QStringLiteral("nota.txt"), "<a><![CDATA[1]]></a>");
        ModuloGravado m;

        // The copy takes the extension .xml whatever the source has, so "nota.txt" gives
        // "bkpnota.xml" and the source is left unchanged.
        QCOMPARE(m.utils.verificaXmlCdata(dir, QStringLiteral("nota.txt")),
                 dir + QStringLiteral("bkpnota.xml"));
        QCOMPARE(ler(dir + QStringLiteral("nota.txt")), QByteArray("<a><![CDATA[1]]></a>"));
        QCOMPARE(ler(dir + QStringLiteral("bkpnota.xml")), QByteArray("<a>1</a>\r\n"));
    }

    void xmlQueNaoExiste() {
        QTemporaryDir pasta;
        const QString dir = pasta.path() + QLatin1Char('/');
        ModuloGravado m;

        QVERIFY_THROWS_EXCEPTION(platform::Error,
                                 m.utils.verificaXmlCdata(dir, QStringLiteral("nota.xml")));
        QVERIFY(QDir(dir).entryList(QDir::Files).isEmpty());
        // The bar has been closed even though the call ended in an exception, so no progress
        // window stays open.
        QCOMPARE(m.presenter.progresso.last().acao, pbFim);
    }

    void tecladoVirtual() {
        ModuloGravado m;
        ProgramasDoDesktop desktop;

        // PATH holds an empty folder at this point, so neither keyboard can be found, even if this
        // machine has one installed.
        m.utils.abrirTecladoVirtual();
        QCOMPARE(m.presenter.mensagens.size(), 1);
        QCOMPARE(m.presenter.mensagens.at(0).texto,
                 QStringLiteral("Não foi possível iniciar o teclado virtual: nenhum teclado "
                                "virtual (onboard ou florence) está instalado."));
        // The cursor turns busy and then returns to the default, although the launch failed.
        QCOMPARE(m.presenter.cursores,
                 QList<ui::Cursor>({ui::Cursor::Ocupado, ui::Cursor::Padrao}));

        // Installed but broken: it cannot be started.
        desktop.instalar(QStringLiteral("florence"), "#!/nonexistent/interpreter\n");
        m.utils.abrirTecladoVirtual();
        QCOMPARE(m.presenter.mensagens.at(1).texto,
                 QStringLiteral("Não foi possível iniciar o teclado virtual."));

        // The script writes its process id beside itself, since $0 is its own path. The test needs
        // that id to stop it later.
        const QString marca = desktop.caminho(QStringLiteral("onboard.pid"));
        desktop.instalar(QStringLiteral("onboard"),
                         "#!/bin/sh\necho $$ > \"$0.pid\"\nwhile :; do /bin/sleep 1; done\n");
        // Forgets the pauses of the failed attempts, so the list compared below belongs to this
        // launch alone.
        m.relogio.clearSleeps();
        m.utils.abrirTecladoVirtual();
        // No new message: onboard is preferred, and the broken florence still in the folder does
        // no harm.
        QCOMPARE(m.presenter.mensagens.size(), 2);
        QCOMPARE(m.relogio.sleeps(), QList<int>({1500}));

        // The script runs on its own schedule, so its id is polled for. Testing the content rather
        // than the file's existence also covers the moment between creating and filling it.
        QTRY_VERIFY_WITH_TIMEOUT(!ler(marca).trimmed().isEmpty(), 5000);
        const pid_t teclado = ler(marca).trimmed().toInt();
        // The script starts a sleep each second, so the whole process group is signalled to end
        // both. This relies on the keyboard having a group of its own, apart from the test's.
        const pid_t grupo = ::getpgid(teclado);
        // getpgid returns -1 on failure, and a negated 0 or 1 would make kill signal the test's
        // own group or nearly all processes. The signal must not be sent unless this holds.
        QVERIFY(grupo > 1);
        ::kill(-grupo, SIGTERM);
    }

    void calculadora() {
        ModuloGravado m;
        ProgramasDoDesktop desktop;

        // With none of the three calculators on PATH, the message lists the programs that would
        // do.
        m.utils.abrirCalculadora();
        QCOMPARE(m.presenter.mensagens.size(), 1);
        QCOMPARE(m.presenter.mensagens.at(0).texto,
                 QStringLiteral("Não foi possível iniciar a calculadora: nenhuma calculadora "
                                "(gnome-calculator, galculator ou kcalc) está instalada."));

        // Found but impossible to start, as with the keyboard: the message no longer says that a
        // calculator is missing.
        desktop.instalar(QStringLiteral("kcalc"), "#!/nonexistent/interpreter\n");
        m.utils.abrirCalculadora();
        QCOMPARE(m.presenter.mensagens.at(1).texto,
                 QStringLiteral("Não foi possível iniciar a calculadora."));

        // The broken kcalc is still installed, so success here shows that galculator is tried
        // before it. The script creates its marker with shell built-ins, which need nothing from
        // PATH.
        desktop.instalar(QStringLiteral("galculator"), "#!/bin/sh\n: > \"$0.ok\"\n");
        m.utils.abrirCalculadora();
        QCOMPARE(m.presenter.mensagens.size(), 2);
        // The call does not promise that the script has already run, so the marker is awaited for
        // up to 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo::exists(desktop.caminho(QStringLiteral("galculator.ok"))), 5000);
    }
};

// Runs on a core application without a GUI, so these tests need no display.
QTEST_GUILESS_MAIN(TstUtilsSistema)
#include "tst_utils_sistema.moc"
