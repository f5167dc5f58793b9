#pragma once

#include "util/Presenter.h"

#include <QPointer>
#include <QWidget>

namespace ui {

// The presenter of the desktop program: the system message box or the touch message form, the
// password and input forms, the one progress window, and the application's mouse cursor.
// Create it on the user-interface thread after the QApplication and install it with
// TdmUtils::setPresenter.
class QtPresenter final : public Presenter {
public:
    // `janelaPrincipal` owns the system message boxes; without it, the active window does.
    explicit QtPresenter(QWidget* janelaPrincipal = nullptr);
    ~QtPresenter() override;
    QtPresenter(const QtPresenter&) = delete;
    QtPresenter& operator=(const QtPresenter&) = delete;

    bool exibeMsg(const QString& msg, const QString& titulo, bool pergunta, bool touch) override;
    void progressbar(TProgressBar acao, const QString& titulo, const QString& anima, int posicao,
                     int minimo, int maximo, int formato) override;
    // One cursor for the whole application, as the screen cursor of the system: setting one
    // replaces the last, and Padrao gives the widgets back their own.
    void setCursor(Cursor cursor) override;
    void processarEventos() override;
    void repintar() override;
    std::optional<QString> pedirSenhaDesenvolvedor(bool touch) override;
    QString inputPassword(const QString& titulo, const QString& mensagem, bool ocultar,
                          bool touch) override;

private:
    bool caixaDoSistema(const QString& msg, const QString& titulo, bool pergunta);
    bool formularioDeToque(const QString& msg, const QString& titulo, bool pergunta);
    void fecharProgresso();

    QPointer<QWidget> m_janelaPrincipal;
};

} // namespace ui
