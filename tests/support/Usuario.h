#pragma once

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QTimer>
#include <functional>

// The person in front of the dialogs. A call under test runs its modal loop; the acts queued here
// run inside that loop as soon as a modal window of the expected kind is up. An act whose window
// never comes closes whatever modal window is there instead, so a test fails rather than hangs.
// Acts still queued when the Usuario goes are dropped. For GUI tests (they link the widgets).
class Usuario : public QObject {
public:
    template <typename Janela> void quando(std::function<void(Janela*)> acao, int voltas = 500) {
        QTimer::singleShot(0, this, [this, acao = std::move(acao), voltas]() {
            if (auto* janela = qobject_cast<Janela*>(QApplication::activeModalWidget())) {
                ++m_atos;
                acao(janela);
            } else if (voltas > 0) {
                quando<Janela>(acao, voltas - 1);
            } else if (auto* outra = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                outra->done(0);
            }
        });
    }

    // How many acts found their window.
    int atos() const { return m_atos; }

private:
    int m_atos = 0;
};
