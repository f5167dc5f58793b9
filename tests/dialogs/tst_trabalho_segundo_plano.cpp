/*
 * Checks that work handed to TrabalhoEmSegundoPlano runs on another thread while the window's
 * thread goes on serving events. executar returns after the work has ended, so the work can write
 * to the test's local variables by reference and the checks follow the call. What the work needs
 * from the window goes back through naJanela or through the presenter, and exceptions travel the
 * same way to the caller. While the work runs, its window refuses input and the given database
 * connections belong to the work's thread; both are restored at the end.
 */
#include "dialogs/TrabalhoEmSegundoPlano.h"
#include "platform/Error.h"
#include "util/uUtils.h"

#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <atomic>
#include <stdexcept>

namespace {

// Records each call and the thread that made it.
class PresenterDeThreads final : public ui::Presenter {
public:
    // The true that anotar returns serves as the answer, which the work must receive from across
    // the threads.
    bool exibeMsg(const QString&, const QString&, bool, bool) override {
        return anotar("exibeMsg");
    }
    void progressbar(TProgressBar, const QString&, const QString&, int, int, int, int) override {
        anotar("progressbar");
    }
    void setCursor(ui::Cursor) override { anotar("setCursor"); }
    void processarEventos() override { anotar("processarEventos"); }
    std::optional<QString> pedirSenhaDesenvolvedor(bool) override {
        anotar("pedirSenhaDesenvolvedor");
        // The fixed answers differ from one call to the next, so a reply that reached the wrong
        // caller would show.
        return QStringLiteral("senha");
    }
    QString inputPassword(const QString&, const QString&, bool, bool) override {
        anotar("inputPassword");
        return QStringLiteral("texto");
    }

    // Both lists grow together in anotar: entries at the same index belong to the same call. The
    // tests read them after executar has returned.
    QStringList chamadas;
    QList<QThread*> threads;

private:
    bool anotar(const char* chamada) {
        chamadas << QString::fromLatin1(chamada);
        threads << QThread::currentThread();
        return true;
    }
};

// A top-level window with one button, counting its clicks.
struct Janela {
    // Declared before botao, whose initializer takes its address as the parent. The parent owns
    // the button, so nothing here deletes it.
    QWidget janela;
    QPushButton* botao = new QPushButton(QStringLiteral("Botão"), &janela);
    int cliques = 0;
    Janela() {
        (new QVBoxLayout(&janela))->addWidget(botao);
        // The lambda holds this, so a Janela must stay where it was built; its QWidget member
        // already rules out copying.
        QObject::connect(botao, &QPushButton::clicked, [this] { ++cliques; });
        janela.show();
    }
};

} // namespace

// Each test makes its own window and its own work object, while the recording presenter is shared
// and emptied by init.
class TstTrabalhoSegundoPlano : public QObject {
    Q_OBJECT

    PresenterDeThreads m_presenter;
    TdmUtils m_utils;

private Q_SLOTS:
    void init() {
        // Empties the record of the previous test or row. The object keeps its address, so the
        // pointer held by m_utils stays good.
        m_presenter = {};
        m_utils.setPresenter(&m_presenter);
    }

    void rodaNoutraThreadComAJanelaAtendendo() {
        Janela j;
        ui::TrabalhoEmSegundoPlano trabalho(j.janela, m_utils);
        // Atomic because the window's thread sets it while the work's thread polls it.
        std::atomic<bool> timerDaJanela = false;
        // A zero timer fires once the event loop gets to run. Nothing here runs the loop before
        // executar does, so the flag shows that executar serves events while it waits.
        QTimer::singleShot(0, &j.janela, [&] { timerDaJanela = true; });
        QThread* daExecucao = nullptr;
        bool atendeu = false;
        bool terminou = false;
        trabalho.executar([&] {
            daExecucao = QThread::currentThread();
            // The window's thread keeps handling its events while the work runs.
            for (int i = 0; i < 500 && !timerDaJanela; ++i) {
                // Waits at most 500 times 10 ms, about five seconds, and then gives up, so a
                // window that is not served fails the test instead of hanging it.
                QThread::msleep(10);
            }
            atendeu = timerDaJanela;
            // Goes on working after the timer has fired: executar must wait for the end of the
            // work, not just for the first event handled.
            QThread::msleep(100);
            terminou = true;
        });
        QVERIFY(atendeu);
        QVERIFY(terminou);
        QVERIFY(daExecucao != nullptr);
        // The pointer is compared and not followed, since the work's thread may no longer exist.
        QVERIFY(daExecucao != QThread::currentThread());
    }

    void erroChegaAoChamador_data() {
        QTest::addColumn<bool>("naJanela");  // raised by what the work asked of the window's thread
        QTest::addColumn<bool>("doProjeto"); // platform::Error rather than another std::exception
        QTest::newRow("the work's platform::Error") << false << true;
        QTest::newRow("the work's std::runtime_error") << false << false;
        QTest::newRow("platform::Error on the window's thread") << true << true;
        QTest::newRow("std::runtime_error on the window's thread") << true << false;
    }
    void erroChegaAoChamador() {
        QFETCH(bool, naJanela);
        QFETCH(bool, doProjeto);
        Janela j;
        ui::TrabalhoEmSegundoPlano trabalho(j.janela, m_utils);
        // Throws one of two unrelated-looking failures with the same text, so the type is the only
        // thing that tells the rows apart.
        const auto falhar = [doProjeto] {
            if (doProjeto) {
                throw platform::Error(QStringLiteral("falhou"));
            }
            throw std::runtime_error("falhou");
        };
        QString mensagem;
        bool tipoCerto = false;
        try {
            trabalho.executar([&] {
                if (naJanela) {
                    // Here the exception crosses twice: from the window's thread to the work that
                    // asked, then from the work to the caller of executar.
                    trabalho.naJanela(falhar);
                } else {
                    falhar();
                }
            });
        } catch (const platform::Error& e) {
            // True only if the caught type is the one thrown. An exception reduced to a plain
            // std::exception would match neither handler.
            tipoCerto = doProjeto;
            mensagem = platform::mensagemDe(e);
        } catch (const std::runtime_error& e) {
            tipoCerto = !doProjeto;
            mensagem = QString::fromUtf8(e.what());
        }
        QVERIFY(tipoCerto);
        QCOMPARE(mensagem, QStringLiteral("falhou"));
        // Everything put in place for the work is gone.
        QCOMPARE(&m_utils.presenter(), &m_presenter);
        // The click must count again even though the work ended by an exception.
        QTest::mouseClick(j.botao, Qt::LeftButton);
        QCOMPARE(j.cliques, 1);
    }

    void entradaRecusadaEnquantoRoda_data() {
        QTest::addColumn<QString>("evento");
        QTest::addColumn<bool>("naPropria"); // the window the work runs for, or another one
        for (const char* evento : {"click", "key", "close"}) {
            QTest::addRow("%s, its window", evento) << QString::fromLatin1(evento) << true;
            QTest::addRow("%s, another window", evento) << QString::fromLatin1(evento) << false;
        }
    }
    void entradaRecusadaEnquantoRoda() {
        QFETCH(QString, evento);
        QFETCH(bool, naPropria);
        Janela propria, outra;
        Janela& alvo = naPropria ? propria : outra;
        // True when the window took the input: a click counted, or the window closed.
        const auto agir = [&] {
            // Compares with the count before the event, because this function runs twice on the
            // same window in the rows for the work's own window.
            const int antes = alvo.cliques;
            if (evento == QLatin1String("click")) {
                QTest::mouseClick(alvo.botao, Qt::LeftButton);
            } else if (evento == QLatin1String("key")) {
                QTest::keyClick(alvo.botao, Qt::Key_Space);
            } else {
                alvo.janela.close();
                // A refused close leaves the window visible, which also lets the second attempt
                // after the work start from an open window.
                return !alvo.janela.isVisible();
            }
            return alvo.cliques > antes;
        };
        ui::TrabalhoEmSegundoPlano trabalho(propria.janela, m_utils);
        bool aceitaDurante = false;
        // Widgets may be used only on their own thread, so the work has the input sent from there
        // while it is itself still running.
        trabalho.executar([&] { trabalho.naJanela([&] { aceitaDurante = agir(); }); });
        QCOMPARE(aceitaDurante, !naPropria);
        // The other window is not tried again: it has already accepted the input and, in the close
        // row, is no longer visible.
        if (naPropria) {
            QVERIFY2(agir(), "once the work has ended, the window takes its input again");
        }
    }

    void pedidosAoApresentadorNaThreadDaJanela_data() {
        QTest::addColumn<QString>("chamada");
        QTest::addColumn<bool>("chega"); // whether the installed presenter sees it at all
        QTest::newRow("exibeMsg") << "exibeMsg" << true;
        QTest::newRow("progressbar") << "progressbar" << true;
        QTest::newRow("setCursor") << "setCursor" << true;
        QTest::newRow("pedirSenhaDesenvolvedor") << "pedirSenhaDesenvolvedor" << true;
        QTest::newRow("inputPassword") << "inputPassword" << true;
        // The window's own loop runs meanwhile: nothing for the work's thread to let through.
        QTest::newRow("processarEventos") << "processarEventos" << false;
    }
    void pedidosAoApresentadorNaThreadDaJanela() {
        QFETCH(QString, chamada);
        QFETCH(bool, chega);
        Janela j;
        ui::TrabalhoEmSegundoPlano trabalho(j.janela, m_utils);
        QString resposta;
        trabalho.executar([&] {
            // Fetched inside the work, because the presenter in force there has to carry the calls
            // over to the window's thread. A reference to m_presenter itself would record the
            // work's thread.
            ui::Presenter& p = m_utils.presenter();
            if (chamada == QLatin1String("exibeMsg")) {
                resposta = p.exibeMsg({}, {}, true, false) ? QStringLiteral("sim") : QString();
            } else if (chamada == QLatin1String("progressbar")) {
                p.progressbar(pbInicia, {}, {}, 0, 0, 100, 0);
            } else if (chamada == QLatin1String("setCursor")) {
                p.setCursor(ui::Cursor::Ocupado);
            } else if (chamada == QLatin1String("pedirSenhaDesenvolvedor")) {
                resposta = p.pedirSenhaDesenvolvedor(false).value_or(QString());
            } else if (chamada == QLatin1String("inputPassword")) {
                resposta = p.inputPassword({}, {}, false, false);
            } else {
                p.processarEventos();
            }
        });
        // Compares the whole record, so a call that arrived twice or under another name would fail
        // as well.
        QCOMPARE(m_presenter.chamadas, chega ? QStringList{chamada} : QStringList{});
        // Compared, not printed: the work's thread is gone by now.
        for (QThread* thread : std::as_const(m_presenter.threads)) {
            QVERIFY2(thread == QThread::currentThread(), qPrintable(chamada));
        }
        const QHash<QString, QString> esperadas{
            {QStringLiteral("exibeMsg"), QStringLiteral("sim")},
            {QStringLiteral("pedirSenhaDesenvolvedor"), QStringLiteral("senha")},
            {QStringLiteral("inputPassword"), QStringLiteral("texto")}};
        // Calls without an answer are missing from the table. value() then gives an empty string,
        // which equals the untouched resposta.
        QCOMPARE(resposta, esperadas.value(chamada));
    }

    void conexoesPertencemAoTrabalho() {
        Janela j;
        const QString nome = QStringLiteral("tst_trabalho_segundo_plano");
        {
            // The connection is not opened: addDatabase already creates the driver object, and its
            // thread is what the test looks at. isValid() fails if the QMYSQL plugin cannot be
            // loaded.
            QSqlDatabase conexao = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), nome);
            QVERIFY(conexao.isValid());
            // An invalid connection has no driver to move and is left alone.
            ui::TrabalhoEmSegundoPlano trabalho(j.janela, m_utils, {conexao, QSqlDatabase()});
            bool doTrabalho = false;
            trabalho.executar(
                [&] { doTrabalho = conexao.driver()->thread() == QThread::currentThread(); });
            QVERIFY2(doTrabalho, "the driver belongs to the work's thread while it runs");
            // The driver must be back on this thread before the connection is used or removed
            // here.
            QVERIFY2(conexao.driver()->thread() == QThread::currentThread(),
                     "and comes back to the window's thread after");
        }
        // Stands outside the block so that the local connection and the copies given to the work
        // object are gone; Qt warns that a connection is still in use when copies remain.
        QSqlDatabase::removeDatabase(nome);
    }
};

QTEST_MAIN(TstTrabalhoSegundoPlano)
#include "tst_trabalho_segundo_plano.moc"
