#pragma once

#include <QDialog>

class QPushButton;
class QRect;
class QWidget;

// What the shared dialogs have in common.
namespace ui {

// The modal results the dialogs end with.
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// Fixes the window's outer size (frame included, as the forms' size rules speak of it). Until
// the window system has framed the window its frame is unknown and the whole size is client area.
void definirTamanhoExterno(QWidget* janela, int largura, int altura);
void definirAlturaExterna(QWidget* janela, int altura);

// Centres the window on its screen.
void centralizarNaTela(QWidget* janela);

// A push button of a form: named, placed, and never a default button of its own.
QPushButton* criarBotao(QWidget* pai, const char* nome, const QString& texto,
                        const QRect& geometria);

// A modal form with the key rules of the system's own forms: Enter clicks the focused button and
// Esc means nothing unless the form itself says otherwise. No button is a default or cancel
// button, so Enter and Esc never close the form behind its handlers' back.
class FormularioModal : public QDialog {
    Q_OBJECT
public:
    explicit FormularioModal(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
};

} // namespace ui
