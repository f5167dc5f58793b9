#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class QSqlQuery;
class QXmlStreamWriter;

// The overview report's document and index, apart from the task that sends them: the ten
// sections with their queries, how each leaf is written, and the index of the overviews sent.
namespace visaogeral {

// How a leaf's text is made.
enum class TipoFolha {
    Texto,       // the column as text; NULL empty
    Inteiro,     // the column as a 32-bit integer; NULL "0"
    Valor,       // the column as "%2.2f", always with a decimal point; NULL "0.00"
    Horas,       // Inteiro followed by " horas"
    Agrupamento, // the constant "1"
    Data,        // the reporting date as dd/mm/yyyy
    Handle,      // the client handle
};

struct Folha {
    QString elemento;
    TipoFolha tipo;
    QString coluna; // only for the kinds that read a column
};

// One section of the document, numbered as its query.
struct Secao {
    int numero;
    QString rotulo;   // the log label of its query
    QString elemento; // the section element
    QString linha;    // the element of each row
    bool comData;     // the query takes the reporting date as :vp
    QList<Folha> folhas;
};

// The ten sections in the document's order.
const QList<Secao>& secoes();

// The text of query `numero` (1 to 10), exactly as the ERP's rules were written down: the program
// carries them as resource files and never retypes them.
QString textoDaConsulta(int numero);

// The text of an amount: "%2.2f" with a decimal point whatever the process's number settings,
// so that it reads the same on every computer.
QString textoDoValor(double valor);

// TIPO: 0 "FECHADO", 1 "PARCIAL", anything else empty.
QString textoDoTipo(int ATipo);

// Writes the section element of `secao` with one row element per row of `consulta`, in the
// query's order; writes nothing when the query has no row. Raises platform::Error when a column
// is missing from the result or reading the rows fails, so that no section is cut short.
void escreverSecao(QXmlStreamWriter& xml, const Secao& secao, QSqlQuery& consulta,
                   const QDate& AData, qint32 handle);

// Runs the ten queries on `conexao` for `AData` and writes the overview document to `caminho`.
// `antesDaConsulta` runs before each query. The file takes its name only when the whole
// document is written: any error (a query the server rejects, a column missing, a full disk)
// raises platform::Error and leaves no document behind, and an older file of that name as it was.
void gravarDocumento(const QSqlDatabase& conexao, int ATipo, const QDate& AData, qint32 handle,
                     const QString& caminho,
                     const std::function<void(const Secao&)>& antesDaConsulta);

// The index of the overviews sent: root XMLEMPRESA, one XMLS with its NOME per document.
// A server's copy larger than this is refused: a few hundred bytes per overview sent, it would
// take decades of daily overviews to come near.
inline constexpr qint64 kTamanhoMaximoIndice = 16 * 1024 * 1024;
// Adds an XMLS naming `nomeDocumento` to the index at `caminho`, which must be a regular file
// (not a link) holding XMLEMPRESA at its top level; raises platform::Error otherwise, leaving the
// file as it was.
void acrescentarAoIndice(const QString& caminho, const QString& nomeDocumento);
// Writes a new index at `caminho` holding only `nomeDocumento`, replacing any file there.
void criarIndice(const QString& caminho, const QString& nomeDocumento);

} // namespace visaogeral
