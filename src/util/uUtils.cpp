/*
 * Passes messages and progress steps to the current presenter and INI access to the platform
 * layer, beside a few stateless text helpers. A new object starts on the console presenter, so
 * messages work before any interface is installed. The installed presenter is borrowed, never
 * deleted here, so it must outlive its use.
 */
#include "util/uUtils.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

TdmUtils* dmUtils = nullptr;

namespace {
ui::ConsolePresenter g_console;
}

TdmUtils::TdmUtils() : m_presenter(&g_console) {}

void TdmUtils::setPresenter(ui::Presenter* presenter) {
    m_presenter = presenter != nullptr ? presenter : &g_console;
}

QString TdmUtils::getFromConfig(const QString& ASessao, const QString& AIdent,
                                const QString& AConfigPath) const {
    return platform::ini::readValue(AConfigPath, ASessao, AIdent);
}

QString TdmUtils::setToConfig(const QString& ASessao, const QString& AIdent,
                              const QString& AInformacao, const QString& AConfigPath) const {
    platform::ini::writeValue(AConfigPath, ASessao, AIdent, AInformacao);
    // The result is empty on every return, so it tells the caller nothing about the write.
    return {};
}

QString TdmUtils::dateToString(const QDate& ADate) {
    const auto doisDigitos = [](int n) {
        return n < 10 ? QLatin1Char('0') + QString::number(n) : QString::number(n);
    };
    QString ano = QString::number(ADate.year());
    // Years 10 to 99 gain the century: 18 becomes 2018. An invalid date has zero parts and gives
    // "00/00/0".
    if (ano.size() == 2) {
        ano.prepend(QStringLiteral("20"));
    }
    return doisDigitos(ADate.day()) + QLatin1Char('/') + doisDigitos(ADate.month()) +
           QLatin1Char('/') + ano;
}

QString TdmUtils::soNumericos(const QString& ADescricao) {
    QString digitos;
    for (const QChar c : ADescricao) {
        // The explicit range keeps ASCII digits only; QChar::isDigit would also accept digits of
        // other scripts.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digitos.append(c);
        }
    }
    return digitos;
}

QString TdmUtils::getAppVersionStr() {
    return QStringLiteral(TOLV_VERSAO);
}

QString TdmUtils::pubNomeComputador() {
    return platform::hostName();
}

bool TdmUtils::exibeMsg(const QString& AMsgm, const QString& ATitulo, bool AMsgDlg) const {
    const bool resposta = m_presenter->exibeMsg(AMsgm, ATitulo, AMsgDlg, gTouch);
    // For a plain message the presenter's answer is ignored.
    return AMsgDlg ? resposta : true;
}

void TdmUtils::progressbar(TProgressBar AIniEnd, const QString& ATitle, const QString& AAnima,
                           int APosicao, int AMinimo, int AMaximo, int AFormato) const {
    m_presenter->progressbar(AIniEnd, ATitle, AAnima, APosicao, AMinimo, AMaximo, AFormato);
}
