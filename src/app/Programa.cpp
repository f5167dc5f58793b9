/*
 * Publishes the modules the class owns through the global pointers and hands over the links their
 * constructors could not take, such as the database module, which is built after the monitor that
 * uses it.
 */
#include "app/Programa.h"

#include "app/Fonte.h"
#include "mail/fOpcEmail.h"

#include <QApplication>

namespace app {

Programa::Programa() {
    QApplication::setApplicationName(QStringLiteral("TolvMonitor"));
    QApplication::setApplicationVersion(TdmUtils::getAppVersionStr());
    app::familiaDaFonte();

    dmUtils = &m_utils;
    dmMonitor = &m_monitor;
    DM = &m_dm;
    m_monitor.setDM(&m_dm);
    dmEmail = &m_email;
    m_monitor.emailAlertas = &m_email;
    dmForms = &m_forms;
    m_email.setForms(&m_forms);
    // The core reaches the recipient dialog only through this hook.
    m_email.setPerguntaEmail([this](int modo, qint32 codigo) {
        return TfrmOpcEmail::perguntar(m_dm, m_utils, modo, codigo);
    });
    frmTolvMonitor = &m_janela;
    m_utils.setPresenter(&m_apresentador);
}

Programa::~Programa() {
    // Members are destroyed in reverse order, the presenter first, so m_utils drops its pointer
    // before that.
    m_utils.setPresenter(nullptr);
    frmTolvMonitor = nullptr;
    dmForms = nullptr;
    dmEmail = nullptr;
    DM = nullptr;
    dmMonitor = nullptr;
    dmUtils = nullptr;
}

} // namespace app
