// Runs under the lock "mariadb_databases": the task lists every database of the test server and
// the test creates databases named "tolvarena…". Handles 72xx are this test's own, so its files
// on the shared FTP server meet no other test's.
#include "net/Curl.h"
#include "platform/Paths.h"
#include "support/AmbienteTarefas.h"
#include "support/NumerosBrasileiros.h"

#include <QDir>
#include <QDomDocument>
#include <QtTest>

using testsupport::AmbienteTarefas;
using testsupport::TestDatabase;

namespace {

// Early January makes the reported month fall in the previous year: the statistics cover 12/2017,
// while the archives are dated 05012018 and the dump's document 012018.
const QDateTime kAgora(QDate(2018, 1, 5), QTime(10, 0, 0));

// One month of business (December 2017) with rows just outside it, every count different from
// the others so that two swapped columns cannot pass.
const char* const kMovimento = R"SQL(
INSERT INTO tabclientes (CODCLI, NOME) SELECT seq, CONCAT('Cliente ', seq) FROM seq_1_to_3;
INSERT INTO tabfornecedores (CODFOR, RAZAOSOCIAL) SELECT seq, 'Fornecedor' FROM seq_1_to_2;
INSERT INTO tabprodutos (CODPRODUTO, NOMEPRODUTO) SELECT seq, 'Produto' FROM seq_1_to_4;
INSERT INTO tabvendedores (CODVENDEDOR, NOME) VALUES (1, 'Vendedor');
INSERT INTO tabvendas (NUMVENDA, DATAVENDA, CODCLIENTE, CODVENDEDOR, VENDATIPO, TIPO_NOTA, STATUS_PROC_NFE)
  SELECT 100 + seq, DATE_ADD('2017-12-01', INTERVAL (seq - 1) * 7 DAY), 1, 1, 0, 0, '100'
  FROM seq_1_to_4;
INSERT INTO tabvendas (NUMVENDA, DATAVENDA, CODCLIENTE, CODVENDEDOR, VENDATIPO, TIPO_NOTA, STATUS_PROC_NFE)
  VALUES (105, '2017-12-31', 2, 1, 0, 0, '100'),
         (106, '2017-12-20', 999, 1, 0, 0, '100'),
         (107, '2017-12-21', 1, 1, 0, 1, '100'),
         (108, '2017-11-30', 1, 1, 0, 0, '100'),
         (109, '2018-01-01', 1, 1, 0, 0, '100');
INSERT INTO tabvendas (NUMVENDA, DATAVENDA, CODCLIENTE, CODVENDEDOR, VENDATIPO, TIPO_NOTA, CFE_STATUS_PROC_NF)
  SELECT 200 + seq, '2017-12-15', 3, 1, 12, 0, '06001' FROM seq_1_to_8;
INSERT INTO tabvendas (NUMVENDA, DATAVENDA, CODCLIENTE, CODVENDEDOR, VENDATIPO)
  SELECT 300 + seq, '2017-12-10', 1, 1, 2 FROM seq_1_to_14;
INSERT INTO tabvendas (NUMVENDA, DATAVENDA, CODCLIENTE, CODVENDEDOR, VENDATIPO)
  SELECT 400 + seq, '2017-12-11', 1, 1, 3 FROM seq_1_to_16;
INSERT INTO tabvendas (NUMVENDA, DATAVENDA, CODCLIENTE, CODVENDEDOR, VENDATIPO)
  SELECT 500 + seq, '2017-12-12', 1, 1, 6 FROM seq_1_to_17;
INSERT INTO tabvendas (NUMVENDA, DATAVENDA, CODCLIENTE, CODVENDEDOR, VENDATIPO)
  SELECT 600 + seq, '2017-12-13', 1, 1, 1 FROM seq_1_to_18;
INSERT INTO tabvendas (NUMVENDA, DATAVENDA, CODCLIENTE, CODVENDEDOR, VENDATIPO)
  SELECT 700 + seq, '2017-12-14', 1, 1, 4 FROM seq_1_to_19;
INSERT INTO tabbolvenda (NUMBOLE, NUMVENDA, PARCELA, DATAVENCIMENTO, GERADO_BOLETO_BANCARIO)
  SELECT seq, 101, seq, '2018-01-10', 1 FROM seq_1_to_13;
INSERT INTO tabbolvenda (NUMBOLE, NUMVENDA, PARCELA, DATAVENCIMENTO, GERADO_BOLETO_BANCARIO)
  VALUES (50, 102, 1, '2018-01-10', 0), (51, 108, 1, '2017-12-30', 1);
INSERT INTO tabnota (CODIGO, TIPO_NOTA, DATAVENDA, STATUS_PROC_NFE)
  SELECT seq, 2, '2017-12-05', '100' FROM seq_1_to_6;
INSERT INTO tabnota (CODIGO, TIPO_NOTA, DATAVENDA, STATUS_PROC_NFE)
  SELECT 100 + seq, 3, '2017-12-06', '100' FROM seq_1_to_7;
INSERT INTO tabnota (CODIGO, TIPO_NOTA, DATAVENDA, STATUS_PROC_NFE)
  SELECT 200 + seq, 4, '2017-12-07', '100' FROM seq_1_to_9;
INSERT INTO tabnota (CODIGO, TIPO_NOTA, DATAVENDA, STATUS_PROC_NFE)
  VALUES (300, 2, '2017-12-08', ''), (301, 2, '2017-11-30', '100');
INSERT INTO taborca (NUMORCA, DATAORCA, CODCLIENTE, CODVENDEDOR)
  SELECT seq, '2017-12-18', 1, 1 FROM seq_1_to_10;
INSERT INTO taborca (NUMORCA, DATAORCA, CODCLIENTE, CODVENDEDOR) VALUES (11, '2018-01-02', 1, 1);
INSERT INTO tabcompras (NUMCOMPRA, DATACOMPRA, TIPOCOMPRA, CODFOR)
  SELECT seq, '2017-12-19', 1, 1 FROM seq_1_to_11;
INSERT INTO tabcompras (NUMCOMPRA, DATACOMPRA, TIPOCOMPRA, CODFOR)
  SELECT 100 + seq, '2017-12-22', IF(seq <= 7, 0, 4), 1 FROM seq_1_to_12;
INSERT INTO tabcompras (NUMCOMPRA, DATACOMPRA, TIPOCOMPRA, CODFOR) VALUES (200, '2017-11-29', 1, 1);
)SQL";

// The company row, with a value of every kind of column the dump distinguishes.
const char* const kEmpresa = R"SQL(
ALTER TABLE tabdollar ADD DATA_BAIXA DATE NULL, ADD FATOR_CONVERSAO DOUBLE NULL;
INSERT INTO tabdollar (HANDLE, NOMEEMPRESA, NOMEFANTASIA, SEGMENTO_EMPRESA, EMPRESA_USU,
  NOMEEMPRESARIO, CNPJ, UF, CIDADE, CODIGO_MUNICIPIO, MEDIA_DIAS_UTEIS, CRT, PERC_MULTA_ATRASO,
  PERC_JUROS_DIA, LIMITE_DESCONTO, ULTIMO_NSU, DATA_ABERTURA, HORA_ABERTURA, HORA_FECHAMENTO,
  DATAHORA_ATUALIZACAO, CONTROLA_ESTOQUE, OBSERVACAO, LOGOMARCA, DATA_BAIXA, FATOR_CONVERSAO)
VALUES (%1, 'Açúcar & <Cia> Ltda', 'Doce Lar', 'Varejo', 'Loja 1', 'Ana Souza',
  '12.345.678/0001-90', 'SP', 'Campinas', NULL, 22, 1, 2.5, NULL, 10.50, 123, '2010-03-15',
  '08:00:00', NULL, '2017-12-20 10:00:00', 1, 'Cliente desde 2010', 'PNG', NULL, 0.1 + 0.2);
)SQL";

// The expected statistics, whose figures follow from the rows of kMovimento. December holds seven
// sales of VENDATIPO 0, numbers 101 to 107. NFEVENDA is 5 because 106 names a client that does not
// exist and 107 has TIPO_NOTA 1. VENDAS is 15: those seven plus the eight of VENDATIPO 12, which
// also make up CFEVENDA. The sales of types 2, 3, 6, 1 and 4 appear under their own elements as
// 14, 16, 17, 18 and 19. Sales 108 and 109 lie one day outside the month on either side.
QString documentoEstatistica(int handle) {
    // The remaining figures: BOLETOS is 13 because a slip counts by the date of its sale, not by
    // its due date. The thirteen are due in January but belong to sale 101; slip 51 is due in
    // December but belongs to sale 108 of November, and slip 50 was not generated. NFEMANUAL is 6,
    // without the note of empty status and the one of November. COMPRAS is 12, seven rows of
    // TIPOCOMPRA 0 and five of 4, while type 1 gives the 11 of DESPESAS. The text is compared
    // whole, so its indentation counts.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<TOLVARENAEST>
    <CADEMPRESA>
        <HANDLE>%1</HANDLE>
        <RAZAO>Açúcar &amp; &lt;Cia&gt; Ltda</RAZAO>
        <FANT>Doce Lar</FANT>
        <VER>2018.1.7</VER>
        <SEG>Varejo</SEG>
        <EMPUSO>Loja 1</EMPUSO>
    </CADEMPRESA>
    <ESTATISTICA>
        <MES>12</MES>
        <ANO>2017</ANO>
        <DATAINI>01/12/2017</DATAINI>
        <DATAFIM>31/12/2017</DATAFIM>
        <CLIENTES>3</CLIENTES>
        <FORNECEDORES>2</FORNECEDORES>
        <PRODUTOS>4</PRODUTOS>
        <NFEVENDA>5</NFEVENDA>
        <NFEMANUAL>6</NFEMANUAL>
        <NFSEMANUAL>7</NFSEMANUAL>
        <CFEVENDA>8</CFEVENDA>
        <CFEMANUAL>9</CFEMANUAL>
        <ORCAMENTOS>10</ORCAMENTOS>
        <VENDAS>15</VENDAS>
        <DESPESAS>11</DESPESAS>
        <COMPRAS>12</COMPRAS>
        <BOLETOS>13</BOLETOS>
        <CONSIGNACOES>14</CONSIGNACOES>
        <DEVOLUCOES>16</DEVOLUCOES>
        <TROCAS>17</TROCAS>
        <BONIFICACOES>18</BONIFICACOES>
        <GARANTIAS>19</GARANTIAS>
    </ESTATISTICA>
</TOLVARENAEST>
)")
        .arg(handle);
}

// The expected dump of the single tabdollar row. Several columns are filled by kEmpresa and still
// come out empty, such as UF 'SP', CRT 1, LIMITE_DESCONTO 10.50 and ULTIMO_NSU 123: the kind of
// column decides, not its content. NULL also depends on the kind: 0 for an integer or a double,
// 00:00:00 for a time, empty for a date.
QString documentoTabdollar(int handle) {
    // The order is that of the table's columns. DATA_BAIXA and FATOR_CONVERSAO stand last because
    // kEmpresa adds them with ALTER TABLE, which appends. The values are written already escaped,
    // as they must stand in the document.
    const QList<QPair<const char*, QString>> colunas{
        {"CODIGO", "1"},
        {"HANDLE", QString::number(handle)},
        {"NOMEEMPRESA", "Açúcar &amp; &lt;Cia&gt; Ltda"},
        {"NOMEFANTASIA", "Doce Lar"},
        {"SEGMENTO_EMPRESA", "Varejo"},
        {"EMPRESA_USU", "Loja 1"},
        {"NOMEEMPRESARIO", "Ana Souza"},
        {"CNPJ", "12.345.678/0001-90"},
        {"INSCRICAO_ESTADUAL", ""},
        {"UF", ""}, // fixed-length string
        {"CIDADE", "Campinas"},
        {"CODIGO_MUNICIPIO", "0"}, // NULL integer
        {"ENDERECO", ""},
        {"NUMERO", ""},
        {"BAIRRO", ""},
        {"CEP", ""},
        {"TELEFONE", ""},
        {"EMAIL", ""},
        {"UTILIZA_ENVIAR_EMAIL_PARA_PROPRIA_EMPRESA", "0"},
        {"MEDIA_DIAS_UTEIS", "22"},
        {"CRT", ""}, // 16-bit integer
        {"PERC_MULTA_ATRASO", "2.5"},
        {"PERC_JUROS_DIA", "0"}, // NULL double
        {"LIMITE_DESCONTO", ""}, // decimal
        {"ULTIMO_NSU", ""},      // 64-bit integer
        {"DATA_ABERTURA", "2010-03-15"},
        {"HORA_ABERTURA", "08:00:00"},
        {"HORA_FECHAMENTO", "00:00:00"}, // NULL time
        {"DATAHORA_ATUALIZACAO", ""},    // date-time, always empty
        {"CONTROLA_ESTOQUE", ""},        // Boolean
        {"OBSERVACAO", "Cliente desde 2010"},
        {"LOGOMARCA", ""},
        {"DATA_BAIXA", ""},         // NULL date
        {"FATOR_CONVERSAO", "0.3"}, // 0.30000000000000004 to 15 digits
    };
    QString dados;
    // Each block ends with a line break, which is why %2 in the frame below is followed directly
    // by the indentation of the closing tag.
    for (const auto& [campo, valor] : colunas) {
        dados += QStringLiteral("        <DADOS>\n            <CAMPO>%1</CAMPO>\n"
                                "            <VALOR>%2</VALOR>\n")
                     .arg(QLatin1String(campo), valor) +
                 QStringLiteral("        </DADOS>\n");
    }
    // The handle has to be filled in first, since arg replaces the lowest marker left. The column
    // blocks go in last, so a percent sign in a value would not be taken for a marker.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<TOLVARENADOLLAR>
    <DADOSXML>
        <HANDLE>%1</HANDLE>
        <DATADEENVIO>05/01/2018</DATADEENVIO>
    </DADOSXML>
    <DADOSDOLLAR>
%2    </DADOSDOLLAR>
</TOLVARENADOLLAR>
)")
        .arg(handle)
        .arg(dados);
}

QString h(int handle) {
    return QString::number(handle);
}

// The one file of an archive, by its name and bytes.
QPair<QString, QString> unicoDoZip(const QString& arquivo) {
    const QList<testsupport::EntradaZip> entradas = testsupport::lerZip(arquivo);
    // Any other number of entries is returned as text in place of the name, for example "2
    // entries". The caller's comparison then fails with a readable message, and entradas[0] is not
    // read from an empty list.
    if (entradas.size() != 1) {
        return {QStringLiteral("%1 entries").arg(entradas.size()), {}};
    }
    return {entradas[0].nome, QString::fromUtf8(entradas[0].dados)};
}

} // namespace

// The tests fill a database with known rows, fix the clock with AmbienteTarefas, run
// sendEstatisticaUsotoFTP once and compare the results. For each ERP database the task makes two
// documents, the month's statistics and a dump of tabdollar, and packs, uploads and files them one
// after the other. The tests follow both through the remote folders, backup and backup/enviados,
// and check the log, the alerts and the ULTEST stamp. Each test uses its own handle, because the
// remote folders are shared and outlive a single test.
class TstEstatisticaUso : public QObject {
    Q_OBJECT

    // A decimal separator that is neither a point nor a comma (U+066B).
    std::unique_ptr<testsupport::NumerosDoLocal> m_pashto;

    // Loads the month of business and then the company row. It can run just once per database,
    // because kEmpresa adds columns to tabdollar and a second ALTER would meet them. The rows come
    // from the seq_1_to_N tables, so the server needs MariaDB's Sequence engine.
    std::unique_ptr<TestDatabase> novoBanco(const QString& nome, int handle) {
        auto banco = std::make_unique<TestDatabase>(nome);
        banco->exec(QString::fromUtf8(kMovimento));
        // Only the company script has a marker for the handle. Both scripts are read as UTF-8,
        // which the accents in the company's name need.
        banco->exec(QString::fromUtf8(kEmpresa).arg(handle));
        return banco;
    }

private Q_SLOTS:
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(AmbienteTarefas::variaveis());
        // On failure the function returns here and QtTest skips all tests, so nothing reaches a
        // server that is not configured.
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        net::inicializarCurl();
        const auto ftp = testsupport::FtpServer::fromEnv();
        // The two documents go to separate folders. Both are created up front, since a missing
        // folder is a failure of its own in failuresTakeTheirCase.
        testsupport::criarPastaRemota(ftp.root, QStringLiteral("web/monitor/estatisticauso"));
        testsupport::criarPastaRemota(ftp.root, QStringLiteral("web/monitor/tabdollar"));
        // Prepared once for the whole class but not switched on. Whether the locale could be set
        // up is checked in the row that uses it, so a machine without ps_AF still runs the other
        // tests.
        m_pashto = std::make_unique<testsupport::NumerosDoLocal>(QStringLiteral("ps_AF"));
    }
    // QtTest calls this after each test and each data row, also after a failed check. Without it
    // the Pashto separator would stay active for the tests that follow.
    void cleanup() { testsupport::NumerosDoLocal::desativar(); }

    // The documents are the same whatever the process's number settings.
    void sendsBothDocumentsOfADatabase_data() {
        QTest::addColumn<bool>("pashto");
        QTest::newRow("C number settings") << false;
        QTest::newRow("decimal separator U+066B (ps_AF LC_NUMERIC)") << true;
    }
    void sendsBothDocumentsOfADatabase() {
        QFETCH(bool, pashto);
        // Switched on before the database and the environment are created, so the whole run
        // formats its numbers under it. PERC_MULTA_ATRASO must still come out as 2.5 and
        // FATOR_CONVERSAO as 0.3.
        if (pashto) {
            QVERIFY2(m_pashto->pronto(), qPrintable(m_pashto->erro()));
            QVERIFY(m_pashto->ativar());
        }
        const int handle = 7201;
        const auto banco = novoBanco(QStringLiteral("tolvarena_est_a"), handle);
        AmbienteTarefas a(banco->name(), kAgora);
        a.monitor.gSubir = true;
        // An XML file of earlier work lying in the folder travels in the statistics archive.
        a.raiz.write(QStringLiteral("backup/antigo.XML"), "<antigo/>");

        a.monitor.sendEstatisticaUsotoFTP();

        const QString est = a.remoto(QStringLiteral("web/monitor/estatisticauso/H") + h(handle) +
                                     QStringLiteral("D05012018XML.zip"));
        const QList<testsupport::EntradaZip> estatistica = testsupport::lerZip(est);
        // The size is checked first, so the two indexes below are valid. The older file is
        // expected in front of the new document.
        QCOMPARE(estatistica.size(), 2);
        QCOMPARE(estatistica[0].nome, QStringLiteral("antigo.XML"));
        // The name joins the handle with the reported month and year: 7201, 12 and 2017.
        QCOMPARE(estatistica[1].nome,
                 QStringLiteral("XML") + h(handle) + QStringLiteral("122017.xml"));
        QCOMPARE(QString::fromUtf8(estatistica[1].dados), documentoEstatistica(handle));
        QVERIFY(estatistica[1].deflate);
        const QString dol = a.remoto(QStringLiteral("web/monitor/tabdollar/H") + h(handle) +
                                     QStringLiteral("D05012018DOL.zip"));
        // This archive must hold a single file although it is made from the same backup folder.
        // The statistics document and antigo.XML therefore have to be gone from there before it is
        // packed.
        const auto dump = unicoDoZip(dol);
        // Unlike the statistics, the dump is named after the month of sending, 01/2018, because it
        // shows the company row as it stands now.
        QCOMPARE(dump.first, QStringLiteral("DOLH%1D012018.xml").arg(handle));
        // Line by line, so that a difference names its column.
        QCOMPARE(dump.second.split(QLatin1Char('\n')),
                 documentoTabdollar(handle).split(QLatin1Char('\n')));

        const QString b = QStringLiteral("Banco: ") + banco->name();
        // The whole log is compared, so the order is fixed too: one connection line, then four
        // lines for the statistics, then four for the dump. The statistics are uploaded before the
        // dump is begun.
        QCOMPARE(a.linhasDoLog(handle),
                 QStringList({
                     QStringLiteral("7201|Conexao|Conexao com o Banco de Dados %1(7201)|Realizado|")
                         .arg(banco->name()),
                     "7201|XML|Inicio Coleta de informacoes para Estatistica de Uso||",
                     "7201|XML|Criacao do XML da Estatistica, " + b + "|Realizado|",
                     "7201|Compactar|Compactar os XML da Estatistica de Uso|Realizado|",
                     "7201|XML|Envio do XML da Estatistica para FTP|Realizado|",
                     "7201|XML|Inicio Coleta de informacoes para tabdollar||",
                     "7201|XML|Criacao do XML da tabdollar, " + b + "|Realizado|",
                     "7201|Compactar|Compactar os XML da tabdollar|Realizado|",
                     "7201|XML|Envio do XML da tabdollar para FTP|Realizado|",
                 }));
        QCOMPARE(QDir(a.raiz.path(QStringLiteral("backup/enviados"))).entryList(QDir::Files),
                 QStringList({QStringLiteral("H7201D05012018DOL.zip"),
                              QStringLiteral("H7201D05012018XML.zip")}));
        // QDir matches name filters without regard to case, so *.xml would also find antigo.XML.
        // The empty list shows that the documents are deleted and the archives moved away.
        QCOMPARE(QDir(a.raiz.path(QStringLiteral("backup")))
                     .entryList({QStringLiteral("*.xml"), QStringLiteral("*.zip")}, QDir::Files),
                 QStringList());
        // The stamp comes from the fixed clock. Its seconds are left open, so the test pins the
        // date, hour and minute.
        QVERIFY(a.utils
                    .getFromConfig(QStringLiteral("GERAL"), QStringLiteral("ULTEST"),
                                   platform::monitorSettingsPath())
                    .startsWith(QStringLiteral("05/01/2018 10:00:")));
        QCOMPARE(a.assuntos(), QStringList());
        // A pause of 500 ms follows every database of the listing, ERP database or not.
        const QList<int> pausas = a.relogio.sleeps();
        // The minimum size matters because all_of is true for an empty list. The exact number
        // depends on the databases the server holds.
        QVERIFY(pausas.size() >= 4);
        QVERIFY(std::all_of(pausas.begin(), pausas.end(), [](int p) { return p == 500; }));
    }

    // A control character typed into the company's name neither breaks a document nor ends the
    // run: both documents go out valid, without that character.
    void controlCharacterInTheCompanyName() {
        const int handle = 7207;
        const auto banco = novoBanco(QStringLiteral("tolvarena_est_g"), handle);
        // NOMEEMPRESA becomes Doce, character 2, " Lar", character 31. XML 1.0 allows neither
        // these two nor character 8, not even as references, so they have to be dropped and cannot
        // be escaped.
        banco->exec(QStringLiteral("UPDATE tabdollar SET NOMEEMPRESA = concat('Doce', char(2), "
                                   "' Lar', char(31)), NOMEFANTASIA = concat(char(8), 'Doce');"));
        AmbienteTarefas a(banco->name(), kAgora);
        a.monitor.gSubir = true;

        a.monitor.sendEstatisticaUsotoFTP();

        for (const char* pasta :
             {"estatisticauso/H7207D05012018XML.zip", "tabdollar/H7207D05012018DOL.zip"}) {
            const auto documento =
                unicoDoZip(a.remoto(QStringLiteral("web/monitor/") + QLatin1String(pasta)));
            QDomDocument xml;
            QString erro;
            // Parsing proves that the document is well formed; a parse error is shown with the
            // name of the file.
            QVERIFY2(xml.setContent(documento.second, &erro),
                     qPrintable(documento.first + ": " + erro));
            // The tag brackets on both sides matter: they show that character 31 left nothing
            // behind the name and that no substitute was put in the middle.
            QVERIFY2(documento.second.contains(QStringLiteral(">Doce Lar<")),
                     qPrintable(documento.second));
        }
        const QStringList log = a.linhasDoLog(handle);
        // Both uploads must be reported, so the first document did not stop the run before the
        // second.
        QVERIFY2(log.contains("7207|XML|Envio do XML da Estatistica para FTP|Realizado|") &&
                     log.contains("7207|XML|Envio do XML da tabdollar para FTP|Realizado|"),
                 qPrintable(log.join('\n')));
        QCOMPARE(a.assuntos(), QStringList());
    }

    // Dates in the period are compared as date-times from 00:00: on a DATETIME column a sale of
    // the last day counts only at midnight.
    void lastDayOfThePeriodEndsAtMidnight() {
        const int handle = 7202;
        TestDatabase banco(QStringLiteral("tolvarena_est_b"));
        // kMovimento is left out here, so the four sales inserted below are the only ones that can
        // be counted.
        banco.exec(QString::fromUtf8(kEmpresa).arg(handle));
        // The column has to become DATETIME first, so that the inserted times are kept. Sales 1
        // and 2 lie exactly on the two limits and count. Sale 3, at 10:30 on the last day, and
        // sale 4, one second before the period, do not.
        banco.exec(QStringLiteral(
            "ALTER TABLE tabvendas MODIFY DATAVENDA DATETIME NOT NULL;\n"
            "INSERT INTO tabvendas (NUMVENDA, DATAVENDA, CODCLIENTE, CODVENDEDOR, VENDATIPO)"
            " VALUES (1, '2017-12-01 00:00:00', 1, 1, 0), (2, '2017-12-31 00:00:00', 1, 1, 0),"
            " (3, '2017-12-31 10:30:00', 1, 1, 0), (4, '2017-11-30 23:59:59', 1, 1, 0);"));
        AmbienteTarefas a(banco.name(), kAgora);
        // With the switch off the archive stays in backup, where the test can read it without the
        // FTP server.
        a.monitor.gSubir = false;

        a.monitor.sendEstatisticaUsotoFTP();

        const QList<testsupport::EntradaZip> entradas =
            testsupport::lerZip(a.raiz.path(QStringLiteral("backup/H7202D05012018XML.zip")));
        QCOMPARE(entradas.size(), 1);
        // Two is the count with both limits included. If the whole last day counted, it would be
        // 3. On failure the full document is printed.
        QVERIFY2(entradas[0].dados.contains("<VENDAS>2</VENDAS>"), entradas[0].dados.constData());
    }

    // Without the upload switch the files are made and kept, and nothing is sent or stamped.
    void withoutTheUploadSwitchNothingLeaves() {
        const int handle = 7203;
        const auto banco = novoBanco(QStringLiteral("tolvarena_est_c"), handle);
        AmbienteTarefas a(banco->name(), kAgora);
        a.monitor.gSubir = false;

        a.monitor.sendEstatisticaUsotoFTP();

        // No dialogue with the server at all, so not even a login was tried.
        QVERIFY(a.monitor.idftpAtu.transcript().isEmpty());
        // The documents are removed once they are packed, even when nothing is sent; the two
        // archives are what is kept.
        QCOMPARE(QDir(a.raiz.path(QStringLiteral("backup")))
                     .entryList({QStringLiteral("*.xml"), QStringLiteral("*.zip")}, QDir::Files),
                 QStringList({QStringLiteral("H7203D05012018DOL.zip"),
                              QStringLiteral("H7203D05012018XML.zip")}));
        QCOMPARE(unicoDoZip(a.raiz.path(QStringLiteral("backup/H7203D05012018DOL.zip"))).first,
                 QStringLiteral("DOLH7203D012018.xml"));
        // The folder for sent archives is not even created when there is nothing to put in it.
        QVERIFY(!QFile::exists(a.raiz.path(QStringLiteral("backup/enviados"))));
        QVERIFY(!QFile::exists(
            a.remoto(QStringLiteral("web/monitor/estatisticauso/H7203D05012018XML.zip"))));
        QCOMPARE(a.utils.getFromConfig(QStringLiteral("GERAL"), QStringLiteral("ULTEST"),
                                       platform::monitorSettingsPath()),
                 QString());
        // A full run writes nine lines, as in sendsBothDocumentsOfADatabase; the two that report
        // an upload are missing here.
        QCOMPARE(a.linhasDoLog(handle).size(), 7);
    }

    // Each ERP database gives its own pair of archives; a database whose handle is 0 and one
    // that is no ERP database give nothing.
    void everyErpDatabaseAndOnlyThem() {
        // Four databases with the same business rows, so handle and name alone decide what
        // happens. Tolvarena_Filial shows that a capital first letter is accepted. tolvaren_est
        // lacks the last letter of the prefix and is passed over, although its handle 7206 would
        // do.
        const auto primeiro = novoBanco(QStringLiteral("tolvarena_est_d"), 7204);
        const auto filial = novoBanco(QStringLiteral("Tolvarena_Filial"), 7205);
        const auto semHandle = novoBanco(QStringLiteral("tolvarena_est_zero"), 0);
        const auto outro = novoBanco(QStringLiteral("tolvaren_est"), 7206);
        // The environment is given the first database only; the others are reached because the
        // task lists the server's databases.
        AmbienteTarefas a(primeiro->name(), kAgora);
        a.monitor.gSubir = true;

        a.monitor.sendEstatisticaUsotoFTP();

        const QStringList enviados =
            QDir(a.raiz.path(QStringLiteral("backup/enviados"))).entryList(QDir::Files);
        QCOMPARE(enviados, QStringList({"H7204D05012018DOL.zip", "H7204D05012018XML.zip",
                                        "H7205D05012018DOL.zip", "H7205D05012018XML.zip"}));
        // The second database is the one read back: its document must carry its own handle in the
        // name and in the text, not that of the database before it.
        QCOMPARE(unicoDoZip(
                     a.remoto(QStringLiteral("web/monitor/estatisticauso/H7205D05012018XML.zip"))),
                 qMakePair(QStringLiteral("XML7205122017.xml"), documentoEstatistica(7205)));
        // With handle 0 the database is still opened and logged. The error line then ends its
        // turn, with no alert and no line about the tabdollar dump.
        QCOMPARE(a.linhasDoLog(0),
                 QStringList({QStringLiteral("0|Conexao|Conexao com o Banco de Dados "
                                             "tolvarena_est_zero(0)|Realizado|"),
                              QStringLiteral("0|XML|Estatistica de Uso, Banco: "
                                             "tolvarena_est_zero|Erro|Handle do Cliente esta 0")}));
        // A database outside the prefix leaves no trace, not even a connection line.
        QCOMPARE(a.linhasDoLog(7206), QStringList());
        QCOMPARE(a.assuntos(), QStringList());
    }

    // Each failure takes its own case: its log line, its alert (or none), and the task goes on
    // with the next step.
    void failuresTakeTheirCase_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QStringList>("assuntos");
        QTest::addColumn<QStringList>("corpos");
        QTest::addColumn<QStringList>("enviados");
        // This text and the next are only the start of a log line. A row may add the beginning of
        // the error message, or use the bare prefix and accept any error text.
        const QString envioEst =
            QStringLiteral("7210|XML|Envio do XML da Estatistica para FTP|Erro|");
        const QString envioDol =
            QStringLiteral("7210|XML|Envio do XML da tabdollar para FTP|Erro|");
        const QString assuntoEst =
            QStringLiteral("CLIENTE: 7210 ALERTA: Erro ao enviar XML da Estatistica para FTP");
        const QString assuntoDol =
            QStringLiteral("CLIENTE: 7210 ALERTA: Erro ao enviar XML da tabdollar para FTP");
        // The %1 stands for the backup folder, which belongs to the environment of the running
        // test and is filled in there, after the run.
        const QString corpoEst = QStringLiteral(
            "CLIENTE: 7210 ALERTA: Erro ao tentar enviar XML da Estatistica (%1/XML7210122017.xml) "
            "para o FTP");
        const QString corpoDol = QStringLiteral(
            "CLIENTE: 7210 ALERTA: Erro ao tentar enviar XML da tabdollar (%1/DOLH7210D012018.xml) "
            "para o FTP");
        // Each upload fails and is reported for itself, so this row expects two alerts. The second
        // upload is still tried after the first has failed.
        QTest::newRow("missing remote folder")
            << "pasta" << QStringList{envioEst + "Erro ao mudar para a pasta", envioDol}
            << QStringList{assuntoEst, assuntoDol} << QStringList{corpoEst, corpoDol}
            << QStringList();
        QTest::newRow("refused login")
            << "senha" << QStringList{envioEst + "Erro ao entrar no servidor FTP", envioDol}
            << QStringList{assuntoEst, assuntoDol} << QStringList{corpoEst, corpoDol}
            << QStringList();
        QTest::newRow("maker's server that once spoke TLS no longer offers it")
            << "tls"
            << QStringList{envioEst + "Erro ao conectar ao servidor FTP: o servidor deixou de "
                                      "oferecer TLS",
                           envioDol + "Erro ao conectar ao servidor FTP: o servidor deixou de "
                                      "oferecer TLS"}
            << QStringList{assuntoEst, assuntoDol} << QStringList{corpoEst, corpoDol}
            << QStringList();
        QTest::newRow("server that never answers")
            << "mudo"
            << QStringList{envioEst + "Erro ao conectar ao servidor FTP: O servidor FTP", envioDol}
            << QStringList{assuntoEst, assuntoDol} << QStringList{corpoEst, corpoDol}
            << QStringList();
        // Nothing can be written without the figures, so the statistics end here with one alert,
        // whose body ends in a blank. The later line about tabdollar proves that the run went on.
        QTest::newRow("statistics query fails: case A, the company record still goes")
            << "consulta"
            << QStringList{"7210|XML|Estatistica de Uso, Banco: tolvarena_est_f|Erro|Table",
                           "7210|XML|Inicio Coleta de informacoes para tabdollar||"}
            << QStringList{"CLIENTE: 7210 ALERTA: erro ao criar a Estatistica de Uso"}
            << QStringList{"CLIENTE: 7210 ALERTA: erro ao criar a Estatistica de Uso "}
            << QStringList{"H7210D05012018DOL.zip"};
        // The alert's body names the document by its full path, and no upload of the statistics is
        // expected. The dump still reaches enviados.
        QTest::newRow("statistics document cannot be written: case B")
            << "documento"
            << QStringList{"7210|XML|Criacao do XML da Estatistica, Banco: tolvarena_est_f|Erro|"}
            << QStringList{"CLIENTE: 7210 ALERTA: erro ao criar o arquivo XML"}
            << QStringList{"CLIENTE: 7210 ALERTA: erro ao criar o arquivo XML "
                           "%1/XML7210122017.xml para o FTP"}
            << QStringList{"H7210D05012018DOL.zip"};
        // The failed packing gets a log line but no alert of its own. The upload is tried all the
        // same, fails for lack of a usable archive, and that failure raises the single alert.
        QTest::newRow("statistics archive cannot be made: case C, then the upload fails")
            << "arquivo"
            << QStringList{"7210|Compactar|Compactar os XML da Estatistica de Uso|Erro|",
                           envioEst + "Erro ao enviar o arquivo"}
            << QStringList{assuntoEst} << QStringList{corpoEst}
            << QStringList{"H7210D05012018DOL.zip"};
    }
    void failuresTakeTheirCase() {
        QFETCH(QString, caso);
        QFETCH(QStringList, linhas);
        QFETCH(QStringList, assuntos);
        QFETCH(QStringList, corpos);
        QFETCH(QStringList, enviados);
        const auto banco = novoBanco(QStringLiteral("tolvarena_est_f"), 7210);
        // Exists in all cases but is used in one. Declared before the environment, it is destroyed
        // after it, so the monitor's client never outlives the port it was pointed at.
        testsupport::ServidorMudo mudo;
        AmbienteTarefas a(banco->name(), kAgora);
        a.monitor.gSubir = true;
        // A reference, so the changes below reach the monitor's own settings. They have to be made
        // before the task runs.
        ConfigInstalacao& fabricante = a.monitor.instalacao;
        if (caso == QLatin1String("pasta")) {
            // The client's account has no /web/monitor folders.
            fabricante.ftpUsuario = a.ftp.clientUser;
            fabricante.ftpSenha = a.ftp.clientPassword;
        } else if (caso == QLatin1String("senha")) {
            fabricante.ftpSenha = QStringLiteral("errada");
        } else if (caso == QLatin1String("tls")) {
            // The test server's plain listener never offers TLS: as if it had once, and a
            // machine in the middle now hid it.
            a.raiz.write(QStringLiteral("TolvarenaFtpTls.ini"),
                         QStringLiteral("servidor=%1:%2\n")
                             .arg(fabricante.ftpHost.toLower())
                             .arg(fabricante.ftpPorta)
                             .toUtf8());
            // The file names the host in lower case together with the port and must be in place
            // before the run. Its access is set to reading and writing by the owner alone.
            QVERIFY(QFile::setPermissions(a.raiz.path(QStringLiteral("TolvarenaFtpTls.ini")),
                                          QFile::ReadOwner | QFile::WriteOwner));
        } else if (caso == QLatin1String("mudo")) {
            fabricante.ftpPorta = mudo.port();
            // Without short timeouts both uploads would wait at length for a server that does not
            // answer.
            a.monitor.idftpAtu.setTimeouts(1, 1);
        } else if (caso == QLatin1String("consulta")) {
            // Dropped after novoBanco has filled it, so just the statistics query misses a table.
            // tabdollar is untouched, and the dump can still be made.
            banco->exec(QStringLiteral("DROP TABLE tabnota;"));
        } else if (caso == QLatin1String("documento")) {
            // A folder of the same name takes the document's place, so no file can be opened for
            // writing there. Unlike removed permissions, this also works when the test runs as
            // root.
            QVERIFY(QDir().mkpath(a.raiz.path(QStringLiteral("backup/XML7210122017.xml"))));
        } else if (caso == QLatin1String("arquivo")) {
            // The same trick for the archive: the document itself is written, and the packing is
            // the first step to fail.
            QVERIFY(QDir().mkpath(a.raiz.path(QStringLiteral("backup/H7210D05012018XML.zip"))));
        }

        a.monitor.sendEstatisticaUsotoFTP();

        const QStringList log = a.linhasDoLog(7210);
        qsizetype depois = 0;
        // The expected lines must appear in this order, but other lines may stand between them.
        // Each search starts just behind the last hit: if one line is found at index 4, the next
        // is looked for from index 5. A line that is present but too early therefore counts as
        // missing.
        for (const QString& esperada : linhas) {
            const auto achada =
                std::find_if(log.begin() + depois, log.end(),
                             [&](const QString& l) { return l.startsWith(esperada); });
            // Checked before the position is computed, so depois never passes the end of the log.
            // The message shows the line that was sought and the whole log.
            QVERIFY2(achada != log.end(), qPrintable(esperada + "\n in \n" + log.join('\n')));
            depois = achada - log.begin() + 1;
        }
        QCOMPARE(a.assuntos(), assuntos);
        const QString pasta = platform::backupDir();
        QStringList corposEsperados;
        for (const QString& c : corpos) {
            // Bodies without a path are kept as they are, because arg would print a warning for a
            // text that has no marker.
            corposEsperados << (c.contains(QLatin1String("%1")) ? c.arg(pasta) : c);
        }
        QCOMPARE(a.corpos(), corposEsperados);
        // When nothing was sent the folder may be absent; QDir then gives an empty list, which is
        // what those rows expect.
        QCOMPARE(QDir(a.raiz.path(QStringLiteral("backup/enviados"))).entryList(QDir::Files),
                 enviados);
        // Only an upload that went through stamps the last statistics upload.
        const QString carimbo = a.utils.getFromConfig(
            QStringLiteral("GERAL"), QStringLiteral("ULTEST"), platform::monitorSettingsPath());
        // In the rows where only the dump gets through, enviados is not empty and the stamp must
        // be set. An upload of either document is therefore enough.
        QCOMPARE(carimbo.isEmpty(), enviados.isEmpty());
        // The documents go in every case but B, where their deletion is skipped.
        const QStringList xml = QDir(a.raiz.path(QStringLiteral("backup")))
                                    .entryList({QStringLiteral("*.xml")}, QDir::Files);
        // In case B a folder named XML7210122017.xml still lies in backup. QDir::Files leaves
        // folders out, so the list is empty there as well.
        QCOMPARE(xml, QStringList());
    }
};

// The GUI-less main creates a QCoreApplication, so the test runs without a display. The moc file
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstEstatisticaUso)
#include "tst_estatistica_uso.moc"
