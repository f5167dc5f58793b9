/*
 * Checks the progress window that TdmUtils::progressbar opens, updates and closes through
 * QtPresenter. One function serves the whole life cycle: pbInicia opens the window, pbProgrs sets
 * values, pbPos moves by a step and pbFim closes it. The tests follow two pieces of global state
 * along the way, the frmProgress pointer and the application's override cursor. Both have to be
 * back to nothing after a window is closed.
 */
#include "dialogs/Animacao.h"
#include "dialogs/QtPresenter.h"
#include "dialogs/fProgress.h"
#include "util/uUtils.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QtTest>
#include <optional>

namespace {

// The override cursor's shape, nothing when the widgets show their own.
std::optional<Qt::CursorShape> cursor() {
    // Qt returns a null pointer when no override is set; the optional keeps that case apart from
    // an override with the normal arrow shape.
    const QCursor* c = QGuiApplication::overrideCursor();
    return c != nullptr ? std::optional(c->shape()) : std::nullopt;
}

// Searches the application's top-level widgets and not frmProgress, so a window left behind by a
// second opening would still be found.
QList<TfrmProgress*> janelasDeProgresso() {
    QList<TfrmProgress*> janelas;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = qobject_cast<TfrmProgress*>(w)) {
            janelas << p;
        }
    }
    return janelas;
}

} // namespace

// Registers the enums with Qt's type system so that they can be used as data columns and read by
// QFETCH.
Q_DECLARE_METATYPE(TProgressBar)
Q_DECLARE_METATYPE(TCommonAVI)

class TstProgresso : public QObject {
    Q_OBJECT

    ui::QtPresenter m_presenter;
    TdmUtils m_utils;

    void abrir(int posicao = 0, int maximo = 100, int formato = 0) {
        m_utils.progressbar(pbInicia, QStringLiteral("Enviando Email..."), QStringLiteral("Copy"),
                            posicao, 0, maximo, formato);
    }

private Q_SLOTS:
    void initTestCase() { m_utils.setPresenter(&m_presenter); }
    // Runs after each data row and closes a window left open by the test. The cursor needs its own
    // reset, since pbFim without a window leaves the cursor as it was.
    void cleanup() {
        m_utils.progressbar(pbFim);
        m_presenter.setCursor(ui::Cursor::Padrao);
    }

    // Updating or closing with no window open must not create one. It must also leave alone a busy
    // cursor set by whoever is calling.
    void semJanelaNadaMuda_data() {
        QTest::addColumn<TProgressBar>("acao");
        QTest::addColumn<bool>("ocupado"); // a flow had set the busy cursor before
        QTest::newRow("pbPos") << pbPos << false;
        QTest::newRow("pbProgrs") << pbProgrs << false;
        QTest::newRow("pbFim") << pbFim << false;
        QTest::newRow("pbPos, busy cursor") << pbPos << true;
        QTest::newRow("pbProgrs, busy cursor") << pbProgrs << true;
        QTest::newRow("pbFim, busy cursor") << pbFim << true;
    }
    void semJanelaNadaMuda() {
        QFETCH(TProgressBar, acao);
        QFETCH(bool, ocupado);
        if (ocupado) {
            m_presenter.setCursor(ui::Cursor::Ocupado);
        }
        const auto antes = cursor();
        m_utils.progressbar(acao, QStringLiteral("Passo"), QString(), 10, 0, 50, 0);
        QVERIFY(frmProgress == nullptr);
        QVERIFY(janelasDeProgresso().isEmpty());
        QCOMPARE(cursor(), antes);
        // Confirms that the setup took effect: an override is present exactly in the rows that
        // asked for one.
        QCOMPARE(cursor().has_value(), ocupado);
    }

    void aberturaPeloFormato_data() {
        QTest::addColumn<int>("formato");
        QTest::addColumn<bool>("animacaoVisivel");
        QTest::addColumn<bool>("tocando");
        QTest::addColumn<int>("topoDaBarra");
        QTest::addColumn<int>("altura");
        // In each row the window's height is the top of the bar plus 25: 90 gives 115, 26 gives 51
        // and 123 gives 148.
        QTest::newRow("0: with animation") << 0 << true << true << 90 << 115;
        QTest::newRow("1: without animation") << 1 << false << false << 26 << 51;
        // A format other than 0 or 1 leaves the animation visible but not playing.
        QTest::newRow("other: design layout") << 7 << true << false << 123 << 148;
    }
    void aberturaPeloFormato() {
        QFETCH(int, formato);
        QFETCH(bool, animacaoVisivel);
        QFETCH(bool, tocando);
        QFETCH(int, topoDaBarra);
        QFETCH(int, altura);
        // A busy cursor is set first, so the opening has to replace it with the forbidden one.
        m_presenter.setCursor(ui::Cursor::Ocupado);
        m_utils.progressbar(pbInicia, QStringLiteral("Definindo Impressora Padrão..."),
                            QStringLiteral("Copy"), 2, 0, 5, formato);
        TfrmProgress* janela = frmProgress;
        QVERIFY(janela != nullptr);
        QCOMPARE(janelasDeProgresso(), QList<TfrmProgress*>{janela});
        QVERIFY(janela->isVisible());
        // The window must not be modal: progressbar returns at once and the caller goes on working
        // while it is shown.
        QVERIFY(!janela->isModal());
        QCOMPARE(cursor(), std::optional(Qt::ForbiddenCursor));
        QCOMPARE(janela->lblStatus->text(), QStringLiteral("Definindo Impressora Padrão..."));
        QCOMPARE(janela->Animate->isVisible(), animacaoVisivel);
        QCOMPARE(janela->Animate->active(), tocando);
        QCOMPARE(janela->pgbProgress->y(), topoDaBarra);
        QCOMPARE(janela->frameGeometry().size(), QSize(323, altura));
        QCOMPARE(janela->pgbProgress->value(), 2);
        QCOMPARE(janela->pgbProgress->minimum(), 0);
        QCOMPARE(janela->pgbProgress->maximum(), 5);

        // QPointer turns null when the object is destroyed, which tells a deleted window from one
        // that is merely hidden. It is checked straight after pbFim, so the deletion cannot be
        // left to a later event loop.
        QPointer<TfrmProgress> guarda(janela);
        m_utils.progressbar(pbFim);
        QVERIFY(frmProgress == nullptr);
        QVERIFY(guarda.isNull());
        // Closing clears the override altogether; the busy cursor from before the opening does not
        // come back.
        QCOMPARE(cursor(), std::nullopt);
    }

    void aberturaSemTitulo() {
        m_utils.progressbar(pbInicia, QString(), QStringLiteral("Del"), 0, 0, 100, 0);
        QVERIFY(frmProgress != nullptr);
        // On opening, an empty title gives an empty label. In an update it means keeping the
        // current text.
        QCOMPARE(frmProgress->lblStatus->text(), QString());
    }

    void clipPeloNome_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<TCommonAVI>("clip");
        QTest::newRow("Copy") << "Copy" << aviCopyFiles;
        QTest::newRow("Del") << "Del" << aviDeleteFile;
        QTest::newRow("Find") << "Find" << aviFindFolder;
        // The names are matched with their exact letter case, and any other name opens the window
        // without a clip and without playing.
        QTest::newRow("lower case") << "copy" << aviNone;
        QTest::newRow("upper case") << "FIND" << aviNone;
        QTest::newRow("other name") << "Move" << aviNone;
        QTest::newRow("empty") << "" << aviNone;
    }
    void clipPeloNome() {
        QFETCH(QString, nome);
        QFETCH(TCommonAVI, clip);
        m_utils.progressbar(pbInicia, QStringLiteral("Trabalhando"), nome, 0, 0, 100, 0);
        TAnimate* animacao = frmProgress->Animate;
        QCOMPARE(animacao->commonAVI(), clip);
        QCOMPARE(animacao->active(), clip != aviNone);
        // A clip draws something on the control's background; no clip leaves it blank.
        const QImage imagem = animacao->grab().toImage();
        // The grabbed image is compared with its top-left pixel: one pixel of another colour means
        // that something was drawn, and both loops stop there. It assumes that a blank control has
        // a single colour.
        bool desenhado = false;
        for (int y = 0; y < imagem.height() && !desenhado; ++y) {
            for (int x = 0; x < imagem.width() && !desenhado; ++x) {
                desenhado = imagem.pixel(x, y) != imagem.pixel(0, 0);
            }
        }
        QCOMPARE(desenhado, clip != aviNone);
    }

    void segundaAberturaSubstituiAPrimeira() {
        abrir();
        // Watches the first window so that its destruction can be seen after frmProgress has moved
        // on to the second.
        QPointer<TfrmProgress> primeira(frmProgress);
        m_utils.progressbar(pbInicia, QStringLiteral("Iniciando Análise do Arquivo XML..."),
                            QStringLiteral("Find"), 0, 0, 100, 1);
        QVERIFY(primeira.isNull());
        QVERIFY(frmProgress != nullptr);
        // Exactly one window remains, the one the global points to.
        QCOMPARE(janelasDeProgresso(), QList<TfrmProgress*>{frmProgress});
        QCOMPARE(frmProgress->lblStatus->text(),
                 QStringLiteral("Iniciando Análise do Arquivo XML..."));
        QCOMPARE(cursor(), std::optional(Qt::ForbiddenCursor));
    }

    void atualizacoes_data() {
        QTest::addColumn<TProgressBar>("acao");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<int>("posicao");
        QTest::addColumn<int>("maximo");
        QTest::addColumn<int>("posicaoEsperada");
        QTest::addColumn<int>("maximoEsperado");
        QTest::addColumn<QString>("statusEsperado");
        // Each row starts from an open window at 50 of 0..100 with the status "Início".
        QTest::newRow("pbProgrs sets position, status and a positive maximum")
            << pbProgrs << "Quase" << 60 << 200 << 60 << 200 << "Quase";
        QTest::newRow("pbProgrs with maximum 0 keeps it")
            << pbProgrs << "" << 25 << 0 << 25 << 100 << "Início";
        QTest::newRow("pbProgrs with a negative maximum keeps it")
            << pbProgrs << "" << 88 << -5 << 88 << 100 << "Início";
        // pbPos adds the position to the current one: 50 + 1 gives 51.
        QTest::newRow("pbPos steps forward")
            << pbPos << "Mais um" << 1 << 0 << 51 << 100 << "Mais um";
        // The step gives 50 - 20 = 30. The maximum of 999 is ignored by pbPos, so the range still
        // ends at 100.
        QTest::newRow("pbPos with a negative step moves back")
            << pbPos << "" << -20 << 999 << 30 << 100 << "Início";
        // 50 + 70 would be 120, which is held at the maximum of 100.
        QTest::newRow("pbPos stops at the end of the range")
            << pbPos << "" << 70 << 0 << 100 << 100 << "Início";
    }
    void atualizacoes() {
        QFETCH(TProgressBar, acao);
        QFETCH(QString, titulo);
        QFETCH(int, posicao);
        QFETCH(int, maximo);
        QFETCH(int, posicaoEsperada);
        QFETCH(int, maximoEsperado);
        QFETCH(QString, statusEsperado);
        m_utils.progressbar(pbInicia, QStringLiteral("Início"), QStringLiteral("Copy"), 50, 0, 100,
                            0);
        TfrmProgress* janela = frmProgress;
        m_utils.progressbar(acao, titulo, QString(), posicao, 0, maximo, 0);
        // The update has to reuse the open window, not replace it, and the cursor stays forbidden
        // meanwhile.
        QCOMPARE(frmProgress, janela);
        QCOMPARE(janela->pgbProgress->value(), posicaoEsperada);
        QCOMPARE(janela->pgbProgress->maximum(), maximoEsperado);
        QCOMPARE(janela->lblStatus->text(), statusEsperado);
        QCOMPARE(cursor(), std::optional(Qt::ForbiddenCursor));
    }
};

QTEST_MAIN(TstProgresso)
#include "tst_progresso.moc"
