#pragma once

#include "app/fTolvMonitor.h"
#include "db/uDM.h"
#include "dialogs/QtPresenter.h"
#include "mail/uEmail.h"
#include "mail/uForms.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

namespace app {

// The program's start-up, callable by a test: every module in its global reference, wired to the
// modules it uses, the main window, and the Qt presenter that every module's messages, questions
// and progress window go through. A module is built before whoever holds it: dmUtils first
// (every other module is built on it), then dmMonitor, DM, dmEmail and dmForms in that order,
// and the window last. The window is not shown yet: its first show loads the monitor state
// through the modules, so it must come after all of them exist. Needs the QApplication; the
// global references are cleared again when the Programa ends.
class Programa {
public:
    Programa();
    ~Programa();
    Programa(const Programa&) = delete;
    Programa& operator=(const Programa&) = delete;

    TfrmTolvMonitor& janela() { return m_janela; }

private:
    TdmUtils m_utils;
    TdmMonitor m_monitor{m_utils};
    TDM m_dm{m_utils};
    TdmEmail m_email{m_utils, &m_dm};
    TdmForms m_forms{m_utils};
    TfrmTolvMonitor m_janela{m_monitor, m_utils};
    // Owns the system message boxes through the main window.
    ui::QtPresenter m_apresentador{&m_janela};
};

} // namespace app
