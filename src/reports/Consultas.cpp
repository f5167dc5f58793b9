#include "reports/Consultas.h"

#include <QFile>
#include <mutex>

// Outside any namespace, as Q_INIT_RESOURCE requires: the queries live in a static library,
// whose resources are registered only when asked for.
static void registrarConsultas() {
    Q_INIT_RESOURCE(consultas);
}

namespace relatorios {

platform::Result<QString> textoDaConsulta(const QString& nome) {
    static std::once_flag registradas;
    std::call_once(registradas, registrarConsultas);
    QFile arquivo(QStringLiteral(":/consultas/%1.sql").arg(nome));
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return platform::failure(arquivo.errorString());
    }
    return QString::fromUtf8(arquivo.readAll());
}

} // namespace relatorios
