/*
 * Compiles a locale with the external localedef and applies its number format to the whole
 * process. The constructor only builds it and keeps the outcome; nothing changes until ativar(),
 * and desativar() must follow so that later tests see C numbers again.
 */
#include "support/NumerosBrasileiros.h"

#include <QProcess>
#include <clocale>

namespace testsupport {

NumerosDoLocal::NumerosDoLocal(const QString& local) : m_local(local + QStringLiteral(".UTF-8")) {
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), local, QStringLiteral("-f"), QStringLiteral("UTF-8"),
                     m_pasta.filePath(m_local)});
    m_pronto = localedef.waitForFinished(60000) && localedef.exitStatus() == QProcess::NormalExit &&
               localedef.exitCode() == 0;
    if (!m_pronto) {
        m_erro = QStringLiteral("localedef failed: ") + localedef.errorString() + QLatin1Char(' ') +
                 QString::fromLocal8Bit(localedef.readAllStandardError());
    }
}

bool NumerosDoLocal::ativar() {
    // glibc searches LOCPATH for locales, so it must be set before setlocale().
    qputenv("LOCPATH", m_pasta.path().toLocal8Bit());
    return std::setlocale(LC_NUMERIC, m_local.toLocal8Bit().constData()) != nullptr;
}

void NumerosDoLocal::desativar() {
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace testsupport
