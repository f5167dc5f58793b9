/*
 * Serves the ERP's shared lookups and its user-action log over one database connection. The
 * constructor registers that connection and abrirConexaoPrincipal opens it; each statement then
 * goes through db::executar, so an open that failed surfaces as an exception at the first query.
 * The tabDollar and tabSenha readers funnel into lerCampo, which finds the row by the login code
 * held in gCodEmpresa or gCodUsuario at that moment. Nothing is cached, so changing a code takes
 * effect at the next read.
 */
#include "db/uDM.h"

#include "db/Conexao.h"
#include "db/Consulta.h"
#include "instalacao/Instalacao.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "util/uUtils.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

TDM* DM = nullptr;

namespace {

// Column names are the only text a caller adds to a query. Real ERP columns are plain
// identifiers, so nothing else (quotes, blanks, operators, comments) is let through.
QString colunaValida(const QString& AField) {
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    if (!identificador.match(AField).hasMatch()) {
        throw platform::Error(QStringLiteral("Nome de coluna invalido: \"%1\"").arg(AField));
    }
    return AField;
}

// The ERP's texts are never NULL: an unset argument is stored as an empty text.
QString textoDe(const QString& valor) {
    return valor.isNull() ? QString(QLatin1String("")) : valor;
}

// Brings the forms a time column may take down to a time of day: a QTime as it is, the time part
// of a date and time, and midnight for a plain date or a NULL. lerCampo's invalid QVariant for a
// missing row also counts as null here.
QTime horaDe(const QVariant& valor) {
    if (valor.isNull()) {
        return QTime(0, 0);
    }
    switch (valor.metaType().id()) {
    case QMetaType::QTime:
        return valor.toTime();
    case QMetaType::QDateTime:
        return valor.toDateTime().time();
    case QMetaType::QDate:
        return QTime(0, 0);
    default:
        break;
    }
    // TIME columns arrive as text, since they may hold more than a day.
    const QTime hora = QTime::fromString(valor.toString(), Qt::ISODateWithMs);
    // "08:30:00" parses, but a duration such as "26:00:00" has no QTime and raises an error
    // instead of being wrapped to 02:00.
    if (!hora.isValid()) {
        throw platform::Error(
            QStringLiteral("\"%1\" nao e um horario do dia").arg(valor.toString()));
    }
    return hora;
}

} // namespace

TDM::TDM(TdmUtils& utils) : m_utils(utils) {
    // Done in the body because novaConexao writes the name through the pointer: m_nomeConexao is
    // declared after FDConnection, so it would not be constructed yet in FDConnection's own
    // initializer.
    FDConnection = db::novaConexao(QStringLiteral("FDConnection"), &m_nomeConexao);
}

TDM::~TDM() {
    db::removerConexao(FDConnection, m_nomeConexao);
}

void TDM::abrirConexaoPrincipal() {
    try {
        db::abrirConexao(FDConnection, db::servidorErp(m_utils), db::bancoPadraoErp(m_utils),
                         ConfigInstalacao::ler(platform::installSettingsPath()));
    } catch (const std::exception&) {
        // The task's listing of the databases reports the failure (see db::listarBancos).
    }
}

QVariant TDM::lerCampo(const QString& tabela, const QString& AField, qint32 codigo) const {
    // Names cannot be bound as values, so both go into the text: the column only after
    // colunaValida, the table from the literals of the readers below. Keep `tabela` a literal,
    // since nothing checks it. With AField "TAXA" and codigo 3 the text holds `TAXA` and 3 travels
    // as :vp1.
    QSqlQuery query = db::executar(
        FDConnection,
        QStringLiteral("select `%1` from %2 where CODIGO = :vp1").arg(colunaValida(AField), tabela),
        {{QStringLiteral(":vp1"), codigo}});
    return query.next() ? query.value(0) : QVariant();
}

double TDM::tabDollarFloat(const QString& AField) const {
    return lerCampo(QStringLiteral("tabdollar"), AField, gCodEmpresa).toDouble();
}

qint32 TDM::tabDollarInteger(const QString& AField) const {
    return lerCampo(QStringLiteral("tabdollar"), AField, gCodEmpresa).toInt();
}

QString TDM::tabDollarString(const QString& AField) const {
    return lerCampo(QStringLiteral("tabdollar"), AField, gCodEmpresa).toString();
}

QTime TDM::tabDollarTime(const QString& AField) const {
    return horaDe(lerCampo(QStringLiteral("tabdollar"), AField, gCodEmpresa));
}

qint32 TDM::tabSenhaInteger(const QString& AField) const {
    return lerCampo(QStringLiteral("tabsenha"), AField, gCodUsuario).toInt();
}

QString TDM::tabSenhaString(const QString& AField) const {
    return lerCampo(QStringLiteral("tabsenha"), AField, gCodUsuario).toString();
}

bool TDM::possuiMultiEmpresa() const {
    QSqlQuery query = db::executar(FDConnection, QStringLiteral("select CODIGO from tabdollar"));
    // The second next succeeds only when there is a second row, so the answer needs no count; an
    // empty table stops at the first.
    return query.next() && query.next();
}

void TDM::logDeUsuario(const QString& AFormulario, int ANumOper, const QString& AOperacao,
                       const QString& AAcao, const QString& ADescricao,
                       const QString& AObservacao) const {
    QSqlQuery qryAux = db::executar(
        FDConnection, QStringLiteral("select USUARIO from tabsenha where CODIGO = :vp1"),
        {{QStringLiteral(":vp1"), gCodUsuario}});
    if (!qryAux.next()) {
        m_utils.exibeMsg(QStringLiteral("Usuário não encontrado para Registro no Log"),
                         QStringLiteral("Atenção"), false);
        return;
    }
    // Read before the next call to next, which moves the query off this row.
    const QString usuario = qryAux.value(0).toString();
    if (qryAux.next()) {
        m_utils.exibeMsg(QStringLiteral("Há mais de um Usuário com o mesmo nome no sistema !"),
                         QStringLiteral("Atenção"), false);
        return;
    }
    // Ends the select and frees its result before the insert uses the same connection.
    qryAux.finish();

    db::executar(FDConnection,
                 QStringLiteral("insert into tablog(CODUSUARIO,NOMEUSUARIO,DATALOG,HORALOG,"
                                "FORMULARIO,NUMOPER,OPERACAO,ACAO,DESCRICAO_OPERACAO,OBSERVACAO)\n"
                                "values (:vp1,:vp2,current_date(),current_time(),:vp3,:vp4,:vp5,"
                                ":vp6,:vp7,:vp8)"),
                 {{QStringLiteral(":vp1"), gCodUsuario},
                  {QStringLiteral(":vp2"), usuario},
                  {QStringLiteral(":vp3"), textoDe(AFormulario)},
                  {QStringLiteral(":vp4"), ANumOper},
                  {QStringLiteral(":vp5"), textoDe(AOperacao)},
                  {QStringLiteral(":vp6"), textoDe(AAcao)},
                  {QStringLiteral(":vp7"), textoDe(ADescricao)},
                  {QStringLiteral(":vp8"), textoDe(AObservacao)}});
}

QString TDM::emailFornecedor(qint32 ACodFor) const {
    QSqlQuery query = db::executar(
        FDConnection, QStringLiteral("select EMAIL from tabfornecedores where CODFOR = :vp"),
        {{QStringLiteral(":vp"), ACodFor}});
    // Only the first matching row is read, and a NULL address looks the same to the caller as a
    // missing supplier.
    return query.next() ? query.value(0).toString() : QString();
}

void TDM::gravarEmailCliente(qint32 ACodCli, const QString& AEmail) const {
    // The affected rows are not counted: an ACodCli without a row changes nothing and raises
    // nothing.
    db::executar(FDConnection,
                 QStringLiteral("update tabclientes set EMAIL = :Email where CODCLI = :Cod"),
                 {{QStringLiteral(":Email"), AEmail}, {QStringLiteral(":Cod"), ACodCli}});
}

void TDM::gravarEmailFornecedor(qint32 ACodFor, const QString& AEmail) const {
    db::executar(FDConnection,
                 QStringLiteral("update tabfornecedores set EMAIL = :Email where CODFOR = :Cod"),
                 {{QStringLiteral(":Email"), AEmail}, {QStringLiteral(":Cod"), ACodFor}});
}
