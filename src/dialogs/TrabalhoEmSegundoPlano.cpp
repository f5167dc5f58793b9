/*
 * Moves a job to a worker thread while the calling thread spins a local event loop, so the window
 * goes on painting. executar lends the database drivers to the worker, swaps the presenter in
 * TdmUtils for a bridge and filters the window's input, then undoes all of it before returning or
 * raising. The bridge's dialog and cursor calls go through naJanela, which blocks the worker until
 * the window's thread has served them. That depends on the window's thread running an event loop,
 * which the wait in executar provides.
 */
#include "dialogs/TrabalhoEmSegundoPlano.h"

#include "util/uUtils.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QThread>
#include <QWidget>
#include <exception>
#include <memory>

namespace ui {

namespace {

// The presenter while the work runs: dialogs and the cursor belong to the window's thread, so
// every call is carried there and waited for.
class ApresentadorNaJanela final : public Presenter {
public:
    ApresentadorNaJanela(const TrabalhoEmSegundoPlano& trabalho, const QWidget& janela,
                         Presenter& real)
        : m_trabalho(trabalho), m_janela(janela), m_real(real) {}
    bool exibeMsg(const QString& msg, const QString& titulo, bool pergunta, bool touch) override {
        bool resposta = false;
        // Capturing locals and arguments by reference works because naJanela returns only after
        // the lambda has run; the answer is then already in `resposta`.
        m_trabalho.naJanela([&] { resposta = m_real.exibeMsg(msg, titulo, pergunta, touch); });
        return resposta;
    }
    void progressbar(TProgressBar acao, const QString& titulo, const QString& anima, int posicao,
                     int minimo, int maximo, int formato) override {
        m_trabalho.naJanela(
            [&] { m_real.progressbar(acao, titulo, anima, posicao, minimo, maximo, formato); });
    }
    void setCursor(Cursor cursor) override {
        m_trabalho.naJanela([&] { m_real.setCursor(cursor); });
    }
    // The window's own loop runs meanwhile; the work's thread has no events to let through.
    void processarEventos() override {
        if (QThread::currentThread() == m_janela.thread()) {
            m_real.processarEventos();
        }
    }
    std::optional<QString> pedirSenhaDesenvolvedor(bool touch) override {
        std::optional<QString> senha;
        m_trabalho.naJanela([&] { senha = m_real.pedirSenhaDesenvolvedor(touch); });
        return senha;
    }
    QString inputPassword(const QString& titulo, const QString& mensagem, bool ocultar,
                          bool touch) override {
        QString texto;
        m_trabalho.naJanela(
            [&] { texto = m_real.inputPassword(titulo, mensagem, ocultar, touch); });
        return texto;
    }

private:
    const TrabalhoEmSegundoPlano& m_trabalho;
    const QWidget& m_janela;
    Presenter& m_real;
};

// Drops the input meant for the window, and keeps it open, while it is installed.
class EntradaRecusada final : public QObject {
public:
    explicit EntradaRecusada(const QWidget& janela) : m_janela(janela) {
        // Installed on the application object, the filter sees events before their target does,
        // including those for the window's child widgets.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EntradaRecusada() override { QCoreApplication::instance()->removeEventFilter(this); }
    EntradaRecusada(const EntradaRecusada&) = delete;
    EntradaRecusada& operator=(const EntradaRecusada&) = delete;

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        const auto* widget = qobject_cast<QWidget*>(alvo);
        // window() gives the top-level widget, so a button inside the window matches, while a
        // dialog has itself as its window and keeps its input even when the window is its parent.
        if (widget == nullptr || widget->window() != &m_janela) {
            return false;
        }
        switch (evento->type()) {
        case QEvent::Close:
            // A close event starts out accepted, and swallowing it alone would still let the
            // window close; it has to be marked ignored as well.
            evento->ignore();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }

private:
    const QWidget& m_janela;
};

} // namespace

TrabalhoEmSegundoPlano::TrabalhoEmSegundoPlano(QWidget& janela, TdmUtils& utils,
                                               QList<QSqlDatabase> conexoes)
    : m_janela(janela), m_utils(utils), m_conexoes(std::move(conexoes)) {}

void TrabalhoEmSegundoPlano::executar(const std::function<void()>& trabalho) {
    QList<QSqlDriver*> drivers;
    for (const QSqlDatabase& conexao : std::as_const(m_conexoes)) {
        if (conexao.isValid() && conexao.driver() != nullptr) {
            drivers << conexao.driver();
        }
    }

    QThread* const daJanela = m_janela.thread();
    std::exception_ptr erro;
    const std::unique_ptr<QThread> execucao(QThread::create([&] {
        // An exception leaving the thread's function would end the program. Catching it here also
        // means the drivers are handed back below whether the work succeeded or not.
        try {
            trabalho();
        } catch (...) {
            erro = std::current_exception();
        }
        // Only the thread an object lives in may give it away.
        for (QSqlDriver* driver : drivers) {
            driver->moveToThread(daJanela);
        }
    }));
    // Must come before the start and on the thread the drivers live in, since an object can only
    // be pushed away from its own thread, not pulled from another.
    for (QSqlDriver* driver : drivers) {
        driver->moveToThread(execucao.get());
    }

    Presenter& real = m_utils.presenter();
    ApresentadorNaJanela ponte(*this, m_janela, real);
    m_utils.setPresenter(&ponte);
    // Locals are destroyed in reverse order: input is accepted again first, then the real
    // presenter is put back, and only then does `ponte` die. TdmUtils thus never keeps a pointer
    // to a dead bridge, also when the work's error is rethrown.
    const auto restaurar = qScopeGuard([this, &real] { m_utils.setPresenter(&real); });
    const EntradaRecusada semEntrada(m_janela);
    QEventLoop espera;
    // Connected before the start so the signal cannot be missed. It is emitted on the worker and
    // queued to this thread, so work that ends before exec is reached still stops the loop.
    QObject::connect(execucao.get(), &QThread::finished, &espera, &QEventLoop::quit);
    execucao->start();
    espera.exec();
    // finished is emitted shortly before the thread has really ended; destroying a running QThread
    // would abort the program. After the wait `erro` can also be read without a race.
    execucao->wait();
    if (erro) {
        std::rethrow_exception(erro);
    }
}

void TrabalhoEmSegundoPlano::naJanela(const std::function<void()>& acao) const {
    // A blocking queued call to the current thread would wait for itself forever, so on the
    // window's thread the action runs directly.
    if (QThread::currentThread() == m_janela.thread()) {
        acao();
        return;
    }
    std::exception_ptr erro;
    QMetaObject::invokeMethod(
        &m_janela,
        [&] {
            // The action runs inside Qt's event loop, which exceptions must not cross; the error
            // is carried back and raised on the waiting thread.
            try {
                acao();
            } catch (...) {
                erro = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (erro) {
        std::rethrow_exception(erro);
    }
}

} // namespace ui
