#include "db/BancosErp.h"

#include "db/Conexao.h"
#include "platform/Error.h"

#include <QSqlError>
#include <QSqlQuery>

namespace db {

bool ehBancoErp(const QString& nome) {
    return nome.left(9).toLower() == QLatin1String("tolvarena");
}

QStringList listarBancos(QSqlDatabase& conexao) {
    exigirAberta(conexao);
    QSqlQuery qryAux(conexao);
    if (!qryAux.exec(QStringLiteral("SHOW DATABASES"))) {
        throw platform::Error(textoErro(qryAux.lastError()));
    }
    QStringList nomes;
    while (qryAux.next()) {
        nomes << qryAux.value(QStringLiteral("Database")).toString();
    }
    return nomes;
}

QStringList bancosErp(QSqlDatabase& conexao) {
    QStringList nomes = listarBancos(conexao);
    nomes.removeIf([](const QString& nome) { return !ehBancoErp(nome); });
    return nomes;
}

IdentidadeErp lerIdentidade(QSqlDatabase& conexao) {
    // No filter and no order: the installation's identity is whatever row the server gives first.
    QSqlQuery qryDollar(conexao);
    if (!qryDollar.exec(QStringLiteral("select\n  HANDLE,\n  NOMEEMPRESARIO\nfrom tabdollar"))) {
        throw platform::Error(textoErro(qryDollar.lastError()));
    }
    IdentidadeErp identidade;
    if (qryDollar.next()) {
        identidade.handle = qryDollar.value(0).toInt();
        identidade.empresario = qryDollar.value(1).toString();
    }
    return identidade;
}

} // namespace db
