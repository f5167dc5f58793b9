/*
 * Drives the settings dialog through its real controls and compares what it shows, what it writes
 * to TolvarenaMon.ini, what it logs and what the monitor holds after the reload. Cenario carries
 * the shared state: it writes the settings file, holds the clock, records messages and answers the
 * folder picker. A typical test builds one, calls mostrar, fills controls by object name, clicks a
 * button and reads the result back. Tests that expect no write compare the file's bytes with a
 * copy taken once the dialog is open, because showing it can already add a key.
 */
#include "dialogs/Janelas.h"
#include "instalacao/SenhaArmazenada.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "settings/fMonitorConfiguracao.h"
#include "settings/uMonitor.h"
#include "support/LogSupport.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QtTest>
#include <memory>

namespace {

using Valores = QMap<QString, QString>;

// Showing the dialog writes ULTATU when it is missing. With the key already there, opening leaves
// the file alone and a later difference comes from the save.
const QByteArray kSoUltatu = "[GERAL]\r\nULTATU=02/01/2018\r\n";

// A settings file as a technician leaves it: every key the dialog shows, none at its default.
QByteArray configuracaoCompleta() {
    // Passwords go in coded, as the dialog expects to find them. Ports 465 and 2121 differ from
    // the defaults 587 and 21, so a default cannot pass for a loaded value.
    return "[GERAL]\r\nBKPM=08:30:00\r\nBKPT=17:45:00\r\nENVVIS=1\r\nPOPTIME=15\r\n"
           "ULTATU=02/01/2018\r\n"
           "[BACKUP]\r\nDESTINO=/srv/bkp\r\nEXTERNO=/media/usb\r\nDATA=/srv/mysql/data\r\n"
           "[EMAIL]\r\nNOMEEXIB=Loja Centro\r\nUSUARIO=loja\r\nEMAIL=loja@cliente.test\r\n"
           "CHAVE=" +
           senha::codificar(QStringLiteral("segredo")).toUtf8() +
           "\r\nHOST=smtp.cliente.test\r\nPROTOCOLO=sslvSSLv23\r\nPORTA=465\r\n"
           "AUTENTICACAO=1\r\nDESTINATARIO=ti@cliente.test,dono@cliente.test\r\n"
           "[FTP]\r\nDIRETORIO=/bkp\r\nUSERNAME=ftploja\r\nHOST=ftp.cliente.test\r\nCHAVE=" +
           senha::codificar(QStringLiteral("ftpsenha")).toUtf8() +
           "\r\nPORTA=2121\r\nPASSIVO=1\r\nSOBRESCREVER=1\r\n";
}

// What a control shows, as one text: a time as HH:mm:ss, a box as 1 or 0, a list without a
// choice as "(nenhum)".
QString mostrado(const QWidget* controle) {
    // text() gives the real content of a password field, not the asterisks it displays.
    if (const auto* edit = qobject_cast<const QLineEdit*>(controle)) {
        return edit->text();
    }
    if (const auto* hora = qobject_cast<const QTimeEdit*>(controle)) {
        return hora->time().toString(QStringLiteral("HH:mm:ss"));
    }
    if (const auto* caixa = qobject_cast<const QCheckBox*>(controle)) {
        return caixa->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (const auto* lista = qobject_cast<const QComboBox*>(controle)) {
        // Without a choice currentText() would be empty, and a failed comparison would not say
        // why; the marker does.
        return lista->currentIndex() < 0 ? QStringLiteral("(nenhum)") : lista->currentText();
    }
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(controle)) {
        return memo->toPlainText();
    }
    // A control type not handled above gets a text of its own, so it cannot match an expected
    // empty value by accident.
    return QStringLiteral("(controle desconhecido)");
}

// The dialog over a root folder of its own, with the clock on 5 January 2018 and no database
// (the reload after a save logs that and goes on). The folder picker answers from `pastas`.
struct Cenario {
    // Members are built in this order and destroyed in reverse. The root folder and the clock
    // therefore exist before the monitor and are still there when it ends.
    testsupport::TestRoot raiz;
    platform::TestClock relogio;
    platform::ScopedClock usarRelogio{relogio};
    testsupport::RecordingPresenter apresentador;
    TdmUtils utils;
    TdmMonitor monitor{utils};
    // Stays empty until mostrar builds the dialog, so a test can first adjust utils or monitor.
    // controle and preencher need it to be set.
    std::unique_ptr<TfrmMonitorConfiguracao> dialogo;
    QStringList pastas;         // the user's next choices; an empty text cancels
    QStringList pickerAbertoEm; // the folder the picker started at, each time

    // The settings file is written before any dialog exists, since the dialog loads it when shown.
    // The presenter is lent by address, which is why the destructor takes it back.
    explicit Cenario(const QByteArray& configuracao) {
        raiz.write(QStringLiteral("TolvarenaMon.ini"), configuracao);
        raiz.configureUnreachableDatabase();
        utils.setPresenter(&apresentador);
    }
    // This body runs before the members are destroyed: the dialog goes while monitor, utils and
    // presenter are all alive, and only then is the presenter taken out.
    ~Cenario() {
        dialogo.reset();
        utils.setPresenter(nullptr);
    }

    // Shows the dialog as the main window does (FormShow runs) and waits for the keyboard.
    bool mostrar() {
        // The picker is replaced before show(), so no real folder window can open and block the
        // test.
        dialogo = std::make_unique<TfrmMonitorConfiguracao>(monitor, utils);
        dialogo->fddPasta = [this](QWidget*, const QString& inicial) {
            pickerAbertoEm << inicial;
            // Choices are used up from the front; once the list is empty the picker answers as if
            // the user had cancelled.
            return pastas.isEmpty() ? QString() : pastas.takeFirst();
        };
        dialogo->show();
        // Focus checks need an active window. The result is false if it does not become active in
        // time, so callers wrap this in QVERIFY.
        return QTest::qWaitForWindowActive(dialogo.get());
    }
    template <typename T = QWidget> T* controle(const QString& nome) const {
        // Looks up by object name and type together: the result is null if the name is unknown or
        // the control is not a T.
        return dialogo->findChild<T*>(nome);
    }
    // Sets values through the controls' setters, not by keystrokes. Valores is a QMap, so controls
    // are filled in alphabetical order of their names, whatever order the test lists them in.
    void preencher(const Valores& valores) const {
        for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
            QWidget* c = controle(it.key());
            if (auto* edit = qobject_cast<QLineEdit*>(c)) {
                edit->setText(it.value());
            } else if (auto* hora = qobject_cast<QTimeEdit*>(c)) {
                hora->setTime(QTime::fromString(it.value(), QStringLiteral("HH:mm:ss")));
            } else if (auto* caixa = qobject_cast<QCheckBox*>(c)) {
                caixa->setChecked(it.value() == QLatin1String("1"));
            } else if (auto* lista = qobject_cast<QComboBox*>(c)) {
                // findText gives -1 for a text that is not in the list, and that clears the
                // choice.
                lista->setCurrentIndex(lista->findText(it.value()));
            } else if (auto* memo = qobject_cast<QPlainTextEdit*>(c)) {
                memo->setPlainText(it.value());
            } else {
                // An unknown name arrives here too, since each cast of a null pointer is null.
                // qFail records the failure without leaving the function, so the remaining
                // controls are still filled.
                QTest::qFail(qPrintable(QStringLiteral("no control ") + it.key()), __FILE__,
                             __LINE__);
            }
        }
    }
    // Raw bytes, so a changed order, line ending or blank shows up as well as a changed value.
    QByteArray arquivo() const { return raiz.read(QStringLiteral("TolvarenaMon.ini")); }
    // Reads from disk through the ini reader and not from the dialog, so it gives what was really
    // stored.
    QString valor(const char* secao, const char* chave) const {
        return platform::ini::readValue(platform::monitorSettingsPath(), QString::fromLatin1(secao),
                                        QString::fromLatin1(chave));
    }
    // The settings file's lines, with each stored password replaced by what it decodes to.
    QStringList linhasDoArquivo() const {
        // A file that ends with a line break gives one empty last entry, which is why the expected
        // lists end with "".
        QStringList linhas = QString::fromUtf8(arquivo()).split(QStringLiteral("\r\n"));
        for (QString& linha : linhas) {
            if (linha.startsWith(QLatin1String("CHAVE="))) {
                // The key and its equals sign take 6 characters. A stored "segredo" becomes
                // CHAVE=<segredo> and an empty password CHAVE=<>, so expected lines need not spell
                // out the coded text.
                linha = QStringLiteral("CHAVE=<%1>").arg(senha::decodificar(linha.mid(6)));
            }
        }
        return linhas;
    }
    // The date has to be the one the test clock stands on, or the lines written during the test
    // would not be found.
    QStringList log() const { return testsupport::logLines(0, QDate(2018, 1, 5)); }
    QStringList textosMostrados() const {
        QStringList textos;
        for (const auto& m : apresentador.mensagens) {
            textos << m.texto;
        }
        return textos;
    }
};

} // namespace

// The settings dialog, clicked on the offscreen platform over a settings file of its own.
class TstConfiguracao : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a settings file, the controls to check and the ULTATU expected afterwards.
    // Controls a row leaves out are not checked, and "(raiz)" stands for the test's root folder,
    // unknown while rows are built.
    void showsTheSettingsFileAndWhatAnEmptyKeyMeans_data() {
        QTest::addColumn<QByteArray>("configuracao");
        QTest::addColumn<Valores>("esperado");
        QTest::addColumn<QString>("ultatu");
        // Ports show as 587 and 21 and not as blanks, so a save without changes stores usable
        // values. ULTATU gets the test clock's date.
        QTest::newRow("empty file: defaults, ports in use, ULTATU written")
            << QByteArray()
            << Valores{{"dteManha", "00:00:00"},
                       {"dteTarde", "00:00:00"},
                       {"edtPastaLocal", "(raiz)/backup"},
                       {"edtPastaExterna", "(raiz)/backup"},
                       {"edtDataLocal", kPastaDataPadrao},
                       {"chkVisaoGeral", "0"},
                       {"edtTimePop", "60"},
                       {"edtNomeExib", ""},
                       {"edtUsuario", ""},
                       {"edtEmail", ""},
                       {"edtSenha", ""},
                       {"edtHost", ""},
                       {"cmbProtocolo", "(nenhum)"},
                       {"edtPorta", "587"},
                       {"chkAutenticacao", "0"},
                       {"memDestinatario", ""},
                       {"edtDiretorioFTP", ""},
                       {"edtUserNameFTP", ""},
                       {"edtHostFTP", ""},
                       {"edtSenhaFTP", ""},
                       {"edtPortaFTP", "21"},
                       {"chkPassivoFTP", "0"},
                       {"chkSobrescreverBancoFTP", "0"}}
            << "05/01/2018";
        // ULTATU stays at 02/01/2018 although the clock says 5 January: showing the dialog fills
        // in a missing date but does not renew one.
        QTest::newRow("every key stored, passwords decoded")
            << configuracaoCompleta()
            << Valores{{"dteManha", "08:30:00"},
                       {"dteTarde", "17:45:00"},
                       {"edtPastaLocal", "/srv/bkp"},
                       {"edtPastaExterna", "/media/usb"},
                       {"edtDataLocal", "/srv/mysql/data"},
                       {"chkVisaoGeral", "1"},
                       {"edtTimePop", "15"},
                       {"edtNomeExib", "Loja Centro"},
                       {"edtUsuario", "loja"},
                       {"edtEmail", "loja@cliente.test"},
                       {"edtSenha", "segredo"},
                       {"edtHost", "smtp.cliente.test"},
                       {"cmbProtocolo", "sslvSSLv23"},
                       {"edtPorta", "465"},
                       {"chkAutenticacao", "1"},
                       {"memDestinatario", "ti@cliente.test,dono@cliente.test"},
                       {"edtDiretorioFTP", "/bkp"},
                       {"edtUserNameFTP", "ftploja"},
                       {"edtHostFTP", "ftp.cliente.test"},
                       {"edtSenhaFTP", "ftpsenha"},
                       {"edtPortaFTP", "2121"},
                       {"chkPassivoFTP", "1"},
                       {"chkSobrescreverBancoFTP", "1"}}
            << "02/01/2018";
        // The stored text is compared, not its number or meaning: "01" equals 1 as a number and
        // still leaves the box off, as do "sim", "true" and "2".
        QTest::newRow("flags on only for 1")
            << QByteArray("[GERAL]\r\nENVVIS=sim\r\n[EMAIL]\r\nAUTENTICACAO=true\r\n"
                          "[FTP]\r\nPASSIVO=01\r\nSOBRESCREVER=2\r\n")
            << Valores{{"chkVisaoGeral", "0"},
                       {"chkAutenticacao", "0"},
                       {"chkPassivoFTP", "0"},
                       {"chkSobrescreverBancoFTP", "0"}}
            << "05/01/2018";
    }
    void showsTheSettingsFileAndWhatAnEmptyKeyMeans() {
        QFETCH(QByteArray, configuracao);
        QFETCH(Valores, esperado);
        QFETCH(QString, ultatu);
        Cenario c(configuracao);
        // Set beforehand so that the check at the end proves that showing the dialog clears it.
        c.utils.gTouch = true;

        QVERIFY(c.mostrar());

        for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
            QWidget* controle = c.controle(it.key());
            QVERIFY2(controle != nullptr, qPrintable(it.key()));
            QString valor = it.value();
            valor.replace(QStringLiteral("(raiz)"), c.raiz.path());
            // The control's name is added to both sides, so a failed comparison says which control
            // was wrong.
            QCOMPARE(mostrado(controle) + QStringLiteral("  <- ") + it.key(),
                     valor + QStringLiteral("  <- ") + it.key());
        }
        QCOMPARE(c.valor("GERAL", "ULTATU"), ultatu);
        QVERIFY(!c.utils.gTouch);
        QVERIFY(c.apresentador.mensagens.isEmpty());
    }

    // Each row gives the stored text, the item the list then shows and the text a save writes
    // back.
    void protocolIsChosenWithoutRegardToCase_data() {
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QString>("mostrado");
        QTest::addColumn<QString>("gravado");
        QTest::newRow("exact") << "sslvSSLv2"
                               << "sslvSSLv2"
                               << "sslvSSLv2";
        // The match ignores case, and the save then writes the item's own spelling: SSLVSSLV23
        // comes back as sslvSSLv23.
        QTest::newRow("other case is saved as the item") << "SSLVSSLV23"
                                                         << "sslvSSLv23"
                                                         << "sslvSSLv23";
        // With no item chosen there is nothing to write back, so the save replaces the stored text
        // with an empty value.
        QTest::newRow("outside the list: no choice, saved empty") << "TLSv1_2"
                                                                  << "(nenhum)" << QString();
        // Both items begin with "sslv", so a search by prefix would wrongly choose one of them.
        QTest::newRow("a prefix is no match") << "sslv"
                                              << "(nenhum)" << QString();
    }
    void protocolIsChosenWithoutRegardToCase() {
        QFETCH(QString, guardado);
        QFETCH(QString, mostrado);
        QFETCH(QString, gravado);
        Cenario c(kSoUltatu + "[EMAIL]\r\nPROTOCOLO=" + guardado.toUtf8() + "\r\n");
        QVERIFY(c.mostrar());

        // The fetched variable has the same name as the function and hides it; the leading ::
        // reaches the function.
        QCOMPARE(::mostrado(c.dialogo->cmbProtocolo), mostrado);
        QTest::mouseClick(c.dialogo->btnGravar, Qt::LeftButton);

        QCOMPARE(c.dialogo->result(), ui::mrOk);
        QCOMPARE(c.valor("EMAIL", "PROTOCOLO"), gravado);
    }

    void saveWritesEveryKeyInItsOrder() {
        // Starting from a file with a single key, the order of the other lines is purely the order
        // in which the save writes them.
        Cenario c(kSoUltatu);
        QVERIFY(c.mostrar());
        // edtTimePop is not set here: it holds its default, and the save writes it as POPTIME=60.
        // The accented password and port also test that text outside ASCII survives.
        c.preencher({{"dteManha", "07:15:00"},
                     {"dteTarde", "13:05:00"},
                     {"edtPastaLocal", "/srv/bkp"},
                     {"edtPastaExterna", ""},
                     {"edtDataLocal", "/srv/mysql/data"},
                     {"chkVisaoGeral", "1"},
                     {"edtNomeExib", "Loja"},
                     {"edtUsuario", "loja"},
                     {"edtEmail", "loja@cliente.test"},
                     {"edtSenha", "çenha 1"},
                     {"edtHost", "smtp.cliente.test"},
                     {"cmbProtocolo", "sslvSSLv2"},
                     {"edtPorta", "não é porta"},
                     {"chkAutenticacao", "1"},
                     {"memDestinatario", "ti@cliente.test"},
                     {"edtDiretorioFTP", "/bkp"},
                     {"edtUserNameFTP", "ftploja"},
                     {"edtHostFTP", "ftp.cliente.test"},
                     {"edtSenhaFTP", ""},
                     {"edtPortaFTP", "2121"},
                     {"chkPassivoFTP", "1"},
                     {"chkSobrescreverBancoFTP", "0"}});

        QTest::mouseClick(c.dialogo->btnGravar, Qt::LeftButton);

        QCOMPARE(c.dialogo->result(), ui::mrOk);
        // Values as typed or picked: the port is not checked; an empty password stays empty.
        const QStringList esperado{"[GERAL]",
                                   "ULTATU=02/01/2018",
                                   "BKPM=07:15:00",
                                   "BKPT=13:05:00",
                                   "ENVVIS=1",
                                   "POPTIME=60",
                                   "[BACKUP]",
                                   "DESTINO=/srv/bkp",
                                   "EXTERNO=",
                                   "DATA=/srv/mysql/data",
                                   "[EMAIL]",
                                   "NOMEEXIB=Loja",
                                   "USUARIO=loja",
                                   "EMAIL=loja@cliente.test",
                                   "CHAVE=<çenha 1>",
                                   "HOST=smtp.cliente.test",
                                   "PROTOCOLO=sslvSSLv2",
                                   "PORTA=não é porta",
                                   "DESTINATARIO=ti@cliente.test",
                                   "AUTENTICACAO=1",
                                   "[FTP]",
                                   "DIRETORIO=/bkp",
                                   "USERNAME=ftploja",
                                   "HOST=ftp.cliente.test",
                                   "CHAVE=<>",
                                   "PORTA=2121",
                                   "PASSIVO=1",
                                   "SOBRESCREVER=0",
                                   ""};
        // Comparing the whole file catches missing, extra and misplaced keys at once. ULTATU stays
        // first because it was already there, with the new GERAL keys after it.
        QCOMPARE(c.linhasDoArquivo(), esperado);
        // The comparison above sees passwords already decoded, so this checks separately that the
        // file does not hold the typed text.
        QVERIFY(c.valor("EMAIL", "CHAVE") != QStringLiteral("çenha 1"));
    }

    void saveLogsThreeLinesThenReloadsTheState() {
        Cenario c(configuracaoCompleta());
        QVERIFY(c.mostrar());
        // Opening the dialog may have logged something already; counting first lets the test look
        // only at lines added by the save.
        const qsizetype antes = c.log().size();
        c.preencher({{"edtPorta", "2525"}, {"edtHostFTP", "ftp2.cliente.test"}});

        QTest::mouseClick(c.dialogo->btnGravar, Qt::LeftButton);

        const QStringList novas = c.log().mid(antes);
        // At least three, because the reload adds lines of its own after them. The check also
        // protects the indexing below.
        QVERIFY2(novas.size() >= 3, qPrintable(novas.join(QLatin1Char('\n'))));
        const QStringList esperado{
            "0|Criptografar|Criptografar Senha de E-mail|Realizado||",
            "0|Criptografar|Criptografar Senha de FTP|Realizado||",
            "0|Configuracoes|Salvo Alteracoes realizadas nas Configuracoes|Realizado||"};
        for (int i = 0; i < 3; ++i) {
            // Only the beginning of each line is compared; what follows the last bar is left open.
            QVERIFY2(novas[i].startsWith(esperado[i]), qPrintable(novas[i]));
        }
        // The reload comes after the save's own lines (its failed connection is logged last).
        QCOMPARE(c.monitor.gPorta, 2525);
        // The monitor reads the changed values back from the file: the new host is in use without
        // a restart.
        QCOMPARE(c.monitor.gHostFTP, QStringLiteral("ftp2.cliente.test"));
        // The monitor holds the decoded password, while the file keeps the coded one.
        QCOMPARE(c.monitor.gSenha, QStringLiteral("segredo"));
        QVERIFY(!c.dialogo->isVisible());
        QCOMPARE(c.dialogo->result(), ui::mrOk);
    }

    // The second row has no port keys at all, so it covers defaults that are shown, saved as text
    // and loaded again.
    void savingAnUntouchedDialogKeepsWhatTheMonitorUses_data() {
        QTest::addColumn<QByteArray>("configuracao");
        QTest::addColumn<int>("portaEmail");
        QTest::addColumn<int>("portaFtp");
        QTest::addColumn<QString>("destinatario");
        QTest::newRow("every key stored")
            << configuracaoCompleta() << 465 << 2121 << "ti@cliente.test,dono@cliente.test";
        // An empty port once became 60 here, and alerts stopped after any save.
        QTest::newRow("empty ports stay the ports in use") << kSoUltatu << 587 << 21 << "";
    }
    void savingAnUntouchedDialogKeepsWhatTheMonitorUses() {
        QFETCH(QByteArray, configuracao);
        QFETCH(int, portaEmail);
        QFETCH(int, portaFtp);
        QFETCH(QString, destinatario);
        Cenario c(configuracao);
        c.monitor.preencherVarGlobais();
        // A second monitor loaded from the same file before the save. It is not reloaded, so it
        // keeps the values to compare with.
        TdmMonitor antes(c.utils);
        antes.preencherVarGlobais();
        // Checks the reference itself first; if both monitors loaded the same wrong port, the
        // later comparisons would prove nothing.
        QCOMPARE(antes.gPorta, portaEmail);
        QCOMPARE(antes.gPortaFTP, portaFtp);
        QVERIFY(c.mostrar());

        QTest::mouseClick(c.dialogo->btnGravar, Qt::LeftButton);

        QCOMPARE(c.dialogo->result(), ui::mrOk);
        // In the row without ports, the missing PORTA loads as 587, is shown as 587, saved as 587
        // and must be 587 after the reload.
        QCOMPARE(c.monitor.gPorta, portaEmail);
        QCOMPARE(c.monitor.gPortaFTP, portaFtp);
        QCOMPARE(c.valor("EMAIL", "DESTINATARIO"), destinatario);
        QCOMPARE(c.monitor.gHoraPriBkp, antes.gHoraPriBkp);
        QCOMPARE(c.monitor.gCaminhoData, antes.gCaminhoData);
        QCOMPARE(c.monitor.gSenha, antes.gSenha);
        QCOMPARE(c.monitor.gSenhaFTP, antes.gSenhaFTP);
        QCOMPARE(c.monitor.gProtocolo, antes.gProtocolo);
        QCOMPARE(c.monitor.gPassivoFTP, antes.gPassivoFTP);
    }

    // The file holds the recipients on one line, so line breaks typed in the box have to become
    // commas.
    void recipientsTypedOnSeveralLinesAreAllKept_data() {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("gravado");
        QTest::newRow("two lines") << "ti@cliente.test\ndono@cliente.test"
                                   << "ti@cliente.test,dono@cliente.test";
        // Each line is trimmed and empty ones are skipped: the blank line, the one holding a tab
        // and the one after the last break add no stray commas.
        QTest::newRow("blank lines and blanks around are dropped")
            << "  ti@cliente.test \n\n\t\ndono@cliente.test\n"
            << "ti@cliente.test,dono@cliente.test";
        // Only line breaks are turned into commas. A semicolon inside a line stays, with the blank
        // after it.
        QTest::newRow("one line is kept as typed") << "ti@cliente.test; dono@cliente.test"
                                                   << "ti@cliente.test; dono@cliente.test";
    }
    void recipientsTypedOnSeveralLinesAreAllKept() {
        QFETCH(QString, digitado);
        QFETCH(QString, gravado);
        // The old recipient must be replaced, not added to, and the port stored after it must come
        // through the save untouched.
        Cenario c(kSoUltatu + "[EMAIL]\r\nDESTINATARIO=velho@cliente.test\r\nPORTA=587\r\n");
        QVERIFY(c.mostrar());
        c.preencher({{"memDestinatario", digitado}});

        QTest::mouseClick(c.dialogo->btnGravar, Qt::LeftButton);

        QCOMPARE(c.valor("EMAIL", "DESTINATARIO"), gravado);
        QCOMPARE(c.valor("EMAIL", "PORTA"), QStringLiteral("587"));
        // The monitor has to use the joined list right after the save, not just store it.
        QCOMPARE(c.monitor.gDestinatario, gravado);
    }

    // Each row names the field to empty and the exact message that must appear; the external
    // folder is missing here because it may be empty.
    void anEmptyRequiredFolderStopsTheSave_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("Pasta de Backup Local") << "edtPastaLocal"
                                               << "Obrigatório preencher a Pasta de Backup Local.";
        QTest::newRow("Pasta Data Local") << "edtDataLocal"
                                          << "Obrigatório preencher a Pasta Data Local.";
    }
    void anEmptyRequiredFolderStopsTheSave() {
        QFETCH(QString, campo);
        QFETCH(QString, mensagem);
        Cenario c(configuracaoCompleta());
        QVERIFY(c.mostrar());
        const QByteArray antes = c.arquivo();
        const QStringList logAntes = c.log();
        // The port is changed as well: if the save wrote anything before checking the folders, the
        // file would differ.
        c.preencher({{campo, ""}, {"edtPorta", "2525"}});
        // Puts the focus on another field first, so finding it on the empty one later shows that
        // the refusal moved it there.
        c.dialogo->edtHost->setFocus();

        QTest::mouseClick(c.dialogo->btnGravar, Qt::LeftButton);

        QCOMPARE(c.apresentador.mensagens.size(), 1);
        QCOMPARE(c.apresentador.mensagens[0].texto, mensagem);
        QCOMPARE(c.apresentador.mensagens[0].titulo, QStringLiteral("Atenção"));
        // It must be a plain notice: a question would offer a way to go on without the folder.
        QVERIFY(!c.apresentador.mensagens[0].pergunta);
        QCOMPARE(QApplication::focusWidget(), c.controle(campo));
        // The refusal comes before any write or log line, and the dialog stays open so the field
        // can be filled.
        QCOMPARE(c.arquivo(), antes);
        QCOMPARE(c.log(), logAntes);
        QVERIFY(c.dialogo->isVisible());
    }

    // Unlike the two required folders, this one may be cleared: the stored /media/usb gives way to
    // an empty value without a message.
    void anEmptyExternalFolderIsSaved() {
        Cenario c(configuracaoCompleta());
        QVERIFY(c.mostrar());
        c.preencher({{"edtPastaExterna", ""}});

        QTest::mouseClick(c.dialogo->btnGravar, Qt::LeftButton);

        QCOMPARE(c.dialogo->result(), ui::mrOk);
        QCOMPARE(c.valor("BACKUP", "EXTERNO"), QString());
    }

    void leavingWritesNothing() {
        // Without ULTATU showing the dialog writes it; everything after that stays as it was.
        Cenario c("[GERAL]\r\nBKPM=08:30\r\n[EMAIL]\r\nPORTA=\r\nDESTINATARIO=a@x.test\r\n");
        QVERIFY(c.mostrar());
        // Taken after showing, so the ULTATU that opening adds is part of the reference and is not
        // mistaken for a write made on leaving.
        const QByteArray aoMostrar = c.arquivo();
        QVERIFY(aoMostrar.contains("ULTATU=05/01/2018"));
        const QStringList logAntes = c.log();
        // Real changes are pending when the dialog is left, so unchanged bytes mean that they were
        // dropped.
        c.preencher({{"edtPorta", "25"}, {"memDestinatario", "b@x.test\nc@x.test"}});

        QTest::mouseClick(c.dialogo->btnSair, Qt::LeftButton);

        QCOMPARE(c.dialogo->result(), ui::mrCancel);
        QVERIFY(!c.dialogo->isVisible());
        QCOMPARE(c.arquivo(), aoMostrar);
        QCOMPARE(c.log(), logAntes);
    }

    // The window has no close button, but it can still be closed in other ways. That must end like
    // btnSair: cancelled, with nothing written.
    void closingTheWindowIsLeaving() {
        Cenario c(configuracaoCompleta());
        QVERIFY(c.mostrar());
        const QByteArray antes = c.arquivo();

        QVERIFY(c.dialogo->close());

        QCOMPARE(c.dialogo->result(), ui::mrCancel);
        QCOMPARE(c.arquivo(), antes);
    }

    // The third column is the folder stored for that field, where the picker is expected to open
    // the first time.
    void folderButtonsPutThePickedFolderInTheirField_data() {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("inicial");
        QTest::newRow("local backup") << "btnPastaLocal"
                                      << "edtPastaLocal"
                                      << "/srv/bkp";
        QTest::newRow("external drive") << "btnPastaExterna"
                                        << "edtPastaExterna"
                                        << "/media/usb";
        QTest::newRow("data folder") << "btnDataLocal"
                                     << "edtDataLocal"
                                     << "/srv/mysql/data";
    }
    void folderButtonsPutThePickedFolderInTheirField() {
        QFETCH(QString, botao);
        QFETCH(QString, campo);
        QFETCH(QString, inicial);
        Cenario c(configuracaoCompleta());
        QVERIFY(c.mostrar());
        const auto* edit = c.controle<QLineEdit>(campo);
        const QByteArray antes = c.arquivo();
        // Two answers for two clicks: a folder with a blank and an accent, then an empty text,
        // which is a cancelled picker.
        c.pastas = QStringList{QStringLiteral("/srv/escolhida com espaço"), QString()};

        QTest::mouseClick(c.controle<QPushButton>(botao), Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("/srv/escolhida com espaço"));
        QTest::mouseClick(c.controle<QPushButton>(botao), Qt::LeftButton);
        // Cancelling must leave the field as it was and not empty it.
        QCOMPARE(edit->text(), QStringLiteral("/srv/escolhida com espaço"));

        // The second start folder is the one just picked, so the picker follows the field's text
        // and not the stored value. The extra parentheses keep the commas inside the braces from
        // splitting the macro's arguments.
        QCOMPARE(c.pickerAbertoEm,
                 (QStringList{inicial, QStringLiteral("/srv/escolhida com espaço")}));
        // Picking changes only the field; the file waits for btnGravar.
        QCOMPARE(c.arquivo(), antes);
    }

    void aBadTimeIsShownAndEverythingElseStillLoads() {
        // 25:99 is no valid time, and it belongs to one of the first controls checked, so a load
        // that stopped there would leave the later ones empty.
        Cenario c(configuracaoCompleta().replace("BKPM=08:30:00", "BKPM=25:99"));

        QVERIFY(c.mostrar());

        QCOMPARE(c.apresentador.mensagens.size(), 1);
        QVERIFY2(c.apresentador.mensagens[0].texto.contains(QStringLiteral("25:99")),
                 qPrintable(c.apresentador.mensagens[0].texto));
        // The bad time falls back to midnight, while the other time and the fields from the e-mail
        // and FTP sections keep their stored values.
        QCOMPARE(mostrado(c.dialogo->dteManha), QStringLiteral("00:00:00"));
        QCOMPARE(mostrado(c.dialogo->dteTarde), QStringLiteral("17:45:00"));
        QCOMPARE(c.dialogo->edtHost->text(), QStringLiteral("smtp.cliente.test"));
        QCOMPARE(c.dialogo->edtSenhaFTP->text(), QStringLiteral("ftpsenha"));
        QCOMPARE(mostrado(c.dialogo->chkSobrescreverBancoFTP), QStringLiteral("1"));
    }

    void aFailedWriteIsShownAndTheDialogStaysOpen() {
        Cenario c(configuracaoCompleta());
        QVERIFY(c.mostrar());
        const QStringList logAntes = c.log();
        // A folder where the settings file should be: no write can replace it.
        QVERIFY(QFile::remove(platform::monitorSettingsPath()));
        // mkdir succeeds only if the file is really gone, so the save is certain to meet a folder
        // under that name.
        QVERIFY(QDir().mkdir(platform::monitorSettingsPath()));

        QTest::mouseClick(c.dialogo->btnGravar, Qt::LeftButton);

        QCOMPARE(c.apresentador.mensagens.size(), 1);
        // The message has to name the path, so the user can tell which file could not be written.
        QVERIFY2(c.apresentador.mensagens[0].texto.contains(platform::monitorSettingsPath()),
                 qPrintable(c.apresentador.mensagens[0].texto));
        QVERIFY(c.dialogo->isVisible());
        // None of the three lines a successful save logs may appear, as nothing was saved.
        QCOMPARE(c.log(), logAntes);
    }

    void theWindowAsDesigned() {
        Cenario c(configuracaoCompleta());
        QVERIFY(c.mostrar());
        TfrmMonitorConfiguracao& d = *c.dialogo;

        QCOMPARE(d.size(), QSize(455, 507));
        QCOMPARE(d.windowTitle(), QStringLiteral("Configurações do TolvMonitor"));
        // Without a close button the user leaves through btnSair or btnGravar.
        QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(d.pgcConfiguracao->currentWidget(), d.tbsEmail);
        QCOMPARE(d.pgcConfiguracao->tabText(1), QStringLiteral("Configuração FTP"));
        // The interval controls are hidden but still exist: the field keeps its value, and a save
        // writes it to POPTIME.
        for (QWidget* oculto :
             {static_cast<QWidget*>(d.lblIntervalo), static_cast<QWidget*>(d.lblIntervalo2),
              static_cast<QWidget*>(d.edtTimePop)}) {
            QVERIFY2(oculto->isHidden(), qPrintable(oculto->objectName()));
        }
        // One asterisk for each character: 7 for "segredo" and 8 for "ftpsenha", so the length
        // also shows that the decoded text was loaded.
        QCOMPARE(d.edtSenha->displayText(), QStringLiteral("*******"));
        QCOMPARE(d.edtSenhaFTP->displayText(), QStringLiteral("********"));
        QCOMPARE(d.cmbProtocolo->count(), 2);
        QVERIFY(!d.cmbProtocolo->isEditable());
        // The control shows hours and minutes only, while the file keeps seconds as well
        // (08:30:00).
        QCOMPARE(d.dteManha->text(), QStringLiteral("08:30"));

        // Every caption is read whole and every control lies inside its page or group.
        for (QWidget* pagina :
             {static_cast<QWidget*>(&d), static_cast<QWidget*>(d.grbBase), d.tbsEmail, d.tbsFTP}) {
            if (pagina == d.tbsEmail || pagina == d.tbsFTP) {
                // A tab page that is not current may not have its final size yet. It is brought to
                // the front and events are processed before its controls are measured.
                d.pgcConfiguracao->setCurrentWidget(pagina);
                QCoreApplication::processEvents();
            }
            // Direct children only: the controls inside a group or page are measured against that
            // container on its own turn of the loop.
            for (QWidget* w : pagina->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                const QString nome = w->objectName();
                // Skips controls hidden on purpose, unnamed ones and Qt's internal helpers, whose
                // names begin with qt_.
                if (w->isHidden() || nome.isEmpty() || nome.startsWith(QLatin1String("qt_"))) {
                    continue;
                }
                if (pagina != &d) {
                    QVERIFY2(pagina->rect().contains(w->geometry()), qPrintable(nome));
                }
                // Stays 0 for controls that are neither labels nor check boxes, so the width check
                // below passes for them.
                int precisa = 0;
                if (const auto* rotulo = qobject_cast<QLabel*>(w)) {
                    // The width of the text in the label's own font: a caption needing 90 px in a
                    // label 80 px wide would be cut off and fails here.
                    precisa = rotulo->fontMetrics().horizontalAdvance(rotulo->text());
                } else if (const auto* caixa = qobject_cast<QCheckBox*>(w)) {
                    // The size hint is used because the box itself and its spacing take up room
                    // beside the text.
                    precisa = caixa->sizeHint().width();
                }
                QVERIFY2(precisa <= w->width(), qPrintable(QStringLiteral("%1 needs %2 px, has %3")
                                                               .arg(nome)
                                                               .arg(precisa)
                                                               .arg(w->width())));
            }
        }
    }
};

// Widgets need a QApplication, which this macro creates; the guiless variant would not be enough.
QTEST_MAIN(TstConfiguracao)
#include "tst_configuracao.moc"
