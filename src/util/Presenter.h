#pragma once

#include <QString>
#include <optional>

// The seam between the core and whatever shows things to the user. The core never touches
// widgets: messages, questions, the progress window and the mouse cursor go through the
// presenter installed in TdmUtils. The GUI installs the Qt one at start-up; tests install a
// recording one.
enum TProgressBar { pbInicia = 0, pbFim = 1, pbPos = 2, pbProgrs = 3 };

namespace ui {

enum class Cursor { Padrao, Ocupado, NaoSoltar };

class Presenter {
public:
    virtual ~Presenter() = default;

    // A plain message (pergunta false, result always true) or a yes/no question (true for yes).
    // `touch` selects the large touch layout.
    virtual bool exibeMsg(const QString& msg, const QString& titulo, bool pergunta, bool touch) = 0;

    // Drives the one progress window through its life (open, step, set, close).
    virtual void progressbar(TProgressBar acao, const QString& titulo, const QString& anima,
                             int posicao, int minimo, int maximo, int formato) = 0;

    virtual void setCursor(Cursor cursor) = 0;

    // Lets the window repaint and react while a long job runs on its thread.
    virtual void processarEventos() = 0;

    // Lets the window repaint, and show the status it was given, while a long step of a task
    // runs; the user's clicks and keys wait, as a task run takes no input.
    virtual void repintar() {}

    // Asks for the developers' password: the text as typed, or nothing when the user cancels.
    // A presenter that cannot ask refuses, so nothing restricted opens without a person.
    virtual std::optional<QString> pedirSenhaDesenvolvedor(bool /*touch*/) { return std::nullopt; }

    // Asks for one line of text: the text when the user confirms, the empty string otherwise.
    // `ocultar` masks the typed characters.
    virtual QString inputPassword(const QString& /*titulo*/, const QString& /*mensagem*/,
                                  bool /*ocultar*/, bool /*touch*/) {
        return {};
    }
};

// Used when no user interface is present (the companion program, tools): messages go to the
// standard error stream and questions are answered "no", so nothing is done without consent.
class ConsolePresenter final : public Presenter {
public:
    bool exibeMsg(const QString& msg, const QString& titulo, bool pergunta, bool touch) override;
    void progressbar(TProgressBar, const QString&, const QString&, int, int, int, int) override {}
    void setCursor(Cursor) override {}
    void processarEventos() override {}
};

} // namespace ui
