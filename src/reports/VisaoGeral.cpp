#include "reports/VisaoGeral.h"

#include "db/Conexao.h"
#include "db/Consulta.h"
#include "platform/ArquivoSeguro.h"
#include "platform/Error.h"
#include "reports/ArquivosRelatorio.h"
#include "reports/Consultas.h"
#include "util/uUtils.h"

#include <QDomDocument>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QXmlStreamWriter>
#include <charconv>

namespace visaogeral {

namespace {

Folha texto(const char* elemento) {
    return {QString::fromLatin1(elemento), TipoFolha::Texto, QString::fromLatin1(elemento)};
}
Folha inteiro(const char* elemento) {
    return {QString::fromLatin1(elemento), TipoFolha::Inteiro, QString::fromLatin1(elemento)};
}
// The element and the column may differ: valor("PARCIAL", "MONTANTE") reads column MONTANTE and
// writes it inside a PARCIAL element. Without a second argument one name serves for both.
Folha valor(const char* elemento, const char* coluna = nullptr) {
    return {QString::fromLatin1(elemento), TipoFolha::Valor,
            QString::fromLatin1(coluna != nullptr ? coluna : elemento)};
}
// The column name stays empty, so this suits only the kinds for which leColuna is false; another
// kind would have no column to look up.
Folha fixa(const char* elemento, TipoFolha tipo) {
    return {QString::fromLatin1(elemento), tipo, {}};
}

// These three are built during static initialisation and copied by montarSecoes, so secoes() must
// not be called from another source file's static initialiser, where they may not exist yet.
const Folha kAgrupamento = fixa("AGRUPAMENTO", TipoFolha::Agrupamento);
const Folha kData = fixa("DATA_MOVIMENTACAO", TipoFolha::Data);
const Folha kHandle = fixa("HANDLE", TipoFolha::Handle);

QList<Secao> montarSecoes() {
    // The order of the leaves in a list is the order of the elements inside a row of the document.
    const QList<Folha> pagamento{texto("FORMAPAG"), valor("PARCIAL"), kAgrupamento, kData, kHandle};
    const QList<Folha> produtos{inteiro("CODPRODUTO"),
                                texto("NOMEPRODUTO"),
                                valor("QTDE"),
                                valor("PARCIAL"),
                                kAgrupamento,
                                kData,
                                kHandle};
    const QList<Folha> grupos{texto("GRUPO"), valor("QTDE"), valor("PARCIAL"),
                              kAgrupamento,   kData,         kHandle};
    // The row element is the section element with INF in front, so PICOVENDAS holds rows named
    // INFPICOVENDAS. Sections 1 to 8 get comData and have the date bound to their query; 9 and 10
    // run without it, although their rows still carry the date as a kData leaf.
    const auto secao = [](int numero, const char* rotulo, const char* elemento,
                          QList<Folha> folhas) {
        const QString nome = QString::fromLatin1(elemento);
        return Secao{numero,      QString::fromUtf8(rotulo), nome, QStringLiteral("INF") + nome,
                     numero <= 8, std::move(folhas)};
    };
    return {
        secao(1, "Tipo Faturamento", "TIPOFATURAMENTO", pagamento),
        secao(2, "Formas de Pagamento", "FORMASDEPAGAMENTO", pagamento),
        secao(3, "Produtos mais Vendidos", "PRODUTOSMAISVENDIDOS", produtos),
        secao(4, "Produtos mais Lucrativos", "PRODUTOSMAISLUCRATIVOS", produtos),
        secao(5, "Grupos mais Vendidos", "GRUPOSMAISVENDIDOS", grupos),
        secao(6, "Grupos mais Lucrativos", "GRUPOSMAISLUCRATIVOS", grupos),
        secao(7, "Pico de Vendas", "PICOVENDAS",
              {texto("DESCRICAO"), texto("ORDEMDIA"), texto("DIASEMANA"), inteiro("QTDE"),
               valor("PARCIAL"), kAgrupamento, kData, kHandle}),
        secao(8, "Vendas por Dia da Semana", "VENDASDIASEMANA",
              {texto("NOMEDODIA"),
               inteiro("DIADASEMANA"),
               valor("PARCIAL", "MONTANTE"),
               {QStringLiteral("HORAMAISVENDE"), TipoFolha::Horas, QStringLiteral("HORAMAISVENDE")},
               valor("QTOVENDEUNAHORA"),
               valor("PORCENTAGEM"),
               kData,
               kHandle}),
        secao(9, "Produtos em Ponto de Compra", "PRODUTOPONTOCOMPRA",
              {inteiro("CODPRODUTO"), texto("NOMEPRODUTO"), valor("ESTOQUE"), valor("ESTOQUEMIN"),
               valor("DIFEREST"), kData, kHandle}),
        secao(10, "Produtos em Estoque", "PRODUTOESTOQUE",
              {inteiro("CODPRODUTO"), texto("NOMEPRODUTO"), valor("ESTOQUE"), valor("CUSTOCALC"),
               kData, kHandle}),
    };
}

QString textoDaFolha(const Folha& folha, const QVariant& valorLido, const QString& data,
                     const QString& handle) {
    switch (folha.tipo) {
    case TipoFolha::Texto:
        return valorLido.isNull() ? QString() : valorLido.toString();
    case TipoFolha::Inteiro:
        return QString::number(valorLido.isNull() ? 0 : valorLido.toInt());
    case TipoFolha::Valor:
        return textoDoValor(valorLido.isNull() ? 0.0 : valorLido.toDouble());
    case TipoFolha::Horas:
        return QString::number(valorLido.isNull() ? 0 : valorLido.toInt()) +
               QStringLiteral(" horas");
    case TipoFolha::Agrupamento:
        return QStringLiteral("1");
    case TipoFolha::Data:
        return data;
    case TipoFolha::Handle:
        return handle;
    }
    // Reached only when tipo holds a value outside the enum, since each enumerator returns above.
    return {};
}

// Must agree with textoDaFolha: a kind that uses valorLido there but is left out here would get no
// column index and be written as if the column were NULL, for example "0.00" in each row.
bool leColuna(TipoFolha tipo) {
    return tipo == TipoFolha::Texto || tipo == TipoFolha::Inteiro || tipo == TipoFolha::Valor ||
           tipo == TipoFolha::Horas;
}

void gravarIndice(const QDomDocument& indice, const QString& caminho) {
    // The index is all the program knows of what it sent: it is replaced only by a whole file.
    platform::ArquivoSubstituto arquivo(caminho);
    platform::Status gravado = arquivo.abrir(QStringLiteral(".xml"));
    if (gravado) {
        const QByteArray dados = indice.toByteArray(4);
        if (arquivo.arquivo().write(dados) != dados.size()) {
            gravado = platform::failure(arquivo.arquivo().errorString());
        } else {
            gravado = arquivo.concluir();
        }
    }
    if (!gravado) {
        throw platform::Error(
            QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(caminho, gravado.error()));
    }
}

// QDom objects are handles to shared nodes, so appending to raiz changes the tree that indice
// later writes out. Names are not compared with those present: adding the same document twice
// gives two XMLS entries.
void acrescentar(QDomDocument& indice, QDomElement& raiz, const QString& nomeDocumento) {
    QDomElement xmls = indice.createElement(QStringLiteral("XMLS"));
    QDomElement nome = indice.createElement(QStringLiteral("NOME"));
    nome.appendChild(indice.createTextNode(nomeDocumento));
    xmls.appendChild(nome);
    raiz.appendChild(xmls);
}

} // namespace

const QList<Secao>& secoes() {
    // Built on the first call, once even if threads race for it; the reference stays valid for the
    // rest of the run.
    static const QList<Secao> lista = montarSecoes();
    return lista;
}

QString textoDaConsulta(int numero) {
    const platform::Result<QString> texto = relatorios::textoDaConsulta(
        QStringLiteral("visao_geral_%1").arg(numero, 2, 10, QLatin1Char('0')));
    if (!texto) {
        throw platform::Error(
            QStringLiteral("Consulta %1 da Visao Geral nao encontrada no programa").arg(numero));
    }
    return *texto;
}

QString textoDoValor(double valor) {
    // "%2.2f" as printf gives it in the C locale (the same rounding; no text is shorter than the
    // width 2), whatever the process's number settings: a separator other than a comma (U+066B
    // in ps_AF) would reach the document otherwise.
    char texto[400];
    // The largest double has 309 digits before the point; with sign, point and two decimals that
    // is 313 characters, so the buffer suffices for finite values and the error code is not
    // consulted. 1234.5 gives "1234.50".
    const std::to_chars_result fim =
        std::to_chars(texto, texto + sizeof texto, valor, std::chars_format::fixed, 2);
    // to_chars writes no terminating zero, so the length must come from the end pointer.
    return QString::fromLatin1(texto, fim.ptr - texto);
}

QString textoDoTipo(int ATipo) {
    switch (ATipo) {
    case 0:
        return QStringLiteral("FECHADO");
    case 1:
        return QStringLiteral("PARCIAL");
    default:
        return {};
    }
}

void escreverSecao(QXmlStreamWriter& xml, const Secao& secao, QSqlQuery& consulta,
                   const QDate& AData, qint32 handle) {
    // Runs parallel to secao.folhas, with -1 for leaves that read no column. Resolving it before
    // any output means a missing column raises even when the query has no rows, and before the
    // section element is opened.
    QList<int> colunas;
    const QSqlRecord registro = consulta.record();
    for (const Folha& folha : secao.folhas) {
        int indice = -1;
        if (leColuna(folha.tipo)) {
            indice = registro.indexOf(folha.coluna);
            if (indice < 0) {
                throw platform::Error(QStringLiteral("Campo %1 nao encontrado na consulta %2")
                                          .arg(folha.coluna, secao.rotulo));
            }
        }
        colunas << indice;
    }
    const QString data = TdmUtils::dateToString(AData);
    const QString textoHandle = QString::number(handle);
    // The section element is opened on the first row, which is how an empty result writes nothing;
    // the closing call after the loop depends on the same flag.
    bool primeira = true;
    // The query must arrive positioned before its first row, because this call moves on before
    // anything is read.
    while (consulta.next()) {
        if (primeira) {
            xml.writeStartElement(secao.elemento);
            primeira = false;
        }
        xml.writeStartElement(secao.linha);
        for (qsizetype i = 0; i < secao.folhas.size(); ++i) {
            const Folha& folha = secao.folhas[i];
            const QVariant lido = colunas[i] >= 0 ? consulta.value(colunas[i]) : QVariant();
            relatorios::escreverTexto(xml, folha.elemento,
                                      textoDaFolha(folha, lido, data, textoHandle));
        }
        xml.writeEndElement();
    }
    // next() also ends on a row that could not be fetched; that must not pass for the last row.
    if (consulta.lastError().isValid()) {
        throw platform::Error(QStringLiteral("Erro ao ler a consulta %1: %2")
                                  .arg(secao.rotulo, db::textoErro(consulta.lastError())));
    }
    if (!primeira) {
        xml.writeEndElement();
    }
}

void gravarDocumento(const QSqlDatabase& conexao, int ATipo, const QDate& AData, qint32 handle,
                     const QString& caminho,
                     const std::function<void(const Secao&)>& antesDaConsulta) {
    relatorios::DocumentoXml documento(caminho);
    QXmlStreamWriter& xml = documento.xml();
    xml.writeStartElement(QStringLiteral("VISAOGERAL"));
    relatorios::escreverTexto(xml, QStringLiteral("TIPO"), textoDoTipo(ATipo));
    for (const Secao& secao : secoes()) {
        // An empty handler is allowed; calling an empty std::function would throw.
        if (antesDaConsulta) {
            antesDaConsulta(secao);
        }
        db::Valores valores;
        // The date is bound as a QDate value, while the document's own date text is formatted
        // separately in escreverSecao.
        if (secao.comData) {
            valores.append(qMakePair(QStringLiteral(":vp"), QVariant(AData)));
        }
        QSqlQuery consulta = db::executar(conexao, textoDaConsulta(secao.numero), valores);
        escreverSecao(xml, secao, consulta, AData, handle);
    }
    xml.writeEndElement();
    // Comes last, after the root is closed; an exception from any section above skips it.
    documento.gravar();
}

void acrescentarAoIndice(const QString& caminho, const QString& nomeDocumento) {
    QFile arquivo(caminho);
    // A link in the folder would make the program read, and send on, whatever file it names.
    if (!platform::arquivoRegular(caminho)) {
        throw platform::Error(
            QStringLiteral("Erro ao abrir o arquivo %1: não é um arquivo comum").arg(caminho));
    }
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw platform::Error(
            QStringLiteral("Erro ao abrir o arquivo %1: %2").arg(caminho, arquivo.errorString()));
    }
    QDomDocument indice;
    QString erro;
    int linha = 0;
    int coluna = 0;
    if (!indice.setContent(&arquivo, &erro, &linha, &coluna)) {
        throw platform::Error(QStringLiteral("O arquivo %1 nao e um XML valido (linha %2, coluna "
                                             "%3): %4")
                                  .arg(caminho)
                                  .arg(linha)
                                  .arg(coluna)
                                  .arg(erro));
    }
    // The content is now in the DOM, and the handle is released before gravarIndice replaces the
    // file at this same path.
    arquivo.close();
    QDomElement raiz;
    // The XML declaration and comments are also children of the document, so the first child need
    // not be the root. Only this top level is searched: an XMLEMPRESA nested under another root is
    // not accepted.
    for (QDomNode no = indice.firstChild(); !no.isNull(); no = no.nextSibling()) {
        if (no.isElement() && no.nodeName() == QLatin1String("XMLEMPRESA")) {
            raiz = no.toElement();
            break;
        }
    }
    if (raiz.isNull()) {
        throw platform::Error(
            QStringLiteral("O arquivo %1 nao tem o elemento XMLEMPRESA").arg(caminho));
    }
    acrescentar(indice, raiz, nomeDocumento);
    gravarIndice(indice, caminho);
}

void criarIndice(const QString& caminho, const QString& nomeDocumento) {
    QDomDocument indice;
    // The declaration has to be appended before the root, since XML allows nothing ahead of it.
    indice.appendChild(indice.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement raiz = indice.createElement(QStringLiteral("XMLEMPRESA"));
    indice.appendChild(raiz);
    acrescentar(indice, raiz, nomeDocumento);
    gravarIndice(indice, caminho);
}

} // namespace visaogeral
