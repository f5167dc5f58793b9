// The overview document built from the ten queries on a small seeded shop, and the index of the
// overviews sent. Databases here are named "tolvteste_…": no lock is needed.
#include "db/Consulta.h"
#include "platform/Error.h"
#include "reports/ArquivosRelatorio.h"
#include "reports/VisaoGeral.h"
#include "support/FtpTestServer.h"
#include "support/NumerosBrasileiros.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>
#include <sys/stat.h>

using testsupport::TestDatabase;

namespace {

// A Friday, and the same day as the D05012018 in the expected document's name. Changing it means
// changing the fixture as well.
const QDate kSextaFeira(2018, 1, 5);

// The top-level elements of a document below its root, with the text of each leaf among them.
struct Estrutura {
    // Names stay in document order and repeats are kept, so one list comparison covers presence,
    // order and duplicates.
    QStringList elementos;
    QString tipo;
};

// A file that cannot be opened or parsed yields a one-entry list with a readable message, so the
// caller's comparison fails and says why. Comments and loose text between elements are skipped,
// and a missing TIPO gives an empty text.
Estrutura estruturaDe(const QString& caminho) {
    QDomDocument documento;
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly) || !documento.setContent(&arquivo)) {
        return {{QStringLiteral("unreadable document")}, {}};
    }
    Estrutura e;
    for (QDomElement filho = documento.documentElement().firstChildElement(); !filho.isNull();
         filho = filho.nextSiblingElement()) {
        e.elementos << filho.tagName();
    }
    e.tipo = documento.documentElement().firstChildElement(QStringLiteral("TIPO")).text();
    return e;
}

} // namespace

// Documents are built on real databases, written to disk and read back. The two shared databases
// are filled once and only read afterwards; a test that needs altered data creates a database of
// its own. Number settings belong to the whole process, so a test switches them on through
// usarNumeros and cleanup switches them off again.
class TstDocumentoVisaoGeral : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_loja;  // the seeded shop
    std::unique_ptr<TestDatabase> m_vazio; // the tables and nothing in them
    std::unique_ptr<testsupport::NumerosBrasileiros> m_brasil;
    // A decimal separator that is neither a point nor a comma (U+066B).
    std::unique_ptr<testsupport::NumerosDoLocal> m_pashto;
    // Removed with its content when the test object goes. Tests that list a folder's files use a
    // temporary folder of their own, because documents stay behind in this one.
    QTemporaryDir m_pasta;

    // "" keeps the C number settings; "pt_BR" or "ps_AF" switches LC_NUMERIC to that locale.
    bool usarNumeros(const QString& local) {
        // Returns false when the locale could not be prepared, after logging the reason, so
        // callers wrap the call in QVERIFY. Otherwise a test could pass while still running with
        // the C settings.
        if (local.isEmpty()) {
            return true;
        }
        testsupport::NumerosDoLocal& numeros =
            local == QLatin1String("pt_BR") ? *m_brasil : *m_pashto;
        if (!numeros.pronto()) {
            qWarning().noquote() << numeros.erro();
            return false;
        }
        return numeros.ativar();
    }

    // The file name is the same at every call, so each document replaces the previous one and must
    // be read before the next call. No callback is passed.
    QString gravar(TestDatabase& banco, int tipo, const QDate& data) {
        const QString caminho = m_pasta.filePath(QStringLiteral("H57VIS.xml"));
        visaogeral::gravarDocumento(banco.connection(), tipo, data, 57, caminho, {});
        return caminho;
    }

private Q_SLOTS:
    // The environment is checked before the first database is created. Both locale helpers are
    // made here once, but neither takes effect until a test activates it.
    void initTestCase() {
        const QString faltando = testsupport::missingEnv(testsupport::MySqlServer::variables());
        QVERIFY2(faltando.isEmpty(), qPrintable(faltando));
        m_loja = std::make_unique<TestDatabase>(QStringLiteral("tolvteste_vg_loja"));
        m_loja->exec(testsupport::fixtureText(QStringLiteral("erp/visao_geral.sql")));
        m_vazio = std::make_unique<TestDatabase>(QStringLiteral("tolvteste_vg_vazio"));
        m_brasil = std::make_unique<testsupport::NumerosBrasileiros>();
        m_pashto = std::make_unique<testsupport::NumerosDoLocal>(QStringLiteral("ps_AF"));
    }
    // Runs after every data row, failed ones included, and is the one reset for both locales.
    // Without it a decimal comma would leak into the rows that count on the C settings.
    void cleanup() { testsupport::NumerosBrasileiros::desativar(); }

    // Every leaf of every section against the figures worked out by hand for the fixture.
    void documentOfADayWithSales_data() {
        QTest::addColumn<QString>("numeros");
        QTest::newRow("decimal point") << "";
        QTest::newRow("decimal comma (pt_BR LC_NUMERIC)") << "pt_BR";
        QTest::newRow("decimal separator U+066B (ps_AF LC_NUMERIC)") << "ps_AF";
    }
    // All three number settings are compared with the same expected file, so the locale must not
    // change a single character of the document.
    void documentOfADayWithSales() {
        QFETCH(QString, numeros);
        QVERIFY(usarNumeros(numeros));
        // Under the usual umask the document is owner-only all the same.
        const mode_t umaskAnterior = ::umask(022);
        // Under umask 022 a file created with mode 0666 would end up as 0644, so the 0600 expected
        // below has to be set by the code that writes the document. The umask is process-wide and
        // is put back before the first check, because a failing check returns at once.
        const QString caminho = gravar(*m_loja, 1, kSextaFeira);
        ::umask(umaskAnterior);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(caminho).constData(), &info), 0);
        // The mask drops the file type bits and keeps the permission bits together with setuid,
        // setgid and sticky, so a stray special bit fails as well.
        QCOMPARE(info.st_mode & 07777, 0600u);
        // Line by line, so that a difference names its leaf.
        QCOMPARE(QString::fromUtf8(testsupport::lerArquivo(caminho)).split(QLatin1Char('\n')),
                 testsupport::fixtureText(QStringLiteral("visao_geral/H57D05012018VIS.xml"))
                     .split(QLatin1Char('\n')));
    }

    // TIPO, and a section only when its query has rows.
    void sectionsPresent_data() {
        QTest::addColumn<bool>("vazio");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QDate>("data");
        QTest::addColumn<QString>("textoTipo");
        QTest::addColumn<QStringList>("secoes");
        // TIPO followed by the ten sections in the order they must have in the document. The
        // shorter lists below keep that order.
        const QStringList todas{"TIPO",
                                "TIPOFATURAMENTO",
                                "FORMASDEPAGAMENTO",
                                "PRODUTOSMAISVENDIDOS",
                                "PRODUTOSMAISLUCRATIVOS",
                                "GRUPOSMAISVENDIDOS",
                                "GRUPOSMAISLUCRATIVOS",
                                "PICOVENDAS",
                                "VENDASDIASEMANA",
                                "PRODUTOPONTOCOMPRA",
                                "PRODUTOESTOQUE"};
        QTest::newRow("closed overview of a day with sales")
            << false << 0 << kSextaFeira << "FECHADO" << todas;
        // Six sections depend on the day's own sales and disappear. PICOVENDAS and VENDASDIASEMANA
        // remain because their queries still find rows in the month. Kind 2 has no text of its
        // own, yet the TIPO element is written.
        QTest::newRow("kind 2, a day without sales in a month with sales")
            << false << 2 << QDate(2018, 1, 3) << ""
            << QStringList{"TIPO", "PICOVENDAS", "VENDASDIASEMANA", "PRODUTOPONTOCOMPRA",
                           "PRODUTOESTOQUE"};
        // Moving to March also removes the two sections fed by the month's sales. The two stock
        // sections do not depend on the date.
        QTest::newRow("a month without sales: only the stock")
            << false << 1 << QDate(2018, 3, 5) << "PARCIAL"
            << QStringList{"TIPO", "PRODUTOPONTOCOMPRA", "PRODUTOESTOQUE"};
        QTest::newRow("nothing at all: TIPO alone")
            << true << 1 << kSextaFeira << "PARCIAL" << QStringList{"TIPO"};
    }
    void sectionsPresent() {
        QFETCH(bool, vazio);
        QFETCH(int, tipo);
        QFETCH(QDate, data);
        QFETCH(QString, textoTipo);
        QFETCH(QStringList, secoes);
        // Both checks read the file back from disk, so they cover what was really written.
        const Estrutura e = estruturaDe(gravar(vazio ? *m_vazio : *m_loja, tipo, data));
        QCOMPARE(e.elementos, secoes);
        QCOMPARE(e.tipo, textoTipo);
    }

    // Each kind of leaf from a value the server returns, with a decimal point, a decimal comma
    // and the Arabic decimal separator in the process's number settings.
    void leafFromValue_data() {
        // Column and leaf are separate because the names can differ: the value of MONTANTE is
        // written to the leaf PARCIAL.
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("expressao");
        QTest::addColumn<QString>("folha");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("numeros");
        struct Caso {
            const char *nome, *coluna, *expressao, *folha, *esperado;
        };
        // Amounts come out with two decimals, a point and no thousands separator: 200 / 410 * 100
        // is 48.7804..., so the leaf reads 48.78. NULL becomes zero in the number and hour leaves
        // and an empty text in the text leaf.
        const Caso casos[] = {
            {"amount with one decimal", "MONTANTE", "cast(1234.5 as decimal(15,2))", "PARCIAL",
             "1234.50"},
            {"negative amount", "QTOVENDEUNAHORA", "-7.5", "QTOVENDEUNAHORA", "-7.50"},
            {"amount of many decimals", "PORCENTAGEM", "200 / 410 * 100", "PORCENTAGEM", "48.78"},
            {"amount above a million", "MONTANTE", "1234567.891", "PARCIAL", "1234567.89"},
            {"NULL amount", "PORCENTAGEM", "NULL", "PORCENTAGEM", "0.00"},
            {"hour 14", "HORAMAISVENDE", "14", "HORAMAISVENDE", "14 horas"},
            {"NULL hour", "HORAMAISVENDE", "NULL", "HORAMAISVENDE", "0 horas"},
            {"NULL integer", "DIADASEMANA", "NULL", "DIADASEMANA", "0"},
            {"NULL text", "NOMEDODIA", "NULL", "NOMEDODIA", ""},
        };
        // Each of the nine cases is repeated under three number settings, giving 27 rows. The row
        // name carries the setting, so a failure shows which locale broke.
        for (const char* numeros : {"", "pt_BR", "ps_AF"}) {
            for (const Caso& c : casos) {
                QTest::addRow("%s, %s numbers", c.nome, *numeros != '\0' ? numeros : "C")
                    << c.coluna << c.expressao << c.folha << c.esperado
                    << QString::fromLatin1(numeros);
            }
        }
    }
    void leafFromValue() {
        QFETCH(QString, coluna);
        QFETCH(QString, expressao);
        QFETCH(QString, folha);
        QFETCH(QString, esperado);
        QFETCH(QString, numeros);
        QVERIFY(usarNumeros(numeros));
        // A complete row of harmless values for the six columns. The loop replaces just the one
        // under test, so the section still finds the others by name.
        QStringList colunas{"'Sexta' as NOMEDODIA", "6 as DIADASEMANA",     "1 as MONTANTE",
                            "10 as HORAMAISVENDE",  "1 as QTOVENDEUNAHORA", "1 as PORCENTAGEM"};
        for (QString& c : colunas) {
            // Matching on " as " plus the name ties the comparison to the whole alias. For
            // PORCENTAGEM with NULL the entry "1 as PORCENTAGEM" becomes "NULL as PORCENTAGEM".
            if (c.endsWith(QLatin1String(" as ") + coluna)) {
                c = expressao + QStringLiteral(" as ") + coluna;
            }
        }
        // The constants make a round trip through the server, so the values arrive with the types
        // the driver gives to real query results. No table is read; the empty database merely
        // supplies the connection.
        QSqlQuery consulta =
            db::executar(m_vazio->connection(), QStringLiteral("select ") + colunas.join(", "));
        // The index counts from zero, so this is the eighth section. The name check on the next
        // line makes a change in the section order fail here, not later with a puzzling missing
        // leaf.
        const visaogeral::Secao& semana = visaogeral::secoes().at(7);
        QCOMPARE(semana.elemento, QStringLiteral("VENDASDIASEMANA"));
        QByteArray saida;
        QBuffer buffer(&saida);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter xml(&buffer);
        visaogeral::escreverSecao(xml, semana, consulta, kSextaFeira, 57);

        QXmlStreamReader leitor(saida);
        // The starting text keeps a leaf that was never written apart from one written empty,
        // which is the right result for NULL text.
        QString lido = QStringLiteral("(no leaf)");
        while (!leitor.atEnd()) {
            // Stops at the first leaf of that name; the query returns a single row, so nothing
            // further is needed.
            if (leitor.readNext() == QXmlStreamReader::StartElement && leitor.name() == folha) {
                lido = leitor.readElementText();
                break;
            }
        }
        QCOMPARE(lido, esperado);
    }

    // Characters XML 1.0 cannot hold are left out of the text; everything else stays as typed.
    void textForXml_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("plain text with accents")
            << QStringLiteral("Café & Pão") << QStringLiteral("Café & Pão");
        QTest::newRow("tab, line feed and carriage return stay")
            << QStringLiteral("a\tb\nc\rd") << QStringLiteral("a\tb\nc\rd");
        // XML 1.0 forbids the characters below 0x20 except tab, line feed and carriage return, so
        // 0x01, 0x0B and 0x1F go. 0x7F and U+0080 are control characters too, but the standard
        // admits them and they must stay.
        QTest::newRow("control characters go")
            << QStringLiteral("Caf\x01\x0B\x1F\x7F\u0080é") << QStringLiteral("Caf\x7F\u0080é");
        QTest::newRow("U+FFFE and U+FFFF go")
            << QStringLiteral("a\uFFFEb\uFFFFc") << QStringLiteral("abc");
        // A high and a low surrogate with a letter between them do not form a pair, so both go.
        // They are built from QChar because a string literal cannot name a lone surrogate.
        QTest::newRow("an unpaired surrogate goes")
            << QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00) << QStringLiteral("x");
        // QString stores this character as two surrogates, D83D and DE00. A filter that judged
        // each unit by itself would delete it.
        QTest::newRow("a character beyond the BMP stays")
            << QStringLiteral("\U0001F600") << QStringLiteral("\U0001F600");
    }
    void textForXml() {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(relatorios::textoXml(texto), esperado);
    }

    // A product name typed with a control character: the document is still written, valid, with
    // the name short of that character.
    void controlCharacterInAProductName() {
        // Uses its own database because the UPDATE would spoil the shared shop for the other
        // tests.
        TestDatabase loja(QStringLiteral("tolvteste_vg_controle"));
        loja.exec(
            testsupport::fixtureText(QStringLiteral("erp/visao_geral.sql")) +
            QStringLiteral("\nUPDATE tabprodutos SET NOMEPRODUTO = "
                           "concat('Caf', char(1), char(27), 'é') WHERE NOMEPRODUTO = 'Café';"));
        const QString caminho = gravar(loja, 1, kSextaFeira);
        QDomDocument documento;
        QString erro;
        // Parsed first, so an invalid document is reported with the parser's message and not as a
        // long text difference.
        QVERIFY2(documento.setContent(testsupport::lerArquivo(caminho), &erro), qPrintable(erro));
        // The stored name is "Caf", 0x01, 0x1B and "é". With the two control characters dropped it
        // reads "Café" again, so the whole document must equal the one for the unaltered shop.
        QCOMPARE(QString::fromUtf8(testsupport::lerArquivo(caminho)),
                 testsupport::fixtureText(QStringLiteral("visao_geral/H57D05012018VIS.xml")));
    }

    // A query the server rejects (no tabmetas for section 7) ends the document; the half-built
    // file never takes the document's name, and an older document of that name stays as it was.
    void failedDocumentLeavesNoFile() {
        TestDatabase semMetas(QStringLiteral("tolvteste_vg_sem_metas"));
        semMetas.exec(testsupport::fixtureText(QStringLiteral("erp/visao_geral.sql")) +
                      QStringLiteral("\nDROP TABLE tabmetas;"));
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("H57D05012018VIS.xml"));
        // Collects the label of each section handed to the callback, which shows how far the
        // document got.
        QStringList consultas;
        const auto antes = [&consultas](const visaogeral::Secao& s) { consultas << s.rotulo; };

        QVERIFY_THROWS_EXCEPTION(
            platform::Error,
            visaogeral::gravarDocumento(semMetas.connection(), 1, kSextaFeira, 57, caminho, antes));
        // The failing seventh section is in the list, so the callback runs before the query it
        // announces, and no further section is started after the error.
        QCOMPARE(consultas.size(), 7);
        QCOMPARE(consultas.last(), QStringLiteral("Pico de Vendas"));
        // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
        // The folder is new, so anything found comes from this attempt.
        QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

        // The second attempt starts with a document already in place. Its content has to survive
        // and it must remain the only file in the folder.
        testsupport::gravarArquivo(caminho, "<VISAOGERAL/>");
        QVERIFY_THROWS_EXCEPTION(
            platform::Error,
            visaogeral::gravarDocumento(semMetas.connection(), 1, kSextaFeira, 57, caminho, {}));
        QCOMPARE(testsupport::lerArquivo(caminho), QByteArray("<VISAOGERAL/>"));
        QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"H57D05012018VIS.xml"});
    }

    // An index written by other hands: XMLEMPRESA is found among the top-level nodes after a
    // comment, and the new entry goes after everything it held.
    void extendsAnIndexWrittenElsewhere() {
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("EMP57.xml"));
        testsupport::gravarArquivo(caminho,
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- enviados -->\n"
                                   "<XMLEMPRESA><XMLS><NOME>H57D04012018VIS.xml</NOME></XMLS>"
                                   "<OBS>manual</OBS></XMLEMPRESA>\n");

        visaogeral::acrescentarAoIndice(caminho, QStringLiteral("H57D05012018VIS.xml"));

        QDomDocument indice;
        QVERIFY(indice.setContent(testsupport::lerArquivo(caminho)));
        // Each child becomes name=text in document order. The text of an element includes that of
        // its descendants, so an XMLS holding a NOME shows the file name directly.
        QStringList filhos;
        for (QDomElement e = indice.documentElement().firstChildElement(); !e.isNull();
             e = e.nextSiblingElement()) {
            filhos << e.tagName() + QLatin1Char('=') + e.text();
        }
        // OBS stays between the old entry and the new one, so the addition goes to the very end of
        // XMLEMPRESA and is not grouped with the earlier XMLS.
        QCOMPARE(filhos, QStringList({"XMLS=H57D04012018VIS.xml", "OBS=manual",
                                      "XMLS=H57D05012018VIS.xml"}));
    }
};

// Needs no display, only a QCoreApplication. The moc output is included below because the Q_OBJECT
// class lives in this source file.
QTEST_GUILESS_MAIN(TstDocumentoVisaoGeral)
#include "tst_documento_visao_geral.moc"
