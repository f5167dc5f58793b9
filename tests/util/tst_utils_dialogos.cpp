/*
 * Checks how TdmUtils asks for passwords and text through a presenter, with a recording one that
 * supplies queued answers and keeps what was asked. The developer password is matched against a
 * hash in the installation settings, so those tests create a TestRoot before anything is written.
 * With no presenter set, both questions must end in refusal or an empty text.
 */
#include "instalacao/SenhaDesenvolvedor.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QtTest>

namespace {

void configurarSenha(const QString& senha) {
    platform::ini::writeValue(platform::installSettingsPath(), QStringLiteral("DESENVOLVEDOR"),
                              QStringLiteral("SENHAHASH"),
                              senhadev::gerarResumo(senha, senhadev::kIteracoesMinimas));
}

} // namespace

class TstUtilsDialogos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void senhaDesenvolvedoresLeAConfiguracaoACadaTentativa() {
        testsupport::TestRoot raiz;
        testsupport::RecordingPresenter presenter;
        TdmUtils utils;
        utils.setPresenter(&presenter);
        utils.gTouch = true;

        // No hash is stored yet, so even the text that becomes the password below is refused.
        presenter.digitados = {QStringLiteral("segredo")};
        QVERIFY(!utils.senhaDesenvolvedores());

        // The same TdmUtils must see the new hash, so a value kept from the first attempt would
        // fail here. The hash comes from lower case and the answer is upper case, so letter case
        // must not matter.
        configurarSenha(QStringLiteral("segredo"));
        presenter.digitados = {QStringLiteral("SEGREDO")};
        QVERIFY(utils.senhaDesenvolvedores());
        // One entry per attempt: the refused one asked too, and both carry the gTouch value.
        QCOMPARE(presenter.pedidosDeSenha, QList<bool>({true, true}));
    }

    void inputPasswordDevolveOTextoConfirmado() {
        testsupport::RecordingPresenter presenter;
        TdmUtils utils;
        utils.setPresenter(&presenter);
        // The nullopt stands for a dialog left unconfirmed, which must come back as an empty
        // string.
        presenter.digitados = {QStringLiteral("12,5"), std::nullopt};
        QCOMPARE(
            utils.inputPassword(QStringLiteral("Desconto"), QStringLiteral("Percentual:"), true),
            QStringLiteral("12,5"));
        QCOMPARE(
            utils.inputPassword(QStringLiteral("Desconto"), QStringLiteral("Percentual:"), false),
            QString());
        QCOMPARE(presenter.entradas.size(), 2);
        QCOMPARE(presenter.entradas.at(0).titulo, QStringLiteral("Desconto"));
        QCOMPARE(presenter.entradas.at(0).mensagem, QStringLiteral("Percentual:"));
        QVERIFY(presenter.entradas.at(0).ocultar);
        QVERIFY(!presenter.entradas.at(1).ocultar);
        QVERIFY(!presenter.entradas.at(0).touch);
    }

    // Without a window to ask in (the companion program, tools), restricted access stays shut.
    void semInterfaceNadaSeAbre() {
        testsupport::TestRoot raiz;
        // With a valid hash stored, the refusal can only come from the absent presenter.
        configurarSenha(QStringLiteral("segredo"));
        TdmUtils utils;
        QVERIFY(!utils.senhaDesenvolvedores());
        QCOMPARE(utils.inputPassword(QStringLiteral("T"), QStringLiteral("M"), false), QString());
    }
};

QTEST_GUILESS_MAIN(TstUtilsDialogos)
#include "tst_utils_dialogos.moc"
