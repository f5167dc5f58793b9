#pragma once

#include <QList>
#include <QSqlDatabase>
#include <functional>

class QWidget;
class TdmUtils;

namespace ui {

// Runs one piece of work on a thread of its own while a window keeps painting, and returns when
// the work has ended. What it guarantees:
// - what the work raised is raised again by executar, on the caller's thread;
// - meanwhile the window takes no input: clicks and keys are dropped rather than queued (they
//   would act once the work has ended) and it cannot be closed, since the work uses what goes
//   with it. Dialogs the work opens are other windows and take their input as usual;
// - what the work asks of the presenter installed in TdmUtils (messages, questions, the
//   progress window, the cursor) is done by the window's thread, the work waiting for it;
// - the drivers of the connections given belong to the work's thread while it runs (a
//   connection may only be used from the thread its driver lives in) and come back after.
// For anything else that belongs to the window's thread, the work calls naJanela.
class TrabalhoEmSegundoPlano {
public:
    // Create it on the window's thread; invalid connections are skipped.
    TrabalhoEmSegundoPlano(QWidget& janela, TdmUtils& utils, QList<QSqlDatabase> conexoes = {});

    void executar(const std::function<void()>& trabalho);
    // Runs `acao` on the window's thread and waits for it; what it raises is raised here.
    void naJanela(const std::function<void()>& acao) const;

private:
    QWidget& m_janela;
    TdmUtils& m_utils;
    QList<QSqlDatabase> m_conexoes;
};

} // namespace ui
