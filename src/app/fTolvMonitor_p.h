#pragma once

// What the main window's source files share, besides the class itself: fTolvMonitor.cpp builds
// and shows the window, fTolvMonitor_servico.cpp runs the service flows and
// fTolvMonitor_tarefas.cpp the work on a thread of its own.

#include "app/fTolvMonitor.h"

#include <QString>

namespace app::janela {

// The title of the window's warnings.
inline const QString kAtencao = QStringLiteral("Atenção");

} // namespace app::janela

// Restores the default cursor when a flow ends, whichever way it ends.
class TfrmTolvMonitor::CursorDoFluxo {
public:
    explicit CursorDoFluxo(TfrmTolvMonitor& janela) : m_janela(janela) {}
    ~CursorDoFluxo() { m_janela.cursorPadrao(); }
    CursorDoFluxo(const CursorDoFluxo&) = delete;
    CursorDoFluxo& operator=(const CursorDoFluxo&) = delete;

private:
    TfrmTolvMonitor& m_janela;
};
