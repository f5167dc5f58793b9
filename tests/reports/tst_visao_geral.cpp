// The overview task against the real servers: what it sends where, the index of sent overviews,
// its log lines, alerts and pauses. Runs under the lock "mariadb_databases": the task lists every
// database of the test server and the test creates databases named "tolvarena…". Handles 73xx
// are this test's own, so its files on the shared FTP server meet no other test's.
#include "db/BancosErp.h"
#include "net/Curl.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "support/AmbienteTarefas.h"

#include <QDir>
#include <QDomDocument>
#include <QUuid>
#include <QtTest>
#include <sys/stat.h>

using testsupport::AmbienteTarefas;
using testsupport::TestDatabase;

namespace {

const QDateTime kAgora(QDate(2018, 1, 5), QTime(10, 0, 0));
const QDate kHoje = kAgora.date();
const QString kImportacao = QStringLiteral("web/monitor/mobilegerencial/xmlimportacao");
const QString kDisponiveis = QStringLiteral("web/monitor/mobilegerencial/xmldisponiveis");

std::unique_ptr<TestDatabase> novaLoja(const QString& nome, int handle) {
    auto banco = std::make_unique<TestDatabase>(nome);
    banco->exec(testsupport::fixtureText(QStringLiteral("erp/visao_geral.sql")));
    banco->exec(QStringLiteral("INSERT INTO tabdollar (HANDLE, NOMEEMPRESARIO) VALUES (%1, "
                               "'Ana Souza');")
                    .arg(handle));
    return banco;
}

QString indiceCom(const QStringList& nomes) {
    QString xmls;
    for (const QString& nome : nomes) {
        xmls += QStringLiteral("    <XMLS>\n        <NOME>%1</NOME>\n    </XMLS>\n").arg(nome);
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XMLEMPRESA>\n") + xmls +
           QStringLiteral("</XMLEMPRESA>\n");
}

// The NOME of every XMLS of an index file; "(unreadable)" when it is no index.
QStringList nomesDoIndice(const QString& caminho) {
    QDomDocument indice;
    if (!indice.setContent(testsupport::lerArquivo(caminho)) ||
        indice.documentElement().tagName() != QLatin1String("XMLEMPRESA")) {
        return {QStringLiteral("(unreadable)")};
    }
    QStringList nomes;
    for (QDomElement x = indice.documentElement().firstChildElement(QStringLiteral("XMLS"));
         !x.isNull(); x = x.nextSiblingElement(QStringLiteral("XMLS"))) {
        nomes << x.firstChildElement(QStringLiteral("NOME")).text();
    }
    return nomes;
}

// The permission bits of a file or folder, as `ls -l` shows them.
unsigned modo(const QString& caminho) {
    struct stat info {};
    return ::lstat(QFile::encodeName(caminho).constData(), &info) == 0 ? info.st_mode & 07777
                                                                       : 0xFFFF;
}

QStringList arquivosEm(const QString& pasta, const QStringList& filtros = {}) {
    return QDir(pasta).entryList(filtros, QDir::Files, QDir::Name);
}

// The lines expected up to the archive for a database that went through all ten queries.
QStringList linhasDaColeta(int handle, const QString& banco, const QDate& dia) {
    const QString h = QString::number(handle);
    const QString inicio = h +
                           QStringLiteral("|XML|Inicio Coleta de informacoes para Visao Geral (") +
                           dia.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(")|");
    QStringList linhas{h + QStringLiteral("|Conexao|Conexao com o Banco de Dados ") + banco +
                           QLatin1Char('(') + h + QStringLiteral(")|Realizado|"),
                       inicio + QLatin1Char('|')};
    for (const char* rotulo :
         {"Tipo Faturamento", "Formas de Pagamento", "Produtos mais Vendidos",
          "Produtos mais Lucrativos", "Grupos mais Vendidos", "Grupos mais Lucrativos",
          "Pico de Vendas", "Vendas por Dia da Semana", "Produtos em Ponto de Compra",
          "Produtos em Estoque"}) {
        linhas << inicio + QString::fromUtf8(rotulo) + QLatin1Char('|');
    }
    linhas << h + QStringLiteral("|Compactar|Compactar os XML da Visao Geral|Realizado|");
    return linhas;
}

QString carimboEstatistica(const AmbienteTarefas& a) {
    return a.utils.getFromConfig(QStringLiteral("GERAL"), QStringLiteral("ULTEST"),
                                 platform::monitorSettingsPath());
}

} // namespace

class TstVisaoGeral : public QObject {
    Q_OBJECT

    testsupport::FtpServer m_ftp;

    // Files this test left on the shared FTP server in an earlier run.
    void limparServidor() const {
        for (const QString& pasta :
             {QDir(m_ftp.root).filePath(kImportacao), QDir(m_ftp.root).filePath(kDisponiveis)}) {
            for (const QString& nome :
                 arquivosEm(pasta, {QStringLiteral("EMP73*"), QStringLiteral("H73*")})) {
                QFile::remove(QDir(pasta).filePath(nome));
            }
        }
    }

private Q_SLOTS:
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(AmbienteTarefas::variaveis());
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        net::inicializarCurl();
        m_ftp = testsupport::FtpServer::fromEnv();
        testsupport::criarPastaRemota(m_ftp.root, kImportacao);
        testsupport::criarPastaRemota(m_ftp.root, kDisponiveis);
    }
    void init() { limparServidor(); }

    // The first overview of an installation starts its index with one entry, the next day's run
    // appends a second; a database with handle 0 and one that is no ERP database give nothing.
    void sendsTheOverviewAndKeepsTheIndex() {
        const auto loja = novaLoja(QStringLiteral("tolvarena_vg_a"), 7301);
        const auto semHandle = novaLoja(QStringLiteral("tolvarena_vg_b_zero"), 0);
        const auto outro = novaLoja(QStringLiteral("tolvaren_vg"), 7399);
        AmbienteTarefas a(loja->name(), kAgora);
        a.monitor.gSubir = true;
        // An XML file of earlier work lying in the folder travels in the archive too; a link
        // planted there does not (it would send the file it names).
        a.raiz.write(QStringLiteral("backup/antigo.xml"), "<antigo/>");
        a.raiz.write(QStringLiteral("segredo.txt"), "segredo");
        QVERIFY(QFile::link(a.raiz.path(QStringLiteral("segredo.txt")),
                            a.raiz.path(QStringLiteral("backup/ligacao.xml"))));

        // Under the usual umask: what the run creates is owner-only all the same.
        const mode_t umaskAnterior = ::umask(022);
        a.monitor.sendVisaoGeraltoFTP(1, kHoje);
        ::umask(umaskAnterior);

        const QList<testsupport::EntradaZip> arquivo =
            testsupport::lerZip(a.remoto(kImportacao + QStringLiteral("/H7301D05012018VIS.zip")));
        QCOMPARE(arquivo.size(), 2);
        QCOMPARE(arquivo[0].nome, QStringLiteral("antigo.xml"));
        QCOMPARE(arquivo[1].nome, QStringLiteral("H7301D05012018VIS.xml"));
        QVERIFY(arquivo[1].deflate);
        QCOMPARE(QString::fromUtf8(arquivo[1].dados).split(QLatin1Char('\n')),
                 testsupport::fixtureText(QStringLiteral("visao_geral/H57D05012018VIS.xml"))
                     .replace(QStringLiteral("<HANDLE>57<"), QStringLiteral("<HANDLE>7301<"))
                     .split(QLatin1Char('\n')));
        const QString primeiro = indiceCom({QStringLiteral("H7301D05012018VIS.xml")});
        QCOMPARE(QString::fromUtf8(testsupport::lerArquivo(
                     a.remoto(kDisponiveis + QStringLiteral("/EMP7301.xml")))),
                 primeiro);
        QCOMPARE(QString::fromUtf8(a.raiz.read(QStringLiteral("backup/enviados/EMP7301.xml"))),
                 primeiro);
        // The index is looked for in the import folder, and the maker's server has none there.
        QVERIFY(!QFile::exists(a.remoto(kImportacao + QStringLiteral("/EMP7301.xml"))));

        QCOMPARE(a.linhasDoLog(7301),
                 linhasDaColeta(7301, loja->name(), kHoje)
                     << QStringLiteral("7301|XML|Envio do XML da Visao Geral para FTP|Realizado|"));
        QCOMPARE(a.linhasDoLog(0),
                 QStringList({QStringLiteral("0|Conexao|Conexao com o Banco de Dados "
                                             "tolvarena_vg_b_zero(0)|Realizado|"),
                              QStringLiteral("0|XML|Coleta Visao Geral, Banco: tolvarena_vg_b_zero|"
                                             "Erro|Handle do Cliente esta 0")}));
        QCOMPARE(a.linhasDoLog(7399), QStringList());
        QCOMPARE(a.assuntos(), QStringList());
        QVERIFY(carimboEstatistica(a).startsWith(QStringLiteral("05/01/2018 10:0")));
        QCOMPARE(arquivosEm(a.raiz.path(QStringLiteral("backup")),
                            {QStringLiteral("*.xml"), QStringLiteral("*.zip")}),
                 QStringList());
        QCOMPARE(arquivosEm(a.raiz.path(QStringLiteral("backup/enviados"))),
                 QStringList({"EMP7301.xml", "H7301D05012018VIS.zip"}));
        QCOMPARE(modo(a.raiz.path(QStringLiteral("backup/enviados"))), 0700u);
        QCOMPARE(modo(a.raiz.path(QStringLiteral("backup/enviados/EMP7301.xml"))), 0600u);

        // 500 ms after every database of the listing, and 1000 ms before it for an ERP database.
        const QList<int> pausas = a.relogio.sleeps();
        const auto bancos = db::listarBancos(a.dm.FDConnection);
        const auto erp = std::count_if(bancos.begin(), bancos.end(), db::ehBancoErp);
        QCOMPARE(pausas.count(500), bancos.size());
        QCOMPARE(pausas.count(1000), erp);
        QCOMPARE(pausas.count(500) + pausas.count(1000), pausas.size());
        for (qsizetype i = 0; i < pausas.size(); ++i) {
            if (pausas[i] == 1000) {
                QCOMPARE(pausas.value(i + 1), 500);
            }
        }

        const QDate amanha = kHoje.addDays(1);
        a.relogio.set(QDateTime(amanha, QTime(10, 0)));
        a.monitor.sendVisaoGeraltoFTP(1, amanha);

        const QStringList ambos{"H7301D05012018VIS.xml", "H7301D06012018VIS.xml"};
        QCOMPARE(nomesDoIndice(a.remoto(kDisponiveis + QStringLiteral("/EMP7301.xml"))), ambos);
        QCOMPARE(nomesDoIndice(a.raiz.path(QStringLiteral("backup/enviados/EMP7301.xml"))), ambos);
    }

    // Without a local index the server's copy is fetched from the folder the overview went to,
    // and with the maker's server then from the folder the index is sent to (a lost local copy
    // must not replace the maker's list); the extended index goes to the maker's folder of
    // available overviews, or stays in the client's own folder.
    void folderRuleOfTheIndex_data() {
        QTest::addColumn<bool>("proprio");
        QTest::addColumn<bool>("soNosDisponiveis");
        QTest::newRow("maker's server: fetched from the import folder, sent to the available one")
            << false << false;
        QTest::newRow("maker's server: the index only in the available folder survives")
            << false << true;
        QTest::newRow("complete own settings: both in the own folder") << true << false;
    }
    void folderRuleOfTheIndex() {
        QFETCH(bool, proprio);
        QFETCH(bool, soNosDisponiveis);
        const auto loja = novaLoja(QStringLiteral("tolvarena_vg_c"), 7302);
        AmbienteTarefas a(loja->name(), kAgora);
        a.monitor.gSubir = true;
        QString origem = a.remoto(kImportacao);
        QString destino = a.remoto(kDisponiveis);
        if (proprio) {
            const QString pasta =
                QStringLiteral("visao-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
            origem = destino = testsupport::criarPastaRemota(a.ftp.clientRoot, pasta);
            a.monitor.gDiretorioFTP = QLatin1Char('/') + pasta;
            a.monitor.gUserNameFTP = a.ftp.clientUser;
            a.monitor.gHostFTP = a.ftp.host;
            a.monitor.gSenhaFTP = a.ftp.clientPassword;
            a.monitor.gPortaFTP = a.ftp.port;
            a.monitor.gPassivoFTP = true;
        }
        const QString anterior = QStringLiteral("H7302D04012018VIS.xml");
        testsupport::gravarArquivo(
            QDir(soNosDisponiveis ? destino : origem).filePath(QStringLiteral("EMP7302.xml")),
            indiceCom({anterior}).toUtf8());

        a.monitor.sendVisaoGeraltoFTP(1, kHoje);

        QVERIFY(QFile::exists(QDir(origem).filePath(QStringLiteral("H7302D05012018VIS.zip"))));
        if (soNosDisponiveis) {
            QVERIFY(!QFile::exists(QDir(origem).filePath(QStringLiteral("EMP7302.xml"))));
        }
        const QStringList ambos{anterior, QStringLiteral("H7302D05012018VIS.xml")};
        QCOMPARE(nomesDoIndice(QDir(destino).filePath(QStringLiteral("EMP7302.xml"))), ambos);
        QCOMPARE(nomesDoIndice(a.raiz.path(QStringLiteral("backup/enviados/EMP7302.xml"))), ambos);
        if (proprio) {
            QCOMPARE(arquivosEm(a.remoto(kImportacao), {QStringLiteral("*7302*")}), QStringList());
            QCOMPARE(arquivosEm(a.remoto(kDisponiveis), {QStringLiteral("*7302*")}), QStringList());
        }
        QCOMPARE(a.assuntos(), QStringList());
    }

    // A failure of the index step gives its line and alert; the overview upload and its stamp
    // stand, and no index is sent. A server's copy that breaks off, is too large or cannot be
    // read as an index leaves no local index behind that a later run would extend in place of
    // the server's, and never gives way to a new one-entry index.
    void indexFailures_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("excecao");
        QTest::newRow("local index without XMLEMPRESA") << "sem raiz"
                                                        << "O arquivo";
        QTest::newRow("download of the server's index breaks off")
            << "quebra"
            << "Erro ao buscar o arquivo \"EMP7303.xml\"";
        QTest::newRow("server's index larger than 16 MB")
            << "grande"
            << "Erro ao buscar o arquivo \"EMP7303.xml\" do servidor FTP: o arquivo passa do "
               "limite de 16 MB";
        QTest::newRow("server's copy is no index")
            << "ilegivel"
            << "O arquivo EMP7303.xml do servidor FTP nao e um indice";
    }
    void indexFailures() {
        QFETCH(QString, caso);
        QFETCH(QString, excecao);
        const auto loja = novaLoja(QStringLiteral("tolvarena_vg_d"), 7303);
        AmbienteTarefas a(loja->name(), kAgora);
        a.monitor.gSubir = true;
        const QString local = QStringLiteral("backup/enviados/EMP7303.xml");
        const QByteArray semRaiz = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OUTRO/>\n";
        const QString copiaServidor = a.remoto(kImportacao + QStringLiteral("/EMP7303.xml"));
        QStringList muitos;
        for (int dia = 1; dia <= 400; ++dia) {
            muitos << QStringLiteral("H7303D%1VIS.xml").arg(dia, 8, 10, QLatin1Char('0'));
        }
        QByteArray noServidor = indiceCom(muitos).toUtf8();
        if (caso == QLatin1String("grande")) {
            // A valid index all the same: only its size is wrong.
            noServidor.insert(noServidor.indexOf("<XMLEMPRESA>"),
                              "<!--" + QByteArray(16 * 1024 * 1024, 'x') + "-->\n");
        } else if (caso == QLatin1String("ilegivel")) {
            noServidor = semRaiz;
        }
        if (caso == QLatin1String("sem raiz")) {
            a.raiz.write(local, semRaiz);
        } else {
            testsupport::gravarArquivo(copiaServidor, noServidor);
        }
        if (caso == QLatin1String("quebra")) {
            net::FtpClient& ftp = a.monitor.idftpAtu;
            ftp.setProgressHandler([&ftp](qint64 feito, qint64) {
                const QStringList comandos = ftp.transcript();
                if (feito > 0 && !comandos.isEmpty() &&
                    comandos.last().startsWith(QLatin1String("RETR"))) {
                    throw platform::Error(QStringLiteral("conexao interrompida"));
                }
            });
        }

        a.monitor.sendVisaoGeraltoFTP(1, kHoje);

        const QStringList log = a.linhasDoLog(7303);
        QCOMPARE(log.size(), 15);
        QCOMPARE(log[13],
                 QStringLiteral("7303|XML|Envio do XML da Visao Geral para FTP|Realizado|"));
        QVERIFY2(log[14].startsWith(QStringLiteral("7303|XML|Envio do XML com Arquivos para FTP|"
                                                   "Erro|") +
                                    excecao),
                 qPrintable(log[14]));
        QCOMPARE(a.assuntos(),
                 QStringList{"CLIENTE: 7303 ALERTA: Erro ao enviar XML com os Arquivos para FTP"});
        QCOMPARE(a.corpos(), QStringList{"CLIENTE: 7303 ALERTA: Erro ao tentar enviar XML da com "
                                         "os Arquivos (EMP7303.xml) para o FTP"});
        QVERIFY(QFile::exists(a.remoto(kImportacao + QStringLiteral("/H7303D05012018VIS.zip"))));
        QVERIFY(!carimboEstatistica(a).isEmpty());
        QVERIFY(!QFile::exists(a.remoto(kDisponiveis + QStringLiteral("/EMP7303.xml"))));
        QCOMPARE(arquivosEm(a.raiz.path(QStringLiteral("backup")), {QStringLiteral("*.xml")}),
                 QStringList());
        if (caso == QLatin1String("sem raiz")) {
            QCOMPARE(a.raiz.read(local), semRaiz);
        } else {
            QCOMPARE(QDir(a.raiz.path(QStringLiteral("backup/enviados")))
                         .entryList(QDir::Files | QDir::Hidden),
                     QStringList{"H7303D05012018VIS.zip"});
            QVERIFY(testsupport::lerArquivo(copiaServidor) == noServidor);
        }
        if (caso == QLatin1String("quebra")) {
            // Once the server can be read again, its whole list is kept.
            a.monitor.idftpAtu.setProgressHandler({});
            a.monitor.sendVisaoGeraltoFTP(1, kHoje);
            QCOMPARE(nomesDoIndice(a.remoto(kDisponiveis + QStringLiteral("/EMP7303.xml"))),
                     muitos << QStringLiteral("H7303D05012018VIS.xml"));
        }
    }

    // The overview itself not sent: its line and alert, no stamp, no index; the archive waits in
    // the backup folder and the documents are deleted all the same.
    void overviewNotSent_data() {
        QTest::addColumn<bool>("subir");
        QTest::addColumn<QString>("ultimaLinha");
        QTest::addColumn<QStringList>("assuntos");
        QTest::addColumn<QStringList>("corpos");
        QTest::newRow("refused login")
            << true
            << "7304|XML|Envio do XML da Visao Geral para FTP|Erro|Erro ao entrar no servidor FTP"
            << QStringList{"CLIENTE: 7304 ALERTA: Erro ao enviar XML da Visao Geral para FTP"}
            << QStringList{"CLIENTE: 7304 ALERTA: Erro ao tentar enviar XML da Visao Geral "
                           "(%1/H7304D05012018VIS.xml) para o FTP"};
        QTest::newRow("upload switch off: no connection at all")
            << false << "7304|Compactar|Compactar os XML da Visao Geral|Realizado|" << QStringList()
            << QStringList();
    }
    void overviewNotSent() {
        QFETCH(bool, subir);
        QFETCH(QString, ultimaLinha);
        QFETCH(QStringList, assuntos);
        QFETCH(QStringList, corpos);
        const auto loja = novaLoja(QStringLiteral("tolvarena_vg_e"), 7304);
        AmbienteTarefas a(loja->name(), kAgora);
        a.monitor.gSubir = subir;
        a.monitor.instalacao.ftpSenha = QStringLiteral("errada");

        a.monitor.sendVisaoGeraltoFTP(1, kHoje);

        const QStringList log = a.linhasDoLog(7304);
        QVERIFY2(!log.isEmpty() && log.last().startsWith(ultimaLinha), qPrintable(log.join('\n')));
        QCOMPARE(a.assuntos(), assuntos);
        for (QString& c : corpos) {
            c = c.arg(platform::backupDir());
        }
        QCOMPARE(a.corpos(), corpos);
        if (!subir) {
            QVERIFY(a.monitor.idftpAtu.transcript().isEmpty());
        }
        QCOMPARE(carimboEstatistica(a), QString());
        QCOMPARE(arquivosEm(a.raiz.path(QStringLiteral("backup")),
                            {QStringLiteral("*.xml"), QStringLiteral("*.zip")}),
                 QStringList{"H7304D05012018VIS.zip"});
        QVERIFY(!QFile::exists(a.raiz.path(QStringLiteral("backup/enviados/EMP7304.xml"))));
        QCOMPARE(arquivosEm(a.remoto(kImportacao), {QStringLiteral("*7304*")}), QStringList());
    }

    // A control character typed into a product name neither breaks the document nor ends the
    // run: the overview goes out valid, without that character, and the next database follows.
    void controlCharacterInANameDoesNotStopTheRun() {
        const auto primeira = novaLoja(QStringLiteral("tolvarena_vg_h1"), 7309);
        primeira->exec(QStringLiteral("UPDATE tabprodutos SET NOMEPRODUTO = concat('Caf', "
                                      "char(1), 'é') WHERE NOMEPRODUTO = 'Café';"));
        const auto segunda = novaLoja(QStringLiteral("tolvarena_vg_h2"), 7310);
        AmbienteTarefas a(primeira->name(), kAgora);
        a.monitor.gSubir = true;

        a.monitor.sendVisaoGeraltoFTP(1, kHoje);

        const QList<testsupport::EntradaZip> arquivo =
            testsupport::lerZip(a.remoto(kImportacao + QStringLiteral("/H7309D05012018VIS.zip")));
        QCOMPARE(arquivo.size(), 1);
        QDomDocument documento;
        QString erro;
        QVERIFY2(documento.setContent(arquivo[0].dados, &erro), qPrintable(erro));
        QVERIFY(arquivo[0].dados.contains("<NOMEPRODUTO>Café</NOMEPRODUTO>"));
        for (const int handle : {7309, 7310}) {
            const QStringList log = a.linhasDoLog(handle);
            QCOMPARE(log.value(log.size() - 1),
                     QStringLiteral("%1|XML|Envio do XML da Visao Geral para FTP|Realizado|")
                         .arg(handle));
        }
        QCOMPARE(nomesDoIndice(a.remoto(kDisponiveis + QStringLiteral("/EMP7310.xml"))),
                 QStringList{"H7310D05012018VIS.xml"});
        QCOMPARE(a.assuntos(), QStringList());
    }

    // A database whose identity cannot be read is left out, rather than reported under the
    // handle of the database before it; the task goes on with the next one.
    void databaseWithoutIdentityIsSkipped() {
        const auto primeira = novaLoja(QStringLiteral("tolvarena_vg_g1"), 7307);
        const auto semIdentidade = novaLoja(QStringLiteral("tolvarena_vg_g2"), 7399);
        semIdentidade->exec(QStringLiteral("DROP TABLE tabdollar;"));
        const auto terceira = novaLoja(QStringLiteral("tolvarena_vg_g3"), 7308);
        AmbienteTarefas a(primeira->name(), kAgora);
        a.monitor.gSubir = true;

        a.monitor.sendVisaoGeraltoFTP(1, kHoje);

        QCOMPARE(nomesDoIndice(a.remoto(kDisponiveis + QStringLiteral("/EMP7307.xml"))),
                 QStringList{"H7307D05012018VIS.xml"});
        QCOMPARE(nomesDoIndice(a.remoto(kDisponiveis + QStringLiteral("/EMP7308.xml"))),
                 QStringList{"H7308D05012018VIS.xml"});
        const QStringList log = a.linhasDoLog(7307);
        QVERIFY2(log.last().startsWith(QStringLiteral(
                     "7307|Conexao|Conexao com o Banco de Dados tolvarena_vg_g2(7307)|Erro|")),
                 qPrintable(log.join('\n')));
        QCOMPARE(log.size(), 15);
        QCOMPARE(a.assuntos(), QStringList());
    }

    // A database without tabmetas stops the whole task at the section that reads it: nothing of
    // its overview is archived or sent, and the databases after it are not visited.
    void missingTableEndsTheTask() {
        const auto semMetas = novaLoja(QStringLiteral("tolvarena_vg_f1"), 7305);
        semMetas->exec(QStringLiteral("DROP TABLE tabmetas;"));
        const auto depois = novaLoja(QStringLiteral("tolvarena_vg_f2"), 7306);
        AmbienteTarefas a(semMetas->name(), kAgora);
        a.monitor.gSubir = true;

        QVERIFY_THROWS_EXCEPTION(platform::Error, a.monitor.sendVisaoGeraltoFTP(1, kHoje));

        const QStringList coleta = linhasDaColeta(7305, semMetas->name(), kHoje);
        QCOMPARE(a.linhasDoLog(7305), coleta.mid(0, 9));
        QVERIFY(coleta[8].endsWith(QLatin1String("|Pico de Vendas|")));
        QCOMPARE(a.linhasDoLog(7306), QStringList());
        QCOMPARE(arquivosEm(a.raiz.path(QStringLiteral("backup")),
                            {QStringLiteral("*.xml"), QStringLiteral("*.zip")}),
                 QStringList());
        QVERIFY(!QFile::exists(a.raiz.path(QStringLiteral("backup/enviados"))));
        QCOMPARE(arquivosEm(a.remoto(kImportacao), {QStringLiteral("*730*")}), QStringList());
        QCOMPARE(a.assuntos(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TstVisaoGeral)
#include "tst_visao_geral.moc"
