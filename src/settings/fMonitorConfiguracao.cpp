#include "settings/fMonitorConfiguracao.h"

#include "dialogs/ErroExibido.h"
#include "dialogs/Fontes.h"
#include "instalacao/SenhaArmazenada.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "settings/ConfiguracaoMonitor.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <vector>

// Starts null and the constructor does not set it, so test it before use.
TfrmMonitorConfiguracao* frmMonitorConfiguracao = nullptr;

namespace {

const QString kGeral = QStringLiteral("GERAL");
const QString kBackup = QStringLiteral("BACKUP");
const QString kEmail = QStringLiteral("EMAIL");
const QString kFtp = QStringLiteral("FTP");
const QString kAtencao = QStringLiteral("Atenção");
const QString kMeiaNoite = QStringLiteral("00:00:00");

// Returns the pointer with its own type, so that a control can be created, named and assigned in
// one expression.
template <typename Controle> Controle* nomeado(Controle* controle, const char* nome) {
    controle->setObjectName(QString::fromLatin1(nome));
    return controle;
}

// Plain text is forced because QLabel otherwise guesses the format and could interpret markup in
// the text.
QLabel* criarRotulo(QWidget* pai, const char* nome, const QString& texto, const QRect& area) {
    auto* rotulo = nomeado(new QLabel(texto, pai), nome);
    rotulo->setTextFormat(Qt::PlainText);
    rotulo->setGeometry(area);
    return rotulo;
}

QLineEdit* criarEdit(QWidget* pai, const char* nome, const QRect& area) {
    auto* edit = nomeado(new QLineEdit(pai), nome);
    edit->setGeometry(area);
    return edit;
}

// Character 42 is the asterisk. The mask affects the display only: text() still returns the real
// password, which btnGravarClick relies on.
QLineEdit* criarEditDeSenha(QWidget* pai, const char* nome, const QRect& area) {
    QLineEdit* edit = criarEdit(pai, nome, area);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    return edit;
}

// The width follows the size hint, so the whole caption fits and can be clicked; only the height
// is fixed.
QCheckBox* criarCaixa(QWidget* pai, const char* nome, const QString& texto, int x, int y) {
    auto* caixa = nomeado(new QCheckBox(texto, pai), nome);
    caixa->move(x, y);
    caixa->resize(caixa->sizeHint().width(), 17);
    return caixa;
}

QTimeEdit* criarHorario(QWidget* pai, const char* nome, const QRect& area) {
    auto* horario = nomeado(new QTimeEdit(pai), nome);
    horario->setDisplayFormat(QStringLiteral("HH:mm"));
    horario->setGeometry(area);
    return horario;
}

// The style's standard icon is the fallback for desktops whose theme has no "folder-open".
QPushButton* criarBotaoDePasta(QWidget* pai, const char* nome, const QRect& area) {
    QPushButton* botao = ui::criarBotao(pai, nome, {}, area);
    botao->setIcon(QIcon::fromTheme(QStringLiteral("folder-open"),
                                    pai->style()->standardIcon(QStyle::SP_DirOpenIcon)));
    botao->setToolTip(QStringLiteral("Selecionar Pasta"));
    return botao;
}

// The counterpart of the checks in FormShow, where exactly "1" means ticked and any other text, or
// none, means unticked.
QString marcado(const QCheckBox* caixa) {
    return caixa->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// A settings value ends at its line's end, so a second line typed in the memo would be lost and
// left in the file as a stray line. Joined with commas, as the label asks, every recipient stays.
QString destinatariosEmUmaLinha(const QString& texto) {
    // "\r\n" comes first so that it matches as one break. Blank lines are dropped and the rest
    // trimmed: "ana", an empty line and " bia " become "ana,bia". Commas already typed within a
    // line are kept.
    static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
    QStringList linhas;
    for (const QString& linha : texto.split(quebra)) {
        if (!linha.trimmed().isEmpty()) {
            linhas << linha.trimmed();
        }
    }
    return linhas.join(QLatin1Char(','));
}

} // namespace

// The window flags ask for a title bar without the system buttons, which leaves btnSair and the
// keyboard as the ways to cancel. The fixed size goes with the absolute coordinates in
// criarControles, so change them together.
TfrmMonitorConfiguracao::TfrmMonitorConfiguracao(TdmMonitor& monitor, TdmUtils& utils,
                                                 QWidget* parent)
    : ui::FormularioModal(parent), m_monitor(monitor), m_utils(utils) {
    setObjectName(QStringLiteral("frmMonitorConfiguracao"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Configurações do TolvMonitor"));
    setFont(ui::tahoma(11));
    setFixedSize(455, 507);
    criarControles();

    // The folder dialog is held in a replaceable function. A replacement must keep its contract:
    // it receives the owner and the starting folder, and returns an empty text when the user
    // cancels.
    fddPasta = [](QWidget* dono, const QString& inicial) {
        return QFileDialog::getExistingDirectory(dono, {}, inicial);
    };
}

// Creates the controls at fixed positions and connects the buttons. Each control gets a Qt parent,
// which deletes it, so the member pointers do not own anything. The object names repeat the member
// names. No settings are read here; values arrive with FormShow.
void TfrmMonitorConfiguracao::criarControles() {
    const QFont titulo = ui::tahoma(13, true);
    lblManha = criarRotulo(this, "lblManha",
                           QStringLiteral("Horário de Geração do Primeiro Backup (manhã):"),
                           {8, 16, 329, 15});
    lblManha->setFont(titulo);
    dteManha = criarHorario(this, "dteManha", {336, 12, 57, 21});
    lblTarde = criarRotulo(this, "lblTarde",
                           QStringLiteral("Horário de Geração do Segundo Backup (tarde):"),
                           {8, 39, 329, 15});
    lblTarde->setFont(titulo);
    dteTarde = criarHorario(this, "dteTarde", {336, 35, 57, 21});

    grbBase = nomeado(new QGroupBox(QStringLiteral("Backup dos Dados"), this), "grbBase");
    grbBase->setGeometry(5, 60, 442, 109);
    lblPastaLocal = criarRotulo(grbBase, "lblPastaLocal", QStringLiteral("Pasta de Backup Local:"),
                                {5, 19, 113, 13});
    edtPastaLocal = criarEdit(grbBase, "edtPastaLocal", {120, 15, 280, 21});
    btnPastaLocal = criarBotaoDePasta(grbBase, "btnPastaLocal", {404, 10, 33, 30});
    lblPastaExterna = criarRotulo(grbBase, "lblPastaExterna",
                                  QStringLiteral("Backup Drive Externo:"), {5, 51, 113, 13});
    edtPastaExterna = criarEdit(grbBase, "edtPastaExterna", {120, 47, 280, 21});
    btnPastaExterna = criarBotaoDePasta(grbBase, "btnPastaExterna", {404, 42, 33, 30});
    Label2 = criarRotulo(grbBase, "Label2", QStringLiteral("Pasta Data Local:"), {5, 83, 113, 13});
    edtDataLocal = criarEdit(grbBase, "edtDataLocal", {120, 79, 280, 21});
    btnDataLocal = criarBotaoDePasta(grbBase, "btnDataLocal", {404, 74, 33, 30});

    // The pop-up interval is kept in the file but never offered to the user.
    lblIntervalo = criarRotulo(this, "lblIntervalo",
                               QStringLiteral("Intervalo de tempo para o aparecimento do Pop-up:"),
                               {8, 181, 220, 13});
    edtTimePop = criarEdit(this, "edtTimePop", {230, 177, 121, 21});
    lblIntervalo2 =
        criarRotulo(this, "lblIntervalo2", QStringLiteral("(Minutos)"), {355, 181, 60, 13});
    // The casts give the list a single element type, since labels and an edit are mixed. The
    // hidden edit still takes part in loading and saving, and that is how POPTIME survives a save.
    for (QWidget* oculto :
         {static_cast<QWidget*>(lblIntervalo), static_cast<QWidget*>(lblIntervalo2),
          static_cast<QWidget*>(edtTimePop)}) {
        oculto->hide();
    }

    pgcConfiguracao = nomeado(new QTabWidget(this), "pgcConfiguracao");
    pgcConfiguracao->setGeometry(8, 204, 444, 249);

    // Created without a parent; addTab below hands the page to the tab widget, which owns it from
    // then on.
    tbsEmail = nomeado(new QWidget, "tbsEmail");
    lblNomeExib =
        criarRotulo(tbsEmail, "lblNomeExib", QStringLiteral("Nome Exibição"), {9, 0, 190, 13});
    edtNomeExib = criarEdit(tbsEmail, "edtNomeExib", {9, 16, 190, 21});
    lblUsuario = criarRotulo(tbsEmail, "lblUsuario", QStringLiteral("Usuário"), {9, 37, 190, 13});
    edtUsuario = criarEdit(tbsEmail, "edtUsuario", {9, 53, 190, 21});
    lblEmail = criarRotulo(tbsEmail, "lblEmail", QStringLiteral("E-mail"), {9, 77, 190, 13});
    edtEmail = criarEdit(tbsEmail, "edtEmail", {9, 93, 190, 21});
    lblSenha = criarRotulo(tbsEmail, "lblSenha", QStringLiteral("Senha"), {9, 118, 190, 13});
    edtSenha = criarEditDeSenha(tbsEmail, "edtSenha", {9, 134, 190, 21});
    lblHost = criarRotulo(tbsEmail, "lblHost", QStringLiteral("Host"), {236, 0, 190, 13});
    edtHost = criarEdit(tbsEmail, "edtHost", {236, 16, 190, 21});
    lblProtocolo = criarRotulo(tbsEmail, "lblProtocolo", QStringLiteral("Protocolo envio"),
                               {236, 37, 190, 13});
    cmbProtocolo = nomeado(new QComboBox(tbsEmail), "cmbProtocolo");
    // These texts are also the values kept under PROTOCOLO. Renaming one would stop FormShow from
    // finding the value in existing files.
    cmbProtocolo->addItems({QStringLiteral("sslvSSLv2"), QStringLiteral("sslvSSLv23")});
    cmbProtocolo->setGeometry(236, 53, 190, 22);
    // Adding items to an empty combo selects the first one. Going back to -1 keeps "nothing
    // chosen" distinct, and btnGravarClick saves that as an empty value.
    cmbProtocolo->setCurrentIndex(-1);
    lblPorta = criarRotulo(tbsEmail, "lblPorta", QStringLiteral("Porta"), {236, 77, 121, 13});
    edtPorta = criarEdit(tbsEmail, "edtPorta", {236, 93, 121, 21});
    chkAutenticacao =
        criarCaixa(tbsEmail, "chkAutenticacao", QStringLiteral("Requer Autenticação"), 236, 121);
    lblDestinatario = criarRotulo(tbsEmail, "lblDestinatario",
                                  QStringLiteral("Destinatários dos Alertas (pode ser inserido "
                                                 "mais de um separado por virgula)"),
                                  {9, 159, 416, 13});
    memDestinatario = nomeado(new QPlainTextEdit(tbsEmail), "memDestinatario");
    memDestinatario->setGeometry(9, 175, 416, 43);
    // Makes Tab move on to the next control; otherwise the memo would take it as a character and
    // put it among the recipients.
    memDestinatario->setTabChangesFocus(true);
    pgcConfiguracao->addTab(tbsEmail, QStringLiteral("Configuração E-mail"));

    tbsFTP = nomeado(new QWidget, "tbsFTP");
    lblDiretorioFTP =
        criarRotulo(tbsFTP, "lblDiretorioFTP", QStringLiteral("Diretório"), {9, 0, 190, 13});
    edtDiretorioFTP = criarEdit(tbsFTP, "edtDiretorioFTP", {9, 16, 190, 21});
    lblUserNameFTP =
        criarRotulo(tbsFTP, "lblUserNameFTP", QStringLiteral("UserName"), {9, 40, 190, 13});
    edtUserNameFTP = criarEdit(tbsFTP, "edtUserNameFTP", {9, 56, 190, 21});
    lblHostFTP = criarRotulo(tbsFTP, "lblHostFTP", QStringLiteral("Host"), {236, 0, 190, 13});
    edtHostFTP = criarEdit(tbsFTP, "edtHostFTP", {236, 16, 190, 21});
    lblSenhaFTP = criarRotulo(tbsFTP, "lblSenhaFTP", QStringLiteral("Senha"), {236, 40, 190, 13});
    edtSenhaFTP = criarEditDeSenha(tbsFTP, "edtSenhaFTP", {236, 56, 190, 21});
    lblPortaFTP = criarRotulo(tbsFTP, "lblPortaFTP", QStringLiteral("Porta"), {9, 79, 121, 13});
    edtPortaFTP = criarEdit(tbsFTP, "edtPortaFTP", {9, 95, 121, 21});
    chkPassivoFTP = criarCaixa(tbsFTP, "chkPassivoFTP", QStringLiteral("Passivo"), 150, 96);
    chkVisaoGeral = criarCaixa(tbsFTP, "chkVisaoGeral",
                               QStringLiteral("Enviar XML da Visão Geral para o FTP"), 9, 185);
    chkSobrescreverBancoFTP =
        criarCaixa(tbsFTP, "chkSobrescreverBancoFTP",
                   QStringLiteral("Sobrescrever o Banco de Dados ao subir para o FTP?"), 9, 201);
    pgcConfiguracao->addTab(tbsFTP, QStringLiteral("Configuração FTP"));
    pgcConfiguracao->setCurrentIndex(0);

    pnlBotoes = nomeado(new QFrame(this), "pnlBotoes");
    // The panel covers the bottom 44 pixels of the 507 set in the constructor, so it starts at
    // 463, below the tabs, which end at 204 + 249 = 453.
    pnlBotoes->setGeometry(0, 507 - 44, 455, 44);
    btnGravar = ui::criarBotao(pnlBotoes, "btnGravar", QStringLiteral("Gravar"), {8, -1, 135, 40});
    btnGravar->setIcon(QIcon::fromTheme(QStringLiteral("document-save"),
                                        style()->standardIcon(QStyle::SP_DialogSaveButton)));
    btnSair = ui::criarBotao(pnlBotoes, "btnSair", QStringLiteral("Sair"), {317, -1, 135, 40});
    btnSair->setIcon(QIcon::fromTheme(QStringLiteral("application-exit"),
                                      style()->standardIcon(QStyle::SP_DialogCloseButton)));

    // Handlers are run through comErroExibido because an exception must not travel up through Qt's
    // event loop. Passing `this` as the context object ends the connection when the form is
    // destroyed. The handler pointer is captured by value, since the lambda outlives this method.
    const auto ligar = [this](QPushButton* botao, void (TfrmMonitorConfiguracao::*handler)()) {
        connect(botao, &QPushButton::clicked, this, [this, handler] {
            ui::comErroExibido(m_utils, [this, handler] { (this->*handler)(); });
        });
    };
    ligar(btnPastaLocal, &TfrmMonitorConfiguracao::btnPastaLocalClick);
    ligar(btnPastaExterna, &TfrmMonitorConfiguracao::btnPastaExternaClick);
    ligar(btnDataLocal, &TfrmMonitorConfiguracao::btnDataLocalClick);
    ligar(btnGravar, &TfrmMonitorConfiguracao::btnGravarClick);
    ligar(btnSair, &TfrmMonitorConfiguracao::btnSairClick);
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. Reloading on those would throw away what the user has typed, so only a show requested
// by the program centres and fills the form.
void TfrmMonitorConfiguracao::showEvent(QShowEvent* evento) {
    ui::FormularioModal::showEvent(evento);
    if (!evento->spontaneous()) {
        ui::centralizarNaTela(this);
        ui::comErroExibido(m_utils, [this] { FormShow(); });
    }
}

// Sets every control that btnGravarClick saves, whatever it held before, so edits abandoned in an
// earlier showing do not come back. It can also write to the file, when ULTATU is still empty, and
// it raises at the very end if a time was bad.
void TfrmMonitorConfiguracao::FormShow() {
    m_utils.gTouch = false;
    const QString arquivo = platform::monitorSettingsPath();
    const auto ler = [this, &arquivo](const QString& secao, const char* chave) {
        return m_utils.getFromConfig(secao, QString::fromLatin1(chave), arquivo);
    };
    // An empty value and an absent key are treated alike. A field saved empty therefore shows its
    // default at the next opening, as the external folder does with platform::backupDir().
    const auto lerOu = [&ler](const QString& secao, const char* chave, const QString& padrao) {
        const QString valor = ler(secao, chave);
        return valor.isEmpty() ? padrao : valor;
    };

    // A time that does not convert leaves its picker at midnight and the loading goes on: with
    // the later fields left empty, the next save would wipe the mail and FTP settings. The error
    // is shown once everything else is in place.
    QStringList horariosInvalidos;
    // An absent key reads as midnight and is not reported. For a text that does not convert, say
    // "abc" under BKPM, the list receives GERAL/BKPM = "abc" and the picker gets 00:00. That time
    // is set explicitly because QTimeEdit ignores an invalid QTime and would keep the one from an
    // earlier showing.
    const auto lerHorario = [&](const char* chave, QTimeEdit* horario) {
        const QString texto = lerOu(kGeral, chave, kMeiaNoite);
        const QTime hora = platform::parseTime(texto);
        horario->setTime(hora.isValid() ? hora : QTime(0, 0));
        if (!hora.isValid()) {
            horariosInvalidos
                << QStringLiteral("GERAL/%1 = \"%2\"").arg(QString::fromLatin1(chave), texto);
        }
    };
    lerHorario("BKPM", dteManha);
    lerHorario("BKPT", dteTarde);

    edtPastaLocal->setText(lerOu(kBackup, "DESTINO", platform::backupDir()));
    edtPastaExterna->setText(lerOu(kBackup, "EXTERNO", platform::backupDir()));
    edtDataLocal->setText(lerOu(kBackup, "DATA", kPastaDataPadrao));
    chkVisaoGeral->setChecked(ler(kGeral, "ENVVIS") == QLatin1String("1"));
    edtTimePop->setText(lerOu(kGeral, "POPTIME", QStringLiteral("60")));

    edtNomeExib->setText(ler(kEmail, "NOMEEXIB"));
    edtUsuario->setText(ler(kEmail, "USUARIO"));
    edtEmail->setText(ler(kEmail, "EMAIL"));
    // The edit holds the readable password while the form is open; the save converts it back with
    // TdmMonitor::senhaArmazenada. The FTP password below takes the same path.
    edtSenha->setText(m_monitor.descriptografarSenha(ler(kEmail, "CHAVE")));
    edtHost->setText(ler(kEmail, "HOST"));
    const QString protocolo = ler(kEmail, "PROTOCOLO");
    // MatchFixedString ignores case, so "SSLVSSLV23" selects the second item. A text that is not
    // in the list gives -1, which shows no selection.
    cmbProtocolo->setCurrentIndex(
        protocolo.isEmpty() ? -1 : cmbProtocolo->findText(protocolo, Qt::MatchFixedString));
    memDestinatario->setPlainText(ler(kEmail, "DESTINATARIO"));
    edtPorta->setText(lerOu(kEmail, "PORTA", QString::number(kPortaEmailPadrao)));
    chkAutenticacao->setChecked(ler(kEmail, "AUTENTICACAO") == QLatin1String("1"));

    edtDiretorioFTP->setText(ler(kFtp, "DIRETORIO"));
    edtUserNameFTP->setText(ler(kFtp, "USERNAME"));
    edtHostFTP->setText(ler(kFtp, "HOST"));
    edtSenhaFTP->setText(m_monitor.descriptografarSenha(ler(kFtp, "CHAVE")));
    edtPortaFTP->setText(lerOu(kFtp, "PORTA", QString::number(kPortaFtpPadrao)));
    chkPassivoFTP->setChecked(ler(kFtp, "PASSIVO") == QLatin1String("1"));
    chkSobrescreverBancoFTP->setChecked(ler(kFtp, "SOBRESCREVER") == QLatin1String("1"));

    // Stamps today's date only when there is none, so opening the form never moves an existing
    // date. btnGravarClick keeps the same rule through onlyWhenEmpty.
    if (ler(kGeral, "ULTATU").isEmpty()) {
        m_utils.setToConfig(kGeral, QStringLiteral("ULTATU"),
                            TdmUtils::dateToString(platform::clock().today()), arquivo);
    }

    // Must stay last: raising earlier would skip the fields after it. showEvent's comErroExibido
    // receives the error, and the form stays open with the remaining values loaded. Both texts are
    // filled in by one arg call, so a percent sign in the bad value is left alone.
    if (!horariosInvalidos.isEmpty()) {
        throw platform::Error(QStringLiteral("Horário inválido em %1: %2. O horário mostrado é "
                                             "00:00.")
                                  .arg(arquivo, horariosInvalidos.join(QStringLiteral(", "))));
    }
}

// Shared by the three folder buttons. The dialog opens at the folder now in the edit, and a
// cancelled choice leaves the text alone. The new folder reaches the file only when the user
// saves.
void TfrmMonitorConfiguracao::escolherPasta(QLineEdit* edit) {
    const QString pasta = fddPasta(this, edit->text());
    if (!pasta.isEmpty()) {
        edit->setText(pasta);
    }
}

void TfrmMonitorConfiguracao::btnPastaLocalClick() {
    escolherPasta(edtPastaLocal);
}

void TfrmMonitorConfiguracao::btnPastaExternaClick() {
    escolherPasta(edtPastaExterna);
}

void TfrmMonitorConfiguracao::btnDataLocalClick() {
    escolherPasta(edtDataLocal);
}

void TfrmMonitorConfiguracao::btnGravarClick() {
    if (edtPastaLocal->text().isEmpty()) {
        m_utils.exibeMsg(QStringLiteral("Obrigatório preencher a Pasta de Backup Local."), kAtencao,
                         false);
        edtPastaLocal->setFocus();
        return;
    }
    if (edtDataLocal->text().isEmpty()) {
        m_utils.exibeMsg(QStringLiteral("Obrigatório preencher a Pasta Data Local."), kAtencao,
                         false);
        edtDataLocal->setFocus();
        return;
    }

    // One write under one lock: the service, writing its stamps meanwhile, neither loses one
    // of these keys nor has one of its own lost, and a value that cannot be written leaves the
    // file as it was rather than half saved. The passwords' checks are logged once written.
    const QString senhaEmail = senha::codificar(edtSenha->text());
    const QString senhaFtp = senha::codificar(edtSenhaFTP->text());
    const auto chave = [](const QString& secao, const char* nome, const QString& valor) {
        return platform::ini::Entry{secao, QString::fromLatin1(nome), valor};
    };
    platform::ini::Entry ultimaAtualizacao =
        chave(kGeral, "ULTATU", TdmUtils::dateToString(platform::clock().today()));
    ultimaAtualizacao.onlyWhenEmpty = true;
    const std::vector<platform::ini::Entry> chaves{
        chave(kGeral, "BKPM", platform::timeText(dteManha->time())),
        chave(kGeral, "BKPT", platform::timeText(dteTarde->time())),
        chave(kBackup, "DESTINO", edtPastaLocal->text()),
        chave(kBackup, "EXTERNO", edtPastaExterna->text()),
        chave(kBackup, "DATA", edtDataLocal->text()),
        chave(kGeral, "ENVVIS", marcado(chkVisaoGeral)),
        ultimaAtualizacao,
        chave(kGeral, "POPTIME", edtTimePop->text()),

        chave(kEmail, "NOMEEXIB", edtNomeExib->text()),
        chave(kEmail, "USUARIO", edtUsuario->text()),
        chave(kEmail, "EMAIL", edtEmail->text()),
        chave(kEmail, "CHAVE", senhaEmail),
        chave(kEmail, "HOST", edtHost->text()),
        chave(kEmail, "PROTOCOLO",
              cmbProtocolo->currentIndex() < 0 ? QString() : cmbProtocolo->currentText()),
        chave(kEmail, "PORTA", edtPorta->text()),
        chave(kEmail, "DESTINATARIO", destinatariosEmUmaLinha(memDestinatario->toPlainText())),
        chave(kEmail, "AUTENTICACAO", marcado(chkAutenticacao)),

        chave(kFtp, "DIRETORIO", edtDiretorioFTP->text()),
        chave(kFtp, "USERNAME", edtUserNameFTP->text()),
        chave(kFtp, "HOST", edtHostFTP->text()),
        chave(kFtp, "CHAVE", senhaFtp),
        chave(kFtp, "PORTA", edtPortaFTP->text()),
        chave(kFtp, "PASSIVO", marcado(chkPassivoFTP)),
        chave(kFtp, "SOBRESCREVER", marcado(chkSobrescreverBancoFTP)),
    };
    platform::ini::writeValues(platform::monitorSettingsPath(), chaves);
    configuracao::conferirSenhaArmazenada(m_monitor, edtSenha->text(), senhaEmail,
                                          QStringLiteral("E-mail"));
    configuracao::conferirSenhaArmazenada(m_monitor, edtSenhaFTP->text(), senhaFtp,
                                          QStringLiteral("FTP"));

    m_monitor.logSistemaMonitor(m_monitor.gHandle, QStringLiteral("Configuracoes"),
                                QStringLiteral("Salvo Alteracoes realizadas nas Configuracoes"),
                                QStringLiteral("Realizado"), {});
    m_monitor.preencherVarGlobais();
    done(ui::mrOk);
}

// Nothing needs undoing: the edits exist only in the controls, and FormShow overwrites them at the
// next opening.
void TfrmMonitorConfiguracao::btnSairClick() {
    done(ui::mrCancel);
}

// QDialog calls this for Esc and for a close request, so those end exactly as the button does.
// btnSairClick uses done, which does not call reject, so there is no recursion.
void TfrmMonitorConfiguracao::reject() {
    btnSairClick();
}
