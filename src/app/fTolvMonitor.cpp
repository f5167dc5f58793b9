#include "app/fTolvMonitor.h"

#include "app/Fonte.h"
#include "app/Launcher.h"
#include "db/uDM.h"
#include "dialogs/ErroExibido.h"
#include "instalacao/Instalacao.h"
#include "log/LogSistema.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/PastaRaiz.h"
#include "platform/Paths.h"
#include "service/uThreadServico.h"
#include "settings/fMonitorConfiguracao.h"
#include "settings/uMonitor.h"
#include "tarefas/AgendaTarefas.h"
#include "tarefas/ProcessamentoTarefas.h"
#include "util/uUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSqlDriver>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <memory>

TfrmTolvMonitor* frmTolvMonitor = nullptr;

namespace {

const QString kGeral = QStringLiteral("GERAL");

// What the status bar says when a wait for the service ran out.
const QString kNaoIniciou = QStringLiteral("Tempo esgotado: o Serviço não iniciou.");
const QString kNaoParou = QStringLiteral("Tempo esgotado: o Serviço não parou.");

const QString kAtencao = QStringLiteral("Atenção");
const QString kConcluido = QStringLiteral("Concluído");
// Where developers drop files on the maker's server.
const QString kPastaDesenvolvedores = QStringLiteral("/web/tolvdownloads/temp");

// The services console of Windows has no single counterpart here. A terminal (Debian's
// x-terminal-emulator) lists every service of the manager the monitor itself uses - runit's
// service folder when $TOLVMONITOR_SVDIR names one or systemd does not run the machine, else
// systemd - and stays open until Enter is pressed. Only a listing: starting and stopping belong
// to this window's buttons, and no shell is left open.
const QString kListarServicos = QStringLiteral(
    "if [ -z \"${TOLVMONITOR_SVDIR:-}\" ] && { [ \"$(cat /proc/1/comm 2>/dev/null)\" = systemd ] "
    "|| [ -d /run/systemd/system ]; }; then systemctl list-units --type=service --all --no-pager; "
    "else sv status \"${TOLVMONITOR_SVDIR:-/etc/service}\"/*; fi; "
    "printf '\\nPressione Enter para fechar. '; read -r resposta");

QIcon icone(const QWidget* janela, const char* nomeNoTema, QStyle::StandardPixmap reserva) {
    return QIcon::fromTheme(QString::fromLatin1(nomeNoTema),
                            janela->style()->standardIcon(reserva));
}

QPushButton* criarBotao(QWidget* pai, const char* nome, const QString& texto, const QRect& area,
                        const QIcon& figura) {
    auto* botao = new QPushButton(figura, texto, pai);
    botao->setObjectName(QString::fromLatin1(nome));
    botao->setGeometry(area);
    botao->setIconSize(QSize(24, 24));
    botao->setFocusPolicy(Qt::NoFocus);
    return botao;
}

QCheckBox* criarCaixa(QWidget* pai, const char* nome, const QString& texto, int x, int y) {
    auto* caixa = new QCheckBox(texto, pai);
    caixa->setObjectName(QString::fromLatin1(nome));
    caixa->setGeometry(x, y, 150, 17);
    caixa->setChecked(false);
    return caixa;
}

QLabel* criarRotulo(QWidget* pai, const char* nome, const QString& texto, const QRect& area,
                    const QFont& fonte, Qt::Alignment alinhamento) {
    auto* rotulo = new QLabel(texto, pai);
    rotulo->setObjectName(QString::fromLatin1(nome));
    rotulo->setTextFormat(Qt::PlainText);
    // Wine's bold Tahoma runs a few pixels wider than the captions' fixed boxes; a caption that
    // would lose its first letter is set a fraction of a pixel tighter instead.
    const qreal excesso = QFontMetricsF(fonte).horizontalAdvance(texto) - area.width();
    if (excesso > 0 && texto.size() > 1) {
        QFont justa = fonte;
        justa.setLetterSpacing(QFont::AbsoluteSpacing, -(excesso + 0.5) / texto.size());
        rotulo->setFont(justa);
    } else {
        rotulo->setFont(fonte);
    }
    rotulo->setAlignment(alinhamento | Qt::AlignTop);
    rotulo->setGeometry(area);
    rotulo->setContentsMargins(0, app::folgaDeAcentos(fonte), 0, 0);
    return rotulo;
}

} // namespace

// Restores the default cursor when a flow ends, whichever way it ends.
class TfrmTolvMonitor::CursorDoFluxo {
public:
    explicit CursorDoFluxo(TfrmTolvMonitor& janela) : m_janela(janela) {}
    ~CursorDoFluxo() { m_janela.cursorPadrao(); }
    CursorDoFluxo(const CursorDoFluxo&) = delete;
    CursorDoFluxo& operator=(const CursorDoFluxo&) = delete;

private:
    TfrmTolvMonitor& m_janela;
};

// What the task batch shows, carried to the window's thread. The 500 ms pause stays on the
// batch's thread, so the window keeps painting through it.
class TfrmTolvMonitor::AcompanhamentoNaJanela final : public tarefas::Acompanhamento {
public:
    explicit AcompanhamentoNaJanela(TfrmTolvMonitor& janela) : m_janela(janela) {}
    void exibirStatus(int APosicao, const QString& ATexto) override {
        m_janela.naJanela([&] { m_janela.mostrarStatus(APosicao, ATexto); });
        platform::clock().sleep(500);
    }
    void carimbosAtualizados() override {
        m_janela.naJanela([this] { m_janela.carregarUltimasOperacoes(); });
    }
    void tarefasTerminadas() override {
        m_janela.naJanela([this] { m_janela.cursorPadrao(); });
    }

private:
    TfrmTolvMonitor& m_janela;
};

// The presenter while work runs on another thread: dialogs and the cursor belong to the window's
// thread, so every call is carried there and waited for.
class TfrmTolvMonitor::ApresentadorDaJanela final : public ui::Presenter {
public:
    ApresentadorDaJanela(TfrmTolvMonitor& janela, ui::Presenter& real)
        : m_janela(janela), m_real(real) {}
    bool exibeMsg(const QString& msg, const QString& titulo, bool pergunta, bool touch) override {
        bool resposta = false;
        m_janela.naJanela([&] { resposta = m_real.exibeMsg(msg, titulo, pergunta, touch); });
        return resposta;
    }
    void progressbar(TProgressBar acao, const QString& titulo, const QString& anima, int posicao,
                     int minimo, int maximo, int formato) override {
        m_janela.naJanela(
            [&] { m_real.progressbar(acao, titulo, anima, posicao, minimo, maximo, formato); });
    }
    void setCursor(ui::Cursor cursor) override {
        m_janela.naJanela([&] { m_real.setCursor(cursor); });
    }
    // The window's own loop runs meanwhile; the work's thread has no events to let through.
    void processarEventos() override {
        if (QThread::currentThread() == m_janela.thread()) {
            m_real.processarEventos();
        }
    }
    std::optional<QString> pedirSenhaDesenvolvedor(bool touch) override {
        std::optional<QString> senha;
        m_janela.naJanela([&] { senha = m_real.pedirSenhaDesenvolvedor(touch); });
        return senha;
    }
    QString inputPassword(const QString& titulo, const QString& mensagem, bool ocultar,
                          bool touch) override {
        QString texto;
        m_janela.naJanela([&] { texto = m_real.inputPassword(titulo, mensagem, ocultar, touch); });
        return texto;
    }

private:
    TfrmTolvMonitor& m_janela;
    ui::Presenter& m_real;
};

// Drops the input meant for the window while work runs in the background: a click would
// otherwise wait in the queue and act once the work has ended. A closing window is kept open,
// since the work uses the modules that go with it. Dialogs the work opens are other windows and
// take their input as usual.
class TfrmTolvMonitor::EntradaRecusada final : public QObject {
public:
    explicit EntradaRecusada(TfrmTolvMonitor& janela) : m_janela(janela) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EntradaRecusada() override { QCoreApplication::instance()->removeEventFilter(this); }
    EntradaRecusada(const EntradaRecusada&) = delete;
    EntradaRecusada& operator=(const EntradaRecusada&) = delete;

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        const auto* widget = qobject_cast<QWidget*>(alvo);
        if (widget == nullptr || widget->window() != &m_janela) {
            return false;
        }
        switch (evento->type()) {
        case QEvent::Close:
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
    TfrmTolvMonitor& m_janela;
};

TfrmTolvMonitor::TfrmTolvMonitor(TdmMonitor& monitor, TdmUtils& utils, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_monitor(monitor), m_utils(utils),
      m_launcherPadrao(std::make_unique<app::DesktopLauncher>()),
      m_launcher(m_launcherPadrao.get()) {
    setObjectName(QStringLiteral("frmTolvMonitor"));
    setWindowTitle(QStringLiteral("Monitor do Tolvarena"));
    setFont(app::fonteDaJanela(8));
    setFixedSize(662, 336);
    criarControles();

    if (const QScreen* tela = screen()) {
        const QRect area = tela->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

TfrmTolvMonitor::~TfrmTolvMonitor() {
    cursorPadrao();
}

void TfrmTolvMonitor::criarControles() {
    grbServico = new QGroupBox(QStringLiteral("Serviço do Tolvarena"), this);
    grbServico->setObjectName(QStringLiteral("grbServico"));
    grbServico->setGeometry(4, 8, 654, 115);

    btnInstalar =
        criarBotao(grbServico, "btnInstalar", QStringLiteral("Instalar"), {4, 19, 130, 40},
                   icone(this, "system-software-install", QStyle::SP_DialogApplyButton));
    btnDesinstalar =
        criarBotao(grbServico, "btnDesinstalar", QStringLiteral("Desinstalar"), {135, 19, 130, 40},
                   icone(this, "edit-delete", QStyle::SP_TrashIcon));
    btnProcessar =
        criarBotao(grbServico, "btnProcessar", QStringLiteral("Processar Tarefas"),
                   {266, 19, 130, 40}, icone(this, "system-run", QStyle::SP_BrowserReload));
    btnEnviaFTP = criarBotao(grbServico, "btnEnviaFTP", QStringLiteral("Enviar ao FTP"),
                             {397, 19, 130, 40}, icone(this, "go-up", QStyle::SP_ArrowUp));

    btnConfiguracoes = new QToolButton(grbServico);
    btnConfiguracoes->setObjectName(QStringLiteral("btnConfiguracoes"));
    btnConfiguracoes->setText(QStringLiteral("Configurações"));
    btnConfiguracoes->setIcon(icone(this, "preferences-system", QStyle::SP_FileDialogDetailedView));
    btnConfiguracoes->setIconSize(QSize(32, 32));
    btnConfiguracoes->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnConfiguracoes->setFocusPolicy(Qt::NoFocus);
    btnConfiguracoes->setGeometry(528, 19, 123, 86);

    btnAtivar = criarBotao(grbServico, "btnAtivar", QStringLiteral("Ativar"), {4, 65, 130, 40},
                           icone(this, "media-playback-start", QStyle::SP_MediaPlay));
    btnAtivar->setToolTip(QStringLiteral("Ativar Serviço"));
    btnParar = criarBotao(grbServico, "btnParar", QStringLiteral("Parar"), {135, 65, 130, 40},
                          icone(this, "media-playback-stop", QStyle::SP_MediaStop));
    btnParar->setToolTip(QStringLiteral("Parar Serviço"));
    btnChamarService =
        criarBotao(grbServico, "btnChamarService", QStringLiteral("Abrir Services.msc"),
                   {266, 65, 130, 40}, icone(this, "utilities-terminal", QStyle::SP_ComputerIcon));
    btnAbriLog = criarBotao(grbServico, "btnAbriLog", QStringLiteral("Abrir Log"),
                            {397, 65, 130, 40}, icone(this, "text-x-generic", QStyle::SP_FileIcon));

    grbProcessar = new QGroupBox(QStringLiteral("Ao processar, Subir:"), this);
    grbProcessar->setObjectName(QStringLiteral("grbProcessar"));
    grbProcessar->setGeometry(4, 125, 654, 40);
    chkBD = criarCaixa(grbProcessar, "chkBD", QStringLiteral("Banco de Dados"), 8, 15);
    chkEU = criarCaixa(grbProcessar, "chkEU", QStringLiteral("Estatística de Uso"), 165, 15);
    chkVG = criarCaixa(grbProcessar, "chkVG", QStringLiteral("Visão Geral"), 322, 15);
    chkLS = criarCaixa(grbProcessar, "chkLS", QStringLiteral("Log do Sistema"), 479, 15);

    grbOperacoes = new QGroupBox(QStringLiteral("Últimas Operações"), this);
    grbOperacoes->setObjectName(QStringLiteral("grbOperacoes"));
    grbOperacoes->setGeometry(4, 168, 654, 122);

    const QFont negrito = app::fonteDaJanela(10, true);
    const QFont normal = app::fonteDaJanela(10);
    const auto par = [&](QLabel*& legenda, const char* nomeLegenda, const QString& texto,
                         QLabel*& valor, const char* nomeValor, bool direita, int y) {
        const int x = direita ? 295 : 0;
        const int xValor = direita ? 461 : 165;
        legenda =
            criarRotulo(grbOperacoes, nomeLegenda, texto, {x, y, 164, 16}, negrito, Qt::AlignRight);
        valor =
            criarRotulo(grbOperacoes, nomeValor, {}, {xValor, y, 122, 16}, normal, Qt::AlignLeft);
    };
    par(lblBackupRealizado, "lblBackupRealizado", QStringLiteral("Último Backup Realizado:"),
        lblDataBackupRealizado, "lblDataBackupRealizado", false, 19);
    par(lblBackupEnviado, "lblBackupEnviado", QStringLiteral("Último Backup Enviado:"),
        lblDataBackupEnviado, "lblDataBackupEnviado", false, 40);
    par(lblInstalacao, "lblInstalacao", QStringLiteral("Última Instalação:"), lblDataInstalacao,
        "lblDataInstalacao", false, 61);
    par(lblAtivacao, "lblAtivacao", QStringLiteral("Última Ativação:"), lblDataAtivacao,
        "lblDataAtivacao", false, 82);
    par(lblUltAtu, "lblUltAtu", QStringLiteral("Última Atualização:"), lblDataUltAtu,
        "lblDataUltAtu", false, 100);
    par(lblDesinstalacao, "lblDesinstalacao", QStringLiteral("Última Desinstalação:"),
        lblDataDesinstalacao, "lblDataDesinstalacao", true, 19);
    par(lblParada, "lblParada", QStringLiteral("Última Parada:"), lblDataParada, "lblDataParada",
        true, 40);
    par(lblEstatistica, "lblEstatistica", QStringLiteral("Último Envio Estatística:"),
        lblDataEstatistica, "lblDataEstatistica", true, 61);
    par(lblEnvioTotal, "lblEnvioTotal", QStringLiteral("Último Envio Total:"), lblDataEnvioTotal,
        "lblDataEnvioTotal", true, 82);

    pgbStatus = new QProgressBar(this);
    pgbStatus->setObjectName(QStringLiteral("pgbStatus"));
    pgbStatus->setGeometry(4, 294, 654, 17);
    pgbStatus->setRange(0, 100);
    pgbStatus->setValue(0);
    pgbStatus->setTextVisible(false);

    stbStatus = new QStatusBar(this);
    stbStatus->setObjectName(QStringLiteral("stbStatus"));
    stbStatus->setSizeGripEnabled(false);
    stbStatus->setGeometry(0, 336 - 22, 662, 22);
    m_painelStatus = new QLabel(stbStatus);
    m_painelStatus->setTextFormat(Qt::PlainText);
    m_painelStatus->setAlignment(Qt::AlignCenter);
    m_painelStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    stbStatus->addWidget(m_painelStatus, 1);

    const auto fluxo = [this](QPushButton* botao, void (TfrmTolvMonitor::*handler)()) {
        connect(botao, &QPushButton::clicked, this,
                [this, handler] { executarFluxo([this, handler] { (this->*handler)(); }); });
    };
    fluxo(btnInstalar, &TfrmTolvMonitor::btnInstalarClick);
    fluxo(btnDesinstalar, &TfrmTolvMonitor::btnDesinstalarClick);
    fluxo(btnAtivar, &TfrmTolvMonitor::btnAtivarClick);
    fluxo(btnParar, &TfrmTolvMonitor::btnPararClick);
    // Under the flow lock as a whole: a reinstall must not start while another flow runs, and
    // one refused after the settings were saved would leave the service on the old ones.
    connect(btnConfiguracoes, &QToolButton::clicked, this,
            [this] { executarFluxo([this] { btnConfiguracoesClick(); }); });
    fluxo(btnProcessar, &TfrmTolvMonitor::btnProcessarClick);
    // Also under the flow lock: the status pauses of a running flow let clicks through.
    fluxo(btnEnviaFTP, &TfrmTolvMonitor::btnEnviaFTPClick);
    connect(btnChamarService, &QPushButton::clicked, this,
            [this] { executarProtegido([this] { btnChamarServiceClick(); }); });
    connect(btnAbriLog, &QPushButton::clicked, this,
            [this] { executarProtegido([this] { btnAbriLogClick(); }); });

    ligarCaixa(chkBD, &TfrmTolvMonitor::chkBDClick);
    ligarCaixa(chkEU, &TfrmTolvMonitor::chkEUClick);
    ligarCaixa(chkVG, &TfrmTolvMonitor::chkVGClick);
    ligarCaixa(chkLS, &TfrmTolvMonitor::chkLSClick);
}

void TfrmTolvMonitor::setLauncher(app::Launcher* launcher) {
    m_launcher = launcher != nullptr ? launcher : m_launcherPadrao.get();
}

QString TfrmTolvMonitor::caminhoTolvarenaSVC() const {
    if (!m_caminhoTolvarenaSVC.isEmpty()) {
        return m_caminhoTolvarenaSVC;
    }
    return platform::joinPath(platform::programDir(), QStringLiteral("TolvarenaSVC"));
}

void TfrmTolvMonitor::setCaminhoTolvarenaSVC(const QString& caminho) {
    m_caminhoTolvarenaSVC = caminho;
}

QString TfrmTolvMonitor::textoStatus() const {
    return m_painelStatus->text();
}

void TfrmTolvMonitor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        executarProtegido([this] { FormShow(); });
    }
}

void TfrmTolvMonitor::FormShow() {
    setWindowTitle(QStringLiteral("Monitor do Tolvarena - versão: ") +
                   TdmUtils::getAppVersionStr());
    // Before the loading, whose failed steps are written to the activity log in that folder.
    logsistema::criarPasta();
    // A settings file or log that cannot be written must not leave the buttons in Qt's default
    // (all enabled) or the boxes unset: every step runs, and the first failure is shown after.
    platform::DeferredErrors falhas;
    falhas.run([this] { m_monitor.preencherVarGlobais(); });
    // With the handle just loaded: a root folder someone besides root may change is said at
    // every start, until the technician closes it.
    const QString abertura = platform::aberturaDaPastaRaiz();
    if (!abertura.isEmpty()) {
        m_monitor.registrarPasso(falhas, m_monitor.gHandle, QStringLiteral("Seguranca"),
                                 QStringLiteral("Pasta raiz"), QStringLiteral("Aviso"), abertura);
    }
    falhas.run([this] { carregarUltimasOperacoes(); });
    atualizarBotoes();
    falhas.rethrow();
}

void TfrmTolvMonitor::exibirStatus(int APosicao, const QString& ATexto) {
    mostrarStatus(APosicao, ATexto);
    processarEventos();
    platform::clock().sleep(500);
}

void TfrmTolvMonitor::mostrarStatus(int APosicao, const QString& ATexto) {
    if (!ATexto.isEmpty()) {
        m_painelStatus->setText(ATexto);
    }
    pgbStatus->setValue(APosicao);
}

void TfrmTolvMonitor::carregarUltimasOperacoes() {
    const QString arquivo = platform::monitorSettingsPath();
    const auto ler = [this, &arquivo](const char* chave) {
        return m_utils.getFromConfig(kGeral, QString::fromLatin1(chave), arquivo);
    };

    const std::pair<const char*, QLabel*> carimbos[] = {
        {"ULTBKP", lblDataBackupRealizado}, {"ULTUPL", lblDataBackupEnviado},
        {"ULTINS", lblDataInstalacao},      {"ULTATI", lblDataAtivacao},
        {"ULTDES", lblDataDesinstalacao},   {"ULTPAR", lblDataParada},
        {"ULTEST", lblDataEstatistica},     {"ULTENV", lblDataEnvioTotal},
        {"ULTATU", lblDataUltAtu}};
    for (const auto& [chave, rotulo] : carimbos) {
        rotulo->setText(ler(chave));
    }

    struct Caixa {
        const char* chave;
        QCheckBox* caixa;
        void (TfrmTolvMonitor::*handler)();
    };
    const Caixa caixas[] = {{"SOBEBD", chkBD, &TfrmTolvMonitor::chkBDClick},
                            {"SOBEEU", chkEU, &TfrmTolvMonitor::chkEUClick},
                            {"SOBEVG", chkVG, &TfrmTolvMonitor::chkVGClick},
                            {"SOBELS", chkLS, &TfrmTolvMonitor::chkLSClick}};
    platform::DeferredErrors falhas;
    for (const Caixa& c : caixas) {
        const bool marcada = ler(c.chave) != QLatin1String("0");
        if (c.caixa->isChecked() == marcada) {
            continue;
        }
        {
            // The handler is called here rather than through the signal, so that a failed write
            // reaches this operation's caller instead of stopping in the signal's slot; the
            // other boxes are still set.
            const QSignalBlocker semSinal(c.caixa);
            c.caixa->setChecked(marcada);
        }
        falhas.run([this, &c] { (this->*c.handler)(); });
    }
    falhas.rethrow();
}

void TfrmTolvMonitor::atualizarBotoes() {
    const bool existe = m_monitor.servicoExiste(kServicoMonitor);
    const bool rodando = existe && m_monitor.servicoRodando(kServicoMonitor);
    btnInstalar->setEnabled(!existe);
    btnDesinstalar->setEnabled(existe);
    btnProcessar->setEnabled(existe);
    btnAtivar->setEnabled(existe && !rodando);
    btnParar->setEnabled(rodando);
}

void TfrmTolvMonitor::ligarCaixa(QCheckBox* caixa, void (TfrmTolvMonitor::*handler)()) {
    connect(caixa, &QCheckBox::toggled, this,
            [this, handler] { executarProtegido([this, handler] { (this->*handler)(); }); });
}

void TfrmTolvMonitor::gravarCaixa(const QCheckBox* caixa, const QString& chave) {
    m_utils.setToConfig(kGeral, chave,
                        caixa->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                        platform::monitorSettingsPath());
}

void TfrmTolvMonitor::chkBDClick() {
    gravarCaixa(chkBD, QStringLiteral("SOBEBD"));
}

void TfrmTolvMonitor::chkEUClick() {
    gravarCaixa(chkEU, QStringLiteral("SOBEEU"));
}

void TfrmTolvMonitor::chkVGClick() {
    gravarCaixa(chkVG, QStringLiteral("SOBEVG"));
}

void TfrmTolvMonitor::chkLSClick() {
    gravarCaixa(chkLS, QStringLiteral("SOBELS"));
}

void TfrmTolvMonitor::btnChamarServiceClick() {
    const platform::Status inicio = m_launcher->startDetached(
        QStringLiteral("x-terminal-emulator"),
        {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), kListarServicos});
    if (!inicio) {
        m_painelStatus->setText(QStringLiteral("Terminal não aberto: ") + inicio.error());
    }
}

void TfrmTolvMonitor::btnAbriLogClick() {
    const QString arquivo = logsistema::nomeArquivo(m_monitor.gHandle, platform::clock().today());
    if (QFileInfo(arquivo).isFile()) {
        const platform::Status inicio = m_launcher->openFile(arquivo);
        if (!inicio) {
            m_painelStatus->setText(QStringLiteral("Log não aberto: ") + inicio.error());
        }
    } else {
        m_painelStatus->setText(QStringLiteral("Log não encontrado."));
    }
}

void TfrmTolvMonitor::btnInstalarClick() {
    const CursorDoFluxo cursor(*this);
    if (m_monitor.servicoExiste(kServicoMonitor)) {
        exibirStatus(0, QStringLiteral("Serviço do Tolvarena já Instalado!"));
        exibirStatus(0, {});
        return;
    }
    // A log line that cannot be written is shown once the flow has ended, not half way.
    platform::DeferredErrors falhasDoLog;
    try {
        exibirStatus(10, QStringLiteral("Preparando Instalação..."));
        exigirInicio(m_launcher->startDetached(
            caminhoTolvarenaSVC(), {QStringLiteral("/install"), QStringLiteral("/silent")}));
        exibirStatus(30, {});
        cursorOcupado();
        processarEventos();
        exibirStatus(40, QStringLiteral("Verificando Serviço..."));
        processarEventos();
        esperarAte([this] { return m_monitor.servicoExiste(kServicoMonitor); },
                   QStringLiteral("Tempo esgotado: o Serviço não foi instalado."),
                   QStringLiteral("o servico nao foi registrado em %1 segundos"));
        exibirStatus(70, QStringLiteral("Instalando Serviço.."));
        if (!m_monitor.servicoRodando(kServicoMonitor)) {
            const servico::Espera espera = servico::ligarOuDesligar(
                m_monitor, kServicoMonitor, servico::Pedido::Iniciar, falhasDoLog);
            if (espera.fim == servico::FimDaEspera::Esgotado) {
                tempoEsgotado(kNaoIniciou, QStringLiteral("o servico nao iniciou em %1 segundos")
                                               .arg(servico::kLimiteEsperaMs / 1000));
            }
        }
        exibirStatus(80, QStringLiteral("Ligando Serviço..."));
        m_monitor.atualizaDataUltimoProcessamento(cUltimaInstalacao);
        logMonitor(QStringLiteral("Instalacao"), QStringLiteral("Instalacao do Servico"),
                   QStringLiteral("Realizado"), {});
        carregarUltimasOperacoes();
        exibirStatus(90, QStringLiteral("Finalizando Instalação..."));
        cursorPadrao();
        atualizarBotoes();
        exibirStatus(100, QStringLiteral("Serviço Instalado!"));
    } catch (const std::exception& e) {
        m_monitor.registrarPasso(falhasDoLog, m_monitor.gHandle, QStringLiteral("Instalacao"),
                                 QStringLiteral("Instalacao do Servico"), QStringLiteral("Erro"),
                                 QStringLiteral("Erro ao tentar Instalar o Servico: ") +
                                     platform::mensagemDe(e));
        cursorPadrao();
        atualizarBotoes();
    }
    exibirStatus(0, {});
    falhasDoLog.rethrow();
}

void TfrmTolvMonitor::btnDesinstalarClick() {
    const CursorDoFluxo cursor(*this);
    if (!m_monitor.servicoExiste(kServicoMonitor)) {
        exibirStatus(0, QStringLiteral("Serviço não Instalado!"));
        atualizarBotoes();
        return;
    }
    // Refused rather than waited for: an uninstall is never urgent, and refusing leaves the
    // service and its batch exactly as they were (the companion program refuses too).
    if (recusarDuranteProcessamento()) {
        return;
    }
    platform::DeferredErrors falhasDoLog;
    try {
        exibirStatus(20, QStringLiteral("Preparando Desinstalação..."));
        cursorOcupado();
        processarEventos();
        // paraServico waits for the stop itself; when it gave up on a service that still runs,
        // a second wait below would only double the time the window stands still.
        bool parou = true;
        if (m_monitor.servicoRodando(kServicoMonitor)) {
            parou = false;
            falhasDoLog.run([this, &parou] { parou = m_monitor.paraServico(kServicoMonitor); });
        }
        if (!parou && m_monitor.servicoRodando(kServicoMonitor)) {
            tempoEsgotado(QStringLiteral("Não foi possível parar o Serviço."),
                          QStringLiteral("o servico nao parou"));
        }
        exibirStatus(40, QStringLiteral("Verificando Serviço..."));
        esperarAte([this] { return !m_monitor.servicoRodando(kServicoMonitor); }, kNaoParou,
                   QStringLiteral("o servico nao parou em %1 segundos"));
        exibirStatus(60, QStringLiteral("Parando Serviço..."));
        exigirInicio(m_launcher->startDetached(
            caminhoTolvarenaSVC(), {QStringLiteral("/uninstall"), QStringLiteral("/silent")}));
        exibirStatus(80, QStringLiteral("Desinstalando Serviço..."));
        esperarAte([this] { return !m_monitor.servicoExiste(kServicoMonitor); },
                   QStringLiteral("Tempo esgotado: o Serviço não foi desinstalado."),
                   QStringLiteral("o servico nao foi removido em %1 segundos"));
        exibirStatus(90, QStringLiteral("Finalizando Desinstalação..."));
        logMonitor(QStringLiteral("Desinstalacao"), QStringLiteral("Desinstalacao do Servico"),
                   QStringLiteral("Realizado"), {});
        m_monitor.atualizaDataUltimoProcessamento(cUltimaDesinstalacao);
        carregarUltimasOperacoes();
        atualizarBotoes();
        exibirStatus(100, QStringLiteral("Serviço do Tolvarena desinstalado com Sucesso!"));
        cursorPadrao();
        processarEventos();
    } catch (const std::exception& e) {
        m_monitor.registrarPasso(falhasDoLog, m_monitor.gHandle, QStringLiteral("Desinstalacao"),
                                 QStringLiteral("Desinstalacao do Servico"), QStringLiteral("Erro"),
                                 QStringLiteral("Erro ao tentar Desinstalar o Servico: ") +
                                     platform::mensagemDe(e));
        cursorPadrao();
        atualizarBotoes();
    }
    exibirStatus(0, {});
    falhasDoLog.rethrow();
}

void TfrmTolvMonitor::btnAtivarClick() {
    const CursorDoFluxo cursor(*this);
    exibirStatus(20, QStringLiteral("Preparando Ativação..."));
    cursorOcupado();
    processarEventos();
    exibirStatus(40, QStringLiteral("Verificando Serviço Instalado..."));
    // A failed write of the log or the stamp is shown once the flow has ended, not half way.
    platform::DeferredErrors falhas;
    bool esgotado = false;
    if (!m_monitor.servicoRodando(kServicoMonitor)) {
        esgotado =
            servico::ligarOuDesligar(m_monitor, kServicoMonitor, servico::Pedido::Iniciar, falhas)
                .fim == servico::FimDaEspera::Esgotado;
    }
    exibirStatus(70, QStringLiteral("Inicializando Serviço..."));
    if (m_monitor.servicoRodando(kServicoMonitor)) {
        exibirStatus(100, QStringLiteral("Serviço Iniciado com Sucesso!"));
        falhas.run([this] {
            m_monitor.atualizaDataUltimoProcessamento(cUltimaAtivacao);
            carregarUltimasOperacoes();
        });
    } else if (esgotado) {
        exibirStatus(100, kNaoIniciou);
    } else if (m_monitor.servicoExiste(kServicoMonitor)) {
        exibirStatus(100, QStringLiteral("Serviço Parado!"));
    } else {
        exibirStatus(100, QStringLiteral("Serviço não Instalado!"));
    }
    atualizarBotoes();
    cursorPadrao();
    processarEventos();
    exibirStatus(0, {});
    falhas.rethrow();
}

void TfrmTolvMonitor::btnPararClick() {
    const CursorDoFluxo cursor(*this);
    exibirStatus(30, QStringLiteral("Preparando para Parar..."));
    cursorOcupado();
    processarEventos();
    // A failed write of the log or the stamp is shown once the flow has ended, not half way.
    platform::DeferredErrors falhas;
    bool esgotado = false;
    // A stop asked for is a stop wanted: the batch the service is running ends first, and the
    // service then stops at once. The service would take the stop only after the batch anyway.
    if (m_monitor.servicoRodando(kServicoMonitor) && !aguardarFimDoProcessamento()) {
        falhas.run([this] {
            logMonitor(QStringLiteral("Desligar"), QStringLiteral("Desligar o Servico"),
                       QStringLiteral("Erro"),
                       QStringLiteral("O processamento de tarefas em andamento nao terminou"));
        });
        atualizarBotoes();
        cursorPadrao();
        exibirStatus(0, {});
        falhas.rethrow();
        return;
    }
    if (m_monitor.servicoRodando(kServicoMonitor)) {
        esgotado =
            servico::ligarOuDesligar(m_monitor, kServicoMonitor, servico::Pedido::Parar, falhas)
                .fim == servico::FimDaEspera::Esgotado;
    }
    exibirStatus(60, QStringLiteral("Parando Serviço..."));
    if (m_monitor.servicoRodando(kServicoMonitor)) {
        exibirStatus(100,
                     esgotado ? kNaoParou : QStringLiteral("Não foi possível parar o Serviço."));
    } else if (m_monitor.servicoExiste(kServicoMonitor)) {
        falhas.run([this] {
            m_monitor.atualizaDataUltimoProcessamento(cUltimaParada);
            carregarUltimasOperacoes();
        });
        exibirStatus(100, QStringLiteral("Serviço Parado com Sucesso."));
    } else {
        exibirStatus(100, QStringLiteral("Serviço não Instalado."));
    }
    atualizarBotoes();
    cursorPadrao();
    processarEventos();
    exibirStatus(0, {});
    falhas.rethrow();
}

void TfrmTolvMonitor::btnConfiguracoesClick() {
    // "Gravar" reinstalls the service, which stops it: refused before anything is typed, so that
    // no settings are saved for a reinstall that cannot happen now.
    if (recusarDuranteProcessamento()) {
        return;
    }
    int resultado = ui::mrCancel;
    {
        TfrmMonitorConfiguracao dialogo(m_monitor, m_utils);
        frmMonitorConfiguracao = &dialogo;
        const auto limpar = qScopeGuard([] { frmMonitorConfiguracao = nullptr; });
        resultado = dialogo.exec();
    }
    if (resultado != ui::mrOk) {
        return;
    }
    // A batch that started while the dialog was open: the settings are saved and reach the
    // service at its next time (it reads them there); only the reinstall is refused.
    if (recusarDuranteProcessamento()) {
        return;
    }
    // Called directly, not clicked: the dialog reinstalls whatever the buttons allow.
    btnDesinstalarClick();
    btnInstalarClick();
}

void TfrmTolvMonitor::btnProcessarClick() {
    // Held for the whole run: the companion service must not start its batch meanwhile, nor
    // this one while the service's runs. A lock file that cannot be made (no root folder)
    // leaves nobody to exclude; the run's own steps then report what is missing.
    platform::FileLock trava(tarefas::arquivoDaTrava());
    const platform::Result<bool> tomada = trava.tryLock();
    if (tomada && !*tomada) {
        m_utils.exibeMsg(tarefas::kMsgProcessamentoEmAndamento, kAtencao, false);
        return;
    }
    const CursorDoFluxo cursor(*this);
    std::exception_ptr erro;
    try {
        cursorOcupado();
        AcompanhamentoNaJanela acompanhamento(*this);
        const auto marcada = [this](tarefas::Tarefa ATarefa) {
            QCheckBox* caixa = chkLS;
            switch (ATarefa) {
            case tarefas::Tarefa::BancoDeDados:
                caixa = chkBD;
                break;
            case tarefas::Tarefa::EstatisticaUso:
                caixa = chkEU;
                break;
            case tarefas::Tarefa::VisaoGeral:
                caixa = chkVG;
                break;
            case tarefas::Tarefa::LogSistema:
                break;
            }
            bool ligada = false;
            naJanela([&] { ligada = caixa->isChecked(); });
            return ligada;
        };
        bool concluido = false;
        executarEmSegundoPlano(
            [&] { concluido = tarefas::processarTarefas(m_monitor, marcada, acompanhamento); });
        if (concluido) {
            m_utils.exibeMsg(QStringLiteral("Processamento das Tarefas Concluído."), kConcluido,
                             false);
        }
    } catch (...) {
        erro = std::current_exception();
        cursorPadrao();
    }
    exibirStatus(0, {});
    if (erro) {
        std::rethrow_exception(erro);
    }
}

void TfrmTolvMonitor::btnEnviaFTPClick() {
    if (!m_utils.senhaDesenvolvedores()) {
        m_utils.exibeMsg(
            QStringLiteral("Somente desenvolvedores Tolvarena podem utilizar esse recurso."),
            kAtencao, false);
        return;
    }
    m_utils.exibeMsg(
        QStringLiteral("Atenção desenvolvedor!\r\nNão utilize nomes muito comuns para o envio do "
                       "arquivo para não subscrever arquivos já existentes. Evite nomes como "
                       "\"Tolvarena.zip\", \"banco.zip\" etc. Utilize nomes bem específicos, "
                       "com preferência de data e hora no nome do arquivo, evitando problemas. "
                       "Procure compactar arquivos para o envio ser mais rápido e o tamanho do "
                       "arquivo ser menor."),
        kAtencao, false);
    QString escolhido;
    {
        QFileDialog dlgSelArq(this);
        dlgSelArq.setFileMode(QFileDialog::ExistingFile);
        if (dlgSelArq.exec() != QDialog::Accepted || dlgSelArq.selectedFiles().isEmpty()) {
            return;
        }
        escolhido = dlgSelArq.selectedFiles().constFirst();
    }
    const QFileInfo arquivo(escolhido);
    const QString nome = arquivo.fileName();
    const QString local = arquivo.absoluteFilePath();
    {
        const CursorDoFluxo cursor(*this);
        const auto fechar = qScopeGuard([this] { m_monitor.idftpAtu.disconnect(); });
        cursorOcupado();
        // A large file takes minutes: the window keeps painting meanwhile.
        executarEmSegundoPlano([this, &local, &nome] {
            m_monitor.conectarFTP(kPastaDesenvolvedores, false);
            m_monitor.idftpAtu.store(local, nome);
        });
    }
    m_utils.exibeMsg(QStringLiteral("Arquivo \"") + nome +
                         QStringLiteral("\" enviado com sucesso!"),
                     kConcluido, false);
}

bool TfrmTolvMonitor::processamentoEmAndamento() const {
    platform::FileLock trava(tarefas::arquivoDaTrava());
    const platform::Result<bool> tomada = trava.tryLock();
    return tomada && !*tomada;
}

bool TfrmTolvMonitor::recusarDuranteProcessamento() {
    if (!processamentoEmAndamento()) {
        return false;
    }
    m_utils.exibeMsg(tarefas::kMsgProcessamentoEmAndamento, kAtencao, false);
    return true;
}

bool TfrmTolvMonitor::aguardarFimDoProcessamento() {
    if (!processamentoEmAndamento()) {
        return true;
    }
    // The batch bounds itself: a dump that sends nothing for [BACKUP] DUMP_PARADO_MIN minutes is
    // ended, and the other steps have network time-outs. Waited for on the system clock: it is
    // another program's run.
    const double minutos =
        ConfigInstalacao::ler(platform::installSettingsPath()).backupDumpParadoMin;
    mostrarStatus(
        pgbStatus->value(),
        QStringLiteral("Aguardando o término do processamento de tarefas em andamento..."));
    bool terminou = false;
    executarEmSegundoPlano([this, minutos, &terminou] {
        terminou = platform::pollUntil(platform::systemClock(),
                                       qint64(minutos * 60 * 1000) + servico::kLimiteEsperaMs, 1000,
                                       [this] { return !processamentoEmAndamento(); });
    });
    if (!terminou) {
        mostrarStatus(pgbStatus->value(),
                      QStringLiteral("Tempo esgotado: o processamento de tarefas não terminou."));
    }
    return terminou;
}

void TfrmTolvMonitor::esperarAte(const std::function<bool()>& pronto, const QString& textoNaTela,
                                 const QString& motivo) {
    if (!platform::pollUntil(platform::clock(), servico::kLimiteEsperaMs, 1000, pronto,
                             platform::FirstLook::AfterAPause)) {
        tempoEsgotado(textoNaTela, motivo.arg(servico::kLimiteEsperaMs / 1000));
    }
}

void TfrmTolvMonitor::tempoEsgotado(const QString& textoNaTela, const QString& motivo) {
    m_painelStatus->setText(textoNaTela);
    throw platform::Error(motivo);
}

void TfrmTolvMonitor::exigirInicio(const platform::Status& inicio) {
    if (!inicio) {
        m_painelStatus->setText(QStringLiteral("Não foi possível executar o TolvarenaSVC."));
        throw platform::Error(inicio.error());
    }
}

void TfrmTolvMonitor::logMonitor(const QString& acao, const QString& descricao,
                                 const QString& resultado, const QString& excecao) {
    m_monitor.logSistemaMonitor(m_monitor.gHandle, acao, descricao, resultado, excecao);
}

void TfrmTolvMonitor::executarProtegido(const std::function<void()>& acao) {
    ui::comErroExibido(m_utils, acao);
}

void TfrmTolvMonitor::executarFluxo(const std::function<void()>& fluxo) {
    if (m_fluxoEmAndamento) {
        return;
    }
    m_fluxoEmAndamento = true;
    executarProtegido(fluxo);
    m_fluxoEmAndamento = false;
}

void TfrmTolvMonitor::naJanela(const std::function<void()>& acao) {
    if (QThread::currentThread() == thread()) {
        acao();
        return;
    }
    std::exception_ptr erro;
    QMetaObject::invokeMethod(
        this,
        [&] {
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

void TfrmTolvMonitor::executarEmSegundoPlano(const std::function<void()>& trabalho) {
    // A connection may only be used by one thread at a time, from the thread its driver lives
    // in: the drivers go to the work's thread and come back when it ends.
    QList<QSqlDriver*> drivers;
    const auto acrescentar = [&drivers](const QSqlDatabase& conexao) {
        if (conexao.isValid() && conexao.driver() != nullptr) {
            drivers << conexao.driver();
        }
    };
    acrescentar(m_monitor.conBackup);
    try {
        acrescentar(m_monitor.dm().FDConnection);
    } catch (const platform::Error&) {
        // No ERP module: the work will say so itself when it needs one.
    }

    QThread* const daJanela = thread();
    std::exception_ptr erro;
    const std::unique_ptr<QThread> execucao(QThread::create([&] {
        try {
            trabalho();
        } catch (...) {
            erro = std::current_exception();
        }
        for (QSqlDriver* driver : drivers) {
            driver->moveToThread(daJanela);
        }
    }));
    for (QSqlDriver* driver : drivers) {
        driver->moveToThread(execucao.get());
    }

    ui::Presenter& real = m_utils.presenter();
    ApresentadorDaJanela ponte(*this, real);
    m_utils.setPresenter(&ponte);
    const auto restaurar = qScopeGuard([this, &real] { m_utils.setPresenter(&real); });
    const EntradaRecusada semEntrada(*this);
    QEventLoop espera;
    connect(execucao.get(), &QThread::finished, &espera, &QEventLoop::quit);
    execucao->start();
    espera.exec();
    execucao->wait();
    if (erro) {
        std::rethrow_exception(erro);
    }
}

void TfrmTolvMonitor::cursorOcupado() {
    m_utils.presenter().setCursor(ui::Cursor::Ocupado);
    m_cursorOcupado = true;
}

void TfrmTolvMonitor::cursorPadrao() {
    if (m_cursorOcupado) {
        m_utils.presenter().setCursor(ui::Cursor::Padrao);
        m_cursorOcupado = false;
    }
}

void TfrmTolvMonitor::processarEventos() {
    QCoreApplication::processEvents();
}
