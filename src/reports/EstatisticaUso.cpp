#include "compactacao/ArquivoZip.h"
#include "db/BancosErp.h"
#include "db/Consulta.h"
#include "db/uDM.h"
#include "mail/Alertas.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "reports/ArquivosRelatorio.h"
#include "reports/Consultas.h"
#include "reports/Relatorios.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

#include <QDir>
#include <QSqlField>
#include <QSqlRecord>
#include <QXmlStreamWriter>
#include <optional>

namespace {

// The statistics query (reports/consultas/estatistica_uso.sql): four columns of the company row
// and eighteen counts of the period between :vp1 and :vp2; the counts are read by name.
QString consultaEstatisticas() {
    const platform::Result<QString> texto =
        relatorios::textoDaConsulta(QStringLiteral("estatistica_uso"));
    if (!texto) {
        throw platform::Error(
            QStringLiteral("Consulta da Estatistica de Uso nao encontrada no programa"));
    }
    return *texto;
}

// The counts in the order of the document.
const char* const kContagens[] = {
    "CLIENTES", "FORNECEDORES", "PRODUTOS",   "NFEVENDA", "NFEMANUAL",    "NFSEMANUAL",
    "CFEVENDA", "CFEMANUAL",    "ORCAMENTOS", "VENDAS",   "DESPESAS",     "COMPRAS",
    "BOLETOS",  "CONSIGNACOES", "DEVOLUCOES", "TROCAS",   "BONIFICACOES", "GARANTIAS"};

// Both days belong to the period, and both lie in the same month.
struct Periodo {
    QDate inicio; // VP1, first day of the previous month
    QDate fim;    // VP2, its last day
};

// A column read by name; a column the result lacks is an error, never an empty value.
QVariant valorDe(const QSqlQuery& consulta, const char* nome) {
    // The query must already stand on a row. indexOf gives -1 for an unknown name, and reading
    // that index would yield an invalid value that turns into an empty text or a 0 in the
    // document.
    const int indice = consulta.record().indexOf(QString::fromLatin1(nome));
    if (indice < 0) {
        throw platform::Error(QStringLiteral("Campo %1 nao encontrado").arg(QLatin1String(nome)));
    }
    return consulta.value(indice);
}

void escreverEstatistica(const QString& caminho, qint32 handle, const QString& versaoErp,
                         const Periodo& periodo, const QSqlQuery& consulta) {
    // The temporary file is created here, so an unusable folder raises before any element is
    // written. If a later step raises, the destructor removes that file and no document of this
    // name appears.
    relatorios::DocumentoXml documento(caminho);
    QXmlStreamWriter& xml = documento.xml();
    const auto texto = [&consulta](const char* coluna) {
        return valorDe(consulta, coluna).toString();
    };
    xml.writeStartElement(QStringLiteral("TOLVARENAEST"));
    xml.writeStartElement(QStringLiteral("CADEMPRESA"));
    relatorios::escreverTexto(xml, QStringLiteral("HANDLE"), QString::number(handle));
    relatorios::escreverTexto(xml, QStringLiteral("RAZAO"), texto("NOMEEMPRESA"));
    relatorios::escreverTexto(xml, QStringLiteral("FANT"), texto("NOMEFANTASIA"));
    relatorios::escreverTexto(xml, QStringLiteral("VER"), versaoErp);
    relatorios::escreverTexto(xml, QStringLiteral("SEG"), texto("SEGMENTO_EMPRESA"));
    relatorios::escreverTexto(xml, QStringLiteral("EMPUSO"), texto("EMPRESA_USU"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("ESTATISTICA"));
    // Month and year come from the end of the period, not from today: a run in January 2025 writes
    // 12 and 2024.
    relatorios::escreverTexto(xml, QStringLiteral("MES"), QString::number(periodo.fim.month()));
    relatorios::escreverTexto(xml, QStringLiteral("ANO"), QString::number(periodo.fim.year()));
    relatorios::escreverTexto(xml, QStringLiteral("DATAINI"),
                              TdmUtils::dateToString(periodo.inicio));
    relatorios::escreverTexto(xml, QStringLiteral("DATAFIM"), TdmUtils::dateToString(periodo.fim));
    // The array fixes the order of the elements and also names them: each entry is both the column
    // read and the element written. A new count therefore needs a column of that name in the query
    // as well as an entry here.
    for (const char* contagem : kContagens) {
        // A count that is NULL becomes 0, while a column the result lacks raises an error in
        // valorDe and stops the document.
        relatorios::escreverTexto(xml, QString::fromLatin1(contagem),
                                  QString::number(valorDe(consulta, contagem).toInt()));
    }
    xml.writeEndElement();
    xml.writeEndElement();
    // The last step, after all elements are closed: until it succeeds the file does not carry its
    // final name, and documentosXml does not pick it up.
    documento.gravar();
}

// The shortest text of up to 15 significant digits, with a decimal point whatever the process's
// number settings (QString::number ignores them) and the exponent written as the ERP writes it
// (1E20, 1.5E-7).
QString textoDoReal(double valor) {
    // With 15 digits 0.1 stays 0.1, without the tail that 17 digits would show. Large and small
    // values come with an exponent, such as 1e+20 or 1.5e-07, which the code below rewrites.
    QString texto = QString::number(valor, 'g', 15);
    const qsizetype e = texto.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // The part after the e starts with its sign, which is noted and then cut off. From 1.5e-07
        // this leaves 07, then 7, and the result is 1.5E-7; from 1e+20 it leaves 20 and the plus
        // sign is not written back.
        QString expoente = texto.mid(e + 1);
        const bool negativo = expoente.startsWith(QLatin1Char('-'));
        expoente.remove(0, 1);
        // The size test keeps at least one digit, whatever the zeros.
        while (expoente.size() > 1 && expoente.startsWith(QLatin1Char('0'))) {
            expoente.remove(0, 1);
        }
        texto = texto.left(e) + QLatin1Char('E') + (negativo ? QStringLiteral("-") : QString()) +
                expoente;
    }
    return texto;
}

// VALOR by the MySQL type of the column (QSqlField::typeID is the MYSQL_TYPE_* number):
//   INT, MEDIUMINT (32-bit integers, auto-increment too)  the value; NULL "0"
//   DOUBLE                                                the value as textoDoReal; NULL "0"
//   DATE                                                  yyyy-mm-dd; NULL empty
//   TIME                                                  HH:mm:ss; NULL "00:00:00"
//   VARCHAR (string)                                      the text; NULL empty
//   TEXT, TINYTEXT, MEDIUMTEXT, LONGTEXT (memo)           the text; NULL empty
//   anything else: TINYINT, SMALLINT, YEAR, BIGINT, FLOAT, DECIMAL, DATETIME, TIMESTAMP,
//   CHAR, ENUM, SET, BINARY, VARBINARY, BLOB, BIT, JSON   empty
QString textoDoValor(const QSqlField& campo) {
    enum : int {
        kTiny = 1,
        kLong = 3,
        kDouble = 5,
        kInt24 = 9,
        kDate = 10,
        kTime = 11,
        kTinyBlob = 249,
        kMediumBlob = 250,
        kLongBlob = 251,
        kBlob = 252,
        kVarString = 253,
    };
    const QVariant valor = campo.value();
    const bool nulo = valor.isNull();
    // MySQL gives TEXT and BLOB columns the same type numbers, and VARCHAR shares its number with
    // VARBINARY. The Qt type tells them apart: text arrives as QString, binary data as QByteArray,
    // and the latter is left out of the document.
    const bool ehTexto = campo.metaType().id() == QMetaType::QString;
    switch (campo.typeID()) {
    case kLong:
    case kInt24:
        // Read as 64 bits because an unsigned INT may reach 4294967295, which does not fit in a
        // signed 32-bit number.
        return nulo ? QStringLiteral("0") : QString::number(valor.toLongLong());
    case kDouble:
        return nulo ? QStringLiteral("0") : textoDoReal(valor.toDouble());
    case kDate:
        // A date that is not valid also ends as an empty text, since QDate::toString returns one
        // for it.
        return nulo ? QString() : valor.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case kTime: {
        if (nulo) {
            return platform::timeText(QTime(0, 0));
        }
        // MySQL times may run past 24 hours or be negative: those stay as the server wrote them.
        const QTime hora = platform::parseTime(valor.toString());
        return hora.isValid() ? platform::timeText(hora) : valor.toString();
    }
    case kVarString:
    case kTinyBlob:
    case kMediumBlob:
    case kLongBlob:
    case kBlob:
        return nulo || !ehTexto ? QString() : valor.toString();
    case kTiny:
    default:
        return {};
    }
}

// Works on a copied row instead of a query, so the caller can release its query before this
// starts.
void escreverTabdollar(const QString& caminho, qint32 handle, const QDate& hoje,
                       const QSqlRecord& linha) {
    relatorios::DocumentoXml documento(caminho);
    QXmlStreamWriter& xml = documento.xml();
    xml.writeStartElement(QStringLiteral("TOLVARENADOLLAR"));
    xml.writeStartElement(QStringLiteral("DADOSXML"));
    relatorios::escreverTexto(xml, QStringLiteral("HANDLE"), QString::number(handle));
    relatorios::escreverTexto(xml, QStringLiteral("DATADEENVIO"), TdmUtils::dateToString(hoje));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("DADOSDOLLAR"));
    // One DADOS element for each column, in the order the server returned them. As the caller
    // selects all columns, one added to tabdollar appears in the document without a change here.
    for (int i = 0; i < linha.count(); ++i) {
        xml.writeStartElement(QStringLiteral("DADOS"));
        relatorios::escreverTexto(xml, QStringLiteral("CAMPO"), linha.fieldName(i));
        // Types that textoDoValor does not write still get their CAMPO with an empty VALOR, so the
        // reader sees that the column exists.
        relatorios::escreverTexto(xml, QStringLiteral("VALOR"), textoDoValor(linha.field(i)));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    documento.gravar();
}

void estatisticaDoBanco(TdmMonitor& monitor, const QString& ABanco, const QString& APasta,
                        const QString& AVersaoErp, const Periodo& periodo) {
    const qint32 handle = monitor.gHandle;
    const auto registrar = [&monitor, handle](const QString& acao, const QString& descricao,
                                              const QString& resultado, const QString& excecao) {
        monitor.logSistemaMonitor(handle, acao, descricao, resultado, excecao);
    };
    const QString xml = QStringLiteral("XML");
    const QString realizado = QStringLiteral("Realizado");
    const QString erro = QStringLiteral("Erro");
    if (handle < 1) {
        registrar(xml, QStringLiteral("Estatistica de Uso, Banco: ") + ABanco, erro,
                  QStringLiteral("Handle do Cliente esta 0"));
        return;
    }
    const QDate hoje = platform::clock().today();
    const QString h = QString::number(handle);
    const QString dia = TdmUtils::soNumericos(TdmUtils::dateToString(hoje));

    // --- the usage statistics ---
    std::optional<QSqlQuery> qryEstatisticas;
    try {
        qryEstatisticas =
            db::executar(monitor.conBackup, consultaEstatisticas(),
                         {{QStringLiteral(":vp1"), QDateTime(periodo.inicio, QTime(0, 0))},
                          {QStringLiteral(":vp2"), QDateTime(periodo.fim, QTime(0, 0))}});
        registrar(xml, QStringLiteral("Inicio Coleta de informacoes para Estatistica de Uso"), {},
                  {});
    } catch (const std::exception& e) {
        registrar(xml, QStringLiteral("Estatistica de Uso, Banco: ") + ABanco, erro,
                  platform::mensagemDe(e));
        monitor.enviarAlerta(alertas::estatisticaUso(handle));
    }
    if (qryEstatisticas && qryEstatisticas->next()) {
        const QString documento = platform::joinPath(
            APasta, QStringLiteral("XML") + h + QString::number(periodo.fim.month()) +
                        QString::number(periodo.fim.year()) + QStringLiteral(".xml"));
        const QString arquivo =
            QStringLiteral("H") + h + QStringLiteral("D") + dia + QStringLiteral("XML.zip");
        try {
            escreverEstatistica(documento, handle, AVersaoErp, periodo, *qryEstatisticas);
            registrar(xml, QStringLiteral("Criacao do XML da Estatistica, Banco: ") + ABanco,
                      realizado, {});
            relatorios::enviarDocumentosXml(
                monitor, APasta, arquivo, QStringLiteral("/web/monitor/estatisticauso"), false,
                QStringLiteral("Compactar os XML da Estatistica de Uso"),
                QStringLiteral("Envio do XML da Estatistica para FTP"),
                [&monitor, handle, &documento] {
                    monitor.enviarAlerta(alertas::estatisticaXmlFtp(handle, documento));
                });
        } catch (const std::exception& e) {
            registrar(xml, QStringLiteral("Criacao do XML da Estatistica, Banco: ") + ABanco, erro,
                      platform::mensagemDe(e));
            monitor.enviarAlerta(alertas::estatisticaXml(handle, documento));
        }
    }

    // --- the company record ---
    std::optional<QSqlQuery> qryTabdollar;
    try {
        qryTabdollar = db::executar(monitor.conBackup, QStringLiteral("select * from tabdollar"));
        registrar(xml, QStringLiteral("Inicio Coleta de informacoes para tabdollar"), {}, {});
    } catch (const std::exception& e) {
        registrar(xml, QStringLiteral("tabdollar, Banco: ") + ABanco, erro,
                  platform::mensagemDe(e));
        monitor.enviarAlerta(alertas::tabdollar(handle));
    }
    if (qryTabdollar && qryTabdollar->next()) {
        const QString documento = platform::joinPath(
            APasta, QStringLiteral("DOLH") + h + QStringLiteral("D") +
                        hoje.toString(QStringLiteral("MMyyyy")) + QStringLiteral(".xml"));
        const QString arquivo =
            QStringLiteral("H") + h + QStringLiteral("D") + dia + QStringLiteral("DOL.zip");
        try {
            const QSqlRecord linha = qryTabdollar->record();
            qryTabdollar.reset();
            escreverTabdollar(documento, handle, hoje, linha);
            registrar(xml, QStringLiteral("Criacao do XML da tabdollar, Banco: ") + ABanco,
                      realizado, {});
            relatorios::enviarDocumentosXml(
                monitor, APasta, arquivo, QStringLiteral("/web/monitor/tabdollar"), false,
                QStringLiteral("Compactar os XML da tabdollar"),
                QStringLiteral("Envio do XML da tabdollar para FTP"),
                [&monitor, handle, &documento] {
                    monitor.enviarAlerta(alertas::tabdollarXmlFtp(handle, documento));
                });
        } catch (const std::exception& e) {
            registrar(xml, QStringLiteral("Criacao do XML da tabdollar, Banco: ") + ABanco, erro,
                      platform::mensagemDe(e));
            monitor.enviarAlerta(alertas::tabdollarXml(handle, documento));
        }
    }
}

} // namespace

namespace relatorios {

void enviarEstatisticaUso(TdmMonitor& monitor) {
    const QString versaoErp = monitor.utils().getFromConfig(
        QStringLiteral("DIV"), QStringLiteral("VER"), platform::erpConfigPath());
    const QDate hoje = platform::clock().today();
    Periodo periodo;
    periodo.fim = QDate(hoje.year(), hoje.month(), 1).addDays(-1);
    periodo.inicio = QDate(periodo.fim.year(), periodo.fim.month(), 1);
    const QString pasta = criarPastaRelatorios();

    for (const QString& banco : db::listarBancos(monitor.dm().FDConnection)) {
        if (db::ehBancoErp(banco) && monitor.conectarBancoDados(banco)) {
            estatisticaDoBanco(monitor, banco, pasta, versaoErp, periodo);
        }
        platform::clock().sleep(500);
    }
}

void enviarDocumentosXml(TdmMonitor& monitor, const QString& APasta, const QString& AArquivo,
                         const QString& APastaRemota, bool APermitirConfiguracao,
                         const QString& ADescricaoCompactar, const QString& ADescricaoEnvio,
                         const std::function<void()>& AAlertaEnvio,
                         const std::function<void()>& ADepoisDoEnvio) {
    const qint32 handle = monitor.gHandle;
    const QString compactar = QStringLiteral("Compactar");
    try {
        compactacao::criarZip(platform::joinPath(APasta, AArquivo), documentosXml(APasta));
        monitor.logSistemaMonitor(handle, compactar, ADescricaoCompactar,
                                  QStringLiteral("Realizado"), {});
    } catch (const std::exception& e) {
        // The upload below still sends whatever archive of that name exists.
        monitor.logSistemaMonitor(handle, compactar, ADescricaoCompactar, QStringLiteral("Erro"),
                                  platform::mensagemDe(e));
    }
    if (monitor.gSubir) {
        bool enviado = false;
        try {
            monitor.conectarFTP(APastaRemota, APermitirConfiguracao);
            monitor.enviarArquivoFTP(APasta, AArquivo);
            monitor.moverParaEnviados(APasta, AArquivo);
            monitor.logSistemaMonitor(handle, QStringLiteral("XML"), ADescricaoEnvio,
                                      QStringLiteral("Realizado"), {});
            monitor.atualizaDataUltimoProcessamento(cUltimaEstatistica);
            enviado = true;
        } catch (const std::exception& e) {
            monitor.logSistemaMonitor(handle, QStringLiteral("XML"), ADescricaoEnvio,
                                      QStringLiteral("Erro"), platform::mensagemDe(e));
            AAlertaEnvio();
        }
        if (enviado && ADepoisDoEnvio) {
            ADepoisDoEnvio();
        }
    }
    apagarDocumentosXml(APasta);
}

} // namespace relatorios
