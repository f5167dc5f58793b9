#include "support/NumerosBrasileiros.h"

#include <QProcess>
#include <clocale>

namespace testsupport {

NumerosBrasileiros::NumerosBrasileiros() {
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), QStringLiteral("pt_BR"), QStringLiteral("-f"),
                     QStringLiteral("UTF-8"), m_pasta.filePath(QStringLiteral("pt_BR.UTF-8"))});
    m_pronto = localedef.waitForFinished(60000) && localedef.exitStatus() == QProcess::NormalExit &&
               localedef.exitCode() == 0;
    if (!m_pronto) {
        m_erro = QStringLiteral("localedef failed: ") + localedef.errorString() + QLatin1Char(' ') +
                 QString::fromLocal8Bit(localedef.readAllStandardError());
    }
}

bool NumerosBrasileiros::ativar() {
    qputenv("LOCPATH", m_pasta.path().toLocal8Bit());
    return std::setlocale(LC_NUMERIC, "pt_BR.UTF-8") != nullptr;
}

void NumerosBrasileiros::desativar() {
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace testsupport
