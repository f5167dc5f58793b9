#include "db/uDM.h"

#include "db/Conexao.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "settings/Instalacao.h"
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

void preparar(const QSqlDatabase& conexao, QSqlQuery& query, const QString& texto) {
    db::exigirAberta(conexao);
    if (!query.prepare(texto)) {
        throw platform::Error(db::textoErro(query.lastError()));
    }
}

// The ERP's texts are never NULL: an unset argument is stored as an empty text.
QString textoDe(const QString& valor) {
    return valor.isNull() ? QString(QLatin1String("")) : valor;
}

void executar(QSqlQuery& query) {
    if (!query.exec()) {
        throw platform::Error(db::textoErro(query.lastError()));
    }
}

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
    if (!hora.isValid()) {
        throw platform::Error(
            QStringLiteral("\"%1\" nao e um horario do dia").arg(valor.toString()));
    }
    return hora;
}

} // namespace

TDM::TDM(TdmUtils& utils) : m_utils(utils) {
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
    QSqlQuery query(FDConnection);
    preparar(FDConnection, query,
             QStringLiteral("select `%1` from %2 where CODIGO = :vp1")
                 .arg(colunaValida(AField), tabela));
    query.bindValue(QStringLiteral(":vp1"), codigo);
    executar(query);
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
    QSqlQuery query(FDConnection);
    preparar(FDConnection, query, QStringLiteral("select CODIGO from tabdollar"));
    executar(query);
    return query.next() && query.next();
}

void TDM::logDeUsuario(const QString& AFormulario, int ANumOper, const QString& AOperacao,
                       const QString& AAcao, const QString& ADescricao,
                       const QString& AObservacao) const {
    QSqlQuery qryAux(FDConnection);
    preparar(FDConnection, qryAux,
             QStringLiteral("select USUARIO from tabsenha where CODIGO = :vp1"));
    qryAux.bindValue(QStringLiteral(":vp1"), gCodUsuario);
    executar(qryAux);
    if (!qryAux.next()) {
        m_utils.exibeMsg(QStringLiteral("Usuário não encontrado para Registro no Log"),
                         QStringLiteral("Atenção"), false);
        return;
    }
    const QString usuario = qryAux.value(0).toString();
    if (qryAux.next()) {
        m_utils.exibeMsg(QStringLiteral("Há mais de um Usuário com o mesmo nome no sistema !"),
                         QStringLiteral("Atenção"), false);
        return;
    }
    qryAux.finish();

    preparar(FDConnection, qryAux,
             QStringLiteral("insert into tablog(CODUSUARIO,NOMEUSUARIO,DATALOG,HORALOG,"
                            "FORMULARIO,NUMOPER,OPERACAO,ACAO,DESCRICAO_OPERACAO,OBSERVACAO)\n"
                            "values (:vp1,:vp2,current_date(),current_time(),:vp3,:vp4,:vp5,"
                            ":vp6,:vp7,:vp8)"));
    qryAux.bindValue(QStringLiteral(":vp1"), gCodUsuario);
    qryAux.bindValue(QStringLiteral(":vp2"), usuario);
    qryAux.bindValue(QStringLiteral(":vp3"), textoDe(AFormulario));
    qryAux.bindValue(QStringLiteral(":vp4"), ANumOper);
    qryAux.bindValue(QStringLiteral(":vp5"), textoDe(AOperacao));
    qryAux.bindValue(QStringLiteral(":vp6"), textoDe(AAcao));
    qryAux.bindValue(QStringLiteral(":vp7"), textoDe(ADescricao));
    qryAux.bindValue(QStringLiteral(":vp8"), textoDe(AObservacao));
    executar(qryAux);
}
