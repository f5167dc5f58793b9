/*
 * Every query here goes through db::executar, so a closed connection or a failed statement raises
 * platform::Error before a row is read; ERP names are picked out on this side, after the full
 * listing.
 */
#include "db/BancosErp.h"

#include "db/Consulta.h"

namespace db {

bool ehBancoErp(const QString& nome) {
    // left(9) returns a shorter name whole: "TOLVARENA_02" is cut to "tolvarena" and accepted,
    // "tolv" stays "tolv" and is refused.
    return nome.left(9).toLower() == QLatin1String("tolvarena");
}

QStringList listarBancos(QSqlDatabase& conexao) {
    QSqlQuery qryAux = executar(conexao, QStringLiteral("SHOW DATABASES"));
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
    QSqlQuery qryDollar =
        executar(conexao, QStringLiteral("select\n  HANDLE,\n  NOMEEMPRESARIO\nfrom tabdollar"));
    IdentidadeErp identidade;
    if (qryDollar.next()) {
        identidade.handle = qryDollar.value(0).toInt();
        identidade.empresario = qryDollar.value(1).toString();
    }
    return identidade;
}

} // namespace db
