/*
 * Sizes and centres windows by their outer frame, creates form buttons and handles Enter in modal
 * forms. Qt's size calls set the client area, so the sizing helpers subtract the frame, while the
 * centring adds it back.
 */
#include "dialogs/Janelas.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace ui {

namespace {

// For example, a 366 x 338 frame around a 358 x 307 client area gives 8 x 31.
QSize moldura(const QWidget* janela) {
    return janela->frameGeometry().size() - janela->geometry().size();
}

} // namespace

void definirTamanhoExterno(QWidget* janela, int largura, int altura) {
    const QSize m = moldura(janela);
    janela->setFixedSize(largura - m.width(), altura - m.height());
}

void definirAlturaExterna(QWidget* janela, int altura) {
    janela->setFixedHeight(altura - moldura(janela).height());
}

void centralizarNaTela(QWidget* janela) {
    const QScreen* tela =
        janela->screen() != nullptr ? janela->screen() : QGuiApplication::primaryScreen();
    if (tela == nullptr) {
        return;
    }
    const QSize externo = janela->size() + moldura(janela);
    const QRect area = tela->availableGeometry();
    // The area's own origin counts, because it is not 0, 0 on a second screen or beside a panel.
    janela->move(area.x() + (area.width() - externo.width()) / 2,
                 area.y() + (area.height() - externo.height()) / 2);
}

QPushButton* criarBotao(QWidget* pai, const char* nome, const QString& texto,
                        const QRect& geometria) {
    auto* botao = new QPushButton(texto, pai);
    botao->setObjectName(QString::fromLatin1(nome));
    botao->setGeometry(geometria);
    botao->setAutoDefault(false);
    return botao;
}

FormularioModal::FormularioModal(QWidget* parent) : QDialog(parent) {}

void FormularioModal::keyPressEvent(QKeyEvent* evento) {
    const bool enter = evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter;
    if (enter && evento->modifiers() == Qt::NoModifier) {
        if (auto* botao = qobject_cast<QAbstractButton*>(focusWidget()); botao != nullptr) {
            botao->click();
            return;
        }
    }
    // QDialog's own handler is deliberately not called, because it would reject the form on Esc.
    evento->ignore();
}

} // namespace ui
