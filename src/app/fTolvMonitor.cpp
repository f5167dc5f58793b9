#include "app/fTolvMonitor.h"

#include "app/Fonte.h"
#include "app/Launcher.h"
#include "app/fTolvMonitor_p.h"
#include "db/uDM.h"
#include "dialogs/ErroExibido.h"
#include "dialogs/TrabalhoEmSegundoPlano.h"
#include "log/LogSistema.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/PastaRaiz.h"
#include "platform/Paths.h"
#include "settings/uMonitor.h"
#include "util/uUtils.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <memory>

// The window's construction and display, its check boxes and the plumbing its flows share. The
// service flows are in fTolvMonitor_servico.cpp, the task batch and the developers' upload in
// fTolvMonitor_tarefas.cpp.

TfrmTolvMonitor* frmTolvMonitor = nullptr;

namespace {

const QString kGeral = QStringLiteral("GERAL");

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

ui::TrabalhoEmSegundoPlano TfrmTolvMonitor::emSegundoPlano() {
    QList<QSqlDatabase> conexoes{m_monitor.conBackup};
    try {
        conexoes << m_monitor.dm().FDConnection;
    } catch (const platform::Error&) {
        // No ERP module: the work will say so itself when it needs one.
    }
    return ui::TrabalhoEmSegundoPlano(*this, m_utils, conexoes);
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
