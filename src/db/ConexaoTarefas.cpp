#include "db/BancosErp.h"
#include "db/Conexao.h"
#include "log/LogSistema.h"
#include "platform/Error.h"

namespace db {

bool conectarBancoDados(QSqlDatabase& conexao, const QString& servidor, const QString& banco,
                        const ConfigInstalacao& instalacao, qint32& handle, QString& empresario) {
    platform::DeferredErrors falhaDoLog;
    const auto registrar = [&handle, &banco, &falhaDoLog](const QString& resultado,
                                                          const QString& excecao) {
        logsistema::registrarPasso(falhaDoLog, handle, QStringLiteral("Conexao"),
                                   QStringLiteral("Conexao com o Banco de Dados ") + banco +
                                       QLatin1Char('(') + QString::number(handle) +
                                       QLatin1Char(')'),
                                   resultado, excecao);
    };
    bool lida = false;
    try {
        abrirConexao(conexao, servidor, banco, instalacao);
        const db::IdentidadeErp identidade = lerIdentidade(conexao);
        handle = identidade.handle;
        empresario = identidade.empresario;
        lida = true;
    } catch (const std::exception& e) {
        registrar(QStringLiteral("Erro"), platform::mensagemDe(e));
    }
    if (lida) {
        registrar(QStringLiteral("Realizado"), {});
    }
    falhaDoLog.rethrow();
    return lida;
}

} // namespace db
