#include "db/BancosErp.h"
#include "db/Conexao.h"
#include "platform/Error.h"
#include "settings/uMonitor.h"

#include <QDebug>

TDM& TdmMonitor::dm() const {
    if (m_dm == nullptr) {
        throw platform::Error(
            QStringLiteral("O modulo de banco de dados do ERP nao foi ligado ao monitor"));
    }
    return *m_dm;
}

bool TdmMonitor::conectarBancoDados(const QString& ABanco) {
    const auto registrar = [this, &ABanco](const QString& resultado, const QString& excecao) {
        logSistemaMonitor(gHandle, QStringLiteral("Conexao"),
                          QStringLiteral("Conexao com o Banco de Dados ") + ABanco +
                              QLatin1Char('(') + QString::number(gHandle) + QLatin1Char(')'),
                          resultado, excecao);
    };
    bool lida = false;
    try {
        db::abrirConexao(conBackup, db::servidorErp(m_utils), ABanco, instalacao);
        const db::IdentidadeErp identidade = db::lerIdentidade(conBackup);
        gHandle = identidade.handle;
        gEmpresario = identidade.empresario;
        lida = true;
        registrar(QStringLiteral("Realizado"), {});
    } catch (const std::exception& e) {
        try {
            registrar(QStringLiteral("Erro"), platform::mensagemDe(e));
        } catch (const std::exception& falhaDoLog) {
            // Nothing leaves this operation; without a log the warning is all that is left.
            qWarning().noquote() << "Conexao com o Banco de Dados" << ABanco
                                 << platform::mensagemDe(e) << platform::mensagemDe(falhaDoLog);
        }
    }
    return lida;
}
