/*
 * Answers questions about the machine, its processes and its files, finds files in the ERP
 * server's folder, and does small jobs such as stripping CDATA marks from an XML or opening a
 * calculator. The report, label and version checks each build a fresh PastaDoServidor, so each
 * call reads the settings again, and then ask it for paths. The XML job reads, changes and writes
 * the file through the helpers at the top. Files that cannot be read or written end in
 * platform::Error, while a missing report, a version mismatch or a program that does not start is
 * told to the user through exibeMsg.
 */
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/FileInUse.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "util/uUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString kAtencao = QStringLiteral("Atenção");

// Where the ERP server keeps its Tolvarena folder, as seen from here: the root folder on the
// server itself, the mount point of its share elsewhere. A share without a mount point cannot
// be reached; texts still name it the way the users know it.
class PastaDoServidor {
public:
    PastaDoServidor() {
        // The setting holds either localhost, in any case, or a server name that is then the key
        // to look up under SERVIDORES. With the name SRV1 and an entry SRV1=/mnt/srv1, m_local
        // becomes /mnt/srv1. Without a name or an entry it stays empty.
        m_nome = platform::ini::readValue(platform::erpConfigPath(), QStringLiteral("CONEXAO"),
                                          QStringLiteral("Caminho dos dados"));
        if (m_nome.toLower() == QLatin1String("localhost")) {
            m_local = platform::rootDir();
        } else if (!m_nome.isEmpty()) {
            m_local = platform::ini::readValue(platform::installSettingsPath(),
                                               QStringLiteral("SERVIDORES"), m_nome);
        }
    }

    const QString& nome() const { return m_nome; }
    bool ehEsteComputador() const { return m_nome.toLower() == QLatin1String("localhost"); }
    // Says only that a local path is known, not that anything is mounted there; existe() is what
    // looks at the disk.
    bool alcancavel() const { return !m_local.isEmpty(); }

    // The path of a file below the folder; empty when the share cannot be reached.
    QString caminho(const QStringList& partes) const {
        return alcancavel() ? QDir::toNativeSeparators(m_local + QLatin1Char('/') +
                                                       partes.join(QLatin1Char('/')))
                            : QString();
    }
    // The same path as texts show it.
    QString nomeExibido(const QStringList& partes) const {
        if (alcancavel()) {
            return caminho(partes);
        }
        // For the name SRV1 and the part "reports" this gives \\SRV1\Tolvarena\reports. It is text
        // to show, not a path to open, and it needs a name, so callers deal with an empty nome()
        // first.
        return QStringLiteral("\\\\") + m_nome + QStringLiteral("\\Tolvarena\\") +
               partes.join(QLatin1Char('\\'));
    }
    bool existe(const QStringList& partes) const {
        return alcancavel() && QFileInfo::exists(caminho(partes));
    }

private:
    QString m_nome;
    // Empty means unreachable; the path methods all rest on this.
    QString m_local;
};

// `procurado` must already be in upper case, since only `programa` is converted here. Either the
// whole text or its last path component may match: /usr/bin/onboard matches both
// "/USR/BIN/ONBOARD" and "ONBOARD".
bool ehProgramaDe(const QString& programa, const QString& procurado) {
    if (programa.isEmpty()) {
        return false;
    }
    const QString p = programa.toUpper();
    return p == procurado || QFileInfo(p).fileName() == procurado;
}

QByteArray lerTudo(const QString& caminho) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw platform::Error(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2")
                                  .arg(caminho, arquivo.errorString()));
    }
    return arquivo.readAll();
}

void gravarTudo(const QString& caminho, const QByteArray& dados) {
    // QSaveFile writes to a temporary file and puts it in place on commit. The || chain reaches
    // commit only after a complete write, so after a failure a file already at this path keeps its
    // old content.
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(dados) != dados.size() ||
        !arquivo.commit()) {
        throw platform::Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                                  .arg(caminho, arquivo.errorString()));
    }
}

// Every line of the text followed by CR LF, whatever line ends it had.
QByteArray linhasComCrLf(const QByteArray& texto) {
    QByteArray resultado;
    resultado.reserve(texto.size() + texto.size() / 32);
    qsizetype inicio = 0;
    // Each turn copies one line without its ending. "a\nb\r\nc" becomes "a\r\nb\r\nc\r\n": a last
    // line without an ending gets one too, and an empty text stays empty.
    while (inicio < texto.size()) {
        qsizetype fim = inicio;
        while (fim < texto.size() && texto.at(fim) != '\r' && texto.at(fim) != '\n') {
            ++fim;
        }
        resultado.append(texto.constData() + inicio, fim - inicio).append("\r\n");
        // A CR LF pair is one line end. Without this step its LF would start the next turn and add
        // a blank line.
        if (fim < texto.size() && texto.at(fim) == '\r' && fim + 1 < texto.size() &&
            texto.at(fim + 1) == '\n') {
            ++fim;
        }
        inicio = fim + 1;
    }
    return resultado;
}

// The busy cursor for the life of a scope.
class CursorOcupado {
public:
    explicit CursorOcupado(ui::Presenter& p) : m_presenter(p) { p.setCursor(ui::Cursor::Ocupado); }
    // Sets the default cursor, not the one shown before, so nested instances would lose the busy
    // cursor when the inner one ends.
    ~CursorOcupado() { m_presenter.setCursor(ui::Cursor::Padrao); }
    CursorOcupado(const CursorOcupado&) = delete;
    CursorOcupado& operator=(const CursorOcupado&) = delete;

private:
    ui::Presenter& m_presenter;
};

} // namespace

// Compares without regard to case, against the executable, argv0 and the process name in turn. A
// bare file name matches a program in any folder, while a full path matches only that path. An
// empty name counts as not running.
bool TdmUtils::IsRunningProcess(const QString& exeFileName) {
    if (exeFileName.isEmpty()) {
        return false;
    }
    const QString procurado = exeFileName.toUpper();
    for (const platform::ProcessEntry& p : platform::runningProcesses()) {
        if (ehProgramaDe(p.executable, procurado) || ehProgramaDe(p.argv0, procurado) ||
            (!p.name.isEmpty() && p.name.toUpper() == procurado)) {
            return true;
        }
    }
    return false;
}

bool TdmUtils::isWindows64() {
    return platform::is64BitSystem();
}

QString TdmUtils::winVersion() {
    const QMap<QString, QString> sistema = platform::osRelease();
    QStringList partes;
    // Empty parts are dropped so that no separator is left dangling. The "Linux" default applies
    // only when NAME is absent; if VERSION_ID is absent too, the result is "Linux - " and the
    // kernel release.
    for (const QString& parte :
         {sistema.value(QStringLiteral("NAME"), QStringLiteral("Linux")),
          sistema.value(QStringLiteral("VERSION_ID")), platform::kernelRelease()}) {
        if (!parte.isEmpty()) {
            partes << parte;
        }
    }
    return partes.join(QStringLiteral(" - "));
}

QString TdmUtils::sysUserName() {
    return platform::userName();
}

QString TdmUtils::getIP() {
    return platform::ipv4Address(platform::hostName());
}

bool TdmUtils::estaConectado(const QString& ANome) {
    // The route is tested first, so without one no name lookup is attempted.
    return platform::hasDefaultRoute() && platform::resolves(ANome);
}

double TdmUtils::tamanhoArquivo(const QString& AArquivo) {
    // Windows opens the file without sharing; here a file some process holds open counts as
    // taken in the same way.
    if (platform::fileInUse(AArquivo)) {
        throw platform::Error(
            QStringLiteral(
                "Não foi possível abrir o arquivo \"%1\": está aberto em outro processo.")
                .arg(AArquivo));
    }
    QFile arquivo(AArquivo);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw platform::Error(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2")
                                  .arg(AArquivo, arquivo.errorString()));
    }
    // The size is in units of 1024 bytes, and the cast before the division keeps the fraction:
    // 1536 bytes give 1.5.
    return static_cast<double>(arquivo.size()) / 1024;
}

bool TdmUtils::deletarDiretorio(const QString& ACaminho) {
    // An empty path would name the working folder.
    if (ACaminho.isEmpty()) {
        return false;
    }
    const QFileInfo info(ACaminho);
    // A link is removed by itself. If it went on to removeRecursively, a link to a folder would
    // cost the content of the folder it points to.
    if (info.isSymLink() || info.isFile()) {
        return QFile::remove(ACaminho);
    }
    // A folder that does not exist counts as success. When an entry cannot be removed, Qt goes on
    // with the rest and returns false, so false may mean a half-emptied folder.
    return QDir(ACaminho).removeRecursively();
}

QString TdmUtils::extractFileNameFromPath(const QString& AFilename) {
    // Without a slash lastIndexOf gives -1, and the + 1 turns that into 0, which keeps the whole
    // name.
    const QString nome = AFilename.mid(AFilename.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
    if (ponto < 0) {
        return nome;
    }
    QString resultado = nome;
    return resultado.remove(resultado.indexOf(nome.mid(ponto)), nome.size() - ponto);
}

QString TdmUtils::existeRelatorioExterno(const QString& AArquivo, const QString& ADiretorio,
                                         const QString& ADescricao) const {
    const PastaDoServidor servidor;
    if (servidor.nome().isEmpty()) {
        exibeMsg(QStringLiteral("Há um problema com o Config.ini do sistema, onde não foi possível "
                                "identificar o Caminho dos Dados."),
                 kAtencao, false);
        return {};
    }
    const QString modelo = AArquivo + QStringLiteral(".fr3");
    const QString reports = QStringLiteral("reports");
    // The order decides: a report under "personalizados" wins over the standard one of the same
    // name. `AArquivo` comes without its extension, as ".fr3" is added above.
    for (const QStringList& partes :
         {QStringList{reports, ADiretorio, QStringLiteral("personalizados"), modelo},
          QStringList{reports, ADiretorio, modelo}}) {
        if (servidor.existe(partes)) {
            return servidor.caminho(partes);
        }
    }
    exibeMsg(QStringLiteral("O relatório ") + ADescricao + QStringLiteral(" não foi encontrado.") +
                 QStringLiteral("\r\nVerifique o compartilhamento do diretório \"") +
                 servidor.nomeExibido({reports}) + QStringLiteral("\" ou se o arquivo ") + modelo +
                 QStringLiteral(" existe em seu Servidor.\r\nCaso o problema continue, entre em "
                                "contato com o Suporte da Tolvarena para mais informações."),
             kAtencao, false);
    return {};
}

QString TdmUtils::carregaEtiqueta(const QString& ANome) {
    const PastaDoServidor servidor;
    if (servidor.nome().isEmpty()) {
        return {};
    }
    const QStringList padrao{QStringLiteral("reports"), QStringLiteral("etiquetas"), ANome};
    if (servidor.existe(padrao)) {
        return servidor.caminho(padrao);
    }
    // Reached when the standard label is not there or the share is out of reach. This path is not
    // checked, so a result that is not empty does not prove that the file exists; for an
    // unreachable share it is only the display form.
    return servidor.nomeExibido({QStringLiteral("reports"), QStringLiteral("etiquetas"),
                                 QStringLiteral("personalizados"), ANome});
}

bool TdmUtils::validaVersaoConfig() const {
    const PastaDoServidor servidor;
    if (servidor.ehEsteComputador()) {
        return true;
    }
    const QString div = QStringLiteral("DIV");
    const QString ver = QStringLiteral("VER");
    const QString local = platform::ini::readValue(platform::erpConfigPath(), div, ver);
    // An unreachable server counts as having an empty version, which passes only if the local
    // version is empty as well. The comparison is textual, so 1.0 and 1.00 differ.
    const QString doServidor =
        servidor.alcancavel()
            ? platform::ini::readValue(servidor.caminho({QStringLiteral("Config.ini")}), div, ver)
            : QString();
    if (local == doServidor) {
        return true;
    }
    exibeMsg(QStringLiteral("A versão apresentada nesse terminal está diferente da versão do "
                            "servidor. Utilize o Launcher correto referente ao ") +
                 QFileInfo(platform::programFilePath()).fileName() + QLatin1Char('.'),
             kAtencao, false);
    return false;
}

QString TdmUtils::verificaXmlCdata(const QString& APathXML, const QString& AFileXML) const {
    platform::Clock& relogio = platform::clock();
    progressbar(pbInicia, QStringLiteral("Iniciando Análise do Arquivo XML..."),
                QStringLiteral("Copy"), 0, 0, 100, 0);
    // Needs its name: an unnamed temporary would be destroyed at once, whereas this one lives
    // until the method is left, also when lerTudo or gravarTudo throws.
    const FechaProgresso fechar(*this);
    // Pauses first and moves the bar afterwards. The pauses are part of the running time: 4000 in
    // all when a copy is written, 3000 when there is no CDATA.
    const auto passo = [&](int pausa, int posicao) {
        relogio.sleep(pausa);
        progressbar(pbProgrs, {}, {}, posicao, 0, 0);
    };
    // The text is worked on in memory, not in a work file <name>.txt beside the XML: that name
    // may belong to a file of the user's, or be the XML itself, and would be overwritten and
    // deleted. Bytes, not characters, so that any ASCII-based encoding comes through unchanged.
    const QString nome = extractFileNameFromPath(AFileXML);
    passo(1000, 25);
    QByteArray texto = lerTudo(platform::joinPath(APathXML, AFileXML));
    passo(1000, 50);

    const QByteArray abre = "<![CDATA[";
    // An empty result means that there was nothing to strip and no copy was written, so the caller
    // can go on with the original file.
    if (!texto.contains(abre)) {
        passo(500, 75);
        relogio.sleep(500);
        return {};
    }
    texto.replace(abre, QByteArray());
    passo(500, 62);
    // Only the marks go and the content stays: <obs><![CDATA[ab]]></obs> becomes <obs>ab</obs>.
    texto.replace("]]>", QByteArray());
    passo(500, 75);
    texto = linhasComCrLf(texto);
    passo(500, 88);
    // nota.xml is copied to bkpnota.xml in the same folder, replacing an earlier copy; the
    // original is left as it was.
    const QString copia =
        platform::joinPath(APathXML, QStringLiteral("bkp") + nome + QStringLiteral(".xml"));
    gravarTudo(copia, texto);
    passo(500, 99);
    return copia;
}

void TdmUtils::abrirTecladoVirtual() const {
    // Dereferences the presenter, so one must be set before this call. The cursor is restored on
    // each way out.
    const CursorOcupado cursor(*m_presenter);
    // Tells the two final messages apart: a keyboard was found but did not stay up, or none is
    // installed.
    bool instalado = false;
    for (const QString& teclado : {QStringLiteral("onboard"), QStringLiteral("florence")}) {
        const QString programa = QStandardPaths::findExecutable(teclado);
        if (programa.isEmpty()) {
            continue;
        }
        instalado = true;
        // A successful start only means that the process was launched. Hence the wait and the look
        // at the process list; if it is not there, the next keyboard is tried.
        if (QProcess::startDetached(programa, {})) {
            platform::clock().sleep(1500);
            // A keyboard that is already open may hand over to the running one and end; either
            // way one is running now.
            if (IsRunningProcess(teclado)) {
                return;
            }
        }
    }
    exibeMsg(instalado ? QStringLiteral("Não foi possível iniciar o teclado virtual.")
                       : QStringLiteral("Não foi possível iniciar o teclado virtual: nenhum "
                                        "teclado virtual (onboard ou florence) está instalado."),
             kAtencao, false);
}

void TdmUtils::abrirCalculadora() const {
    for (const QString& calculadora : {QStringLiteral("gnome-calculator"),
                                       QStringLiteral("galculator"), QStringLiteral("kcalc")}) {
        const QString programa = QStandardPaths::findExecutable(calculadora);
        if (!programa.isEmpty()) {
            // The first calculator installed settles the matter: if it fails to start, the user is
            // told and the others are not tried.
            if (!QProcess::startDetached(programa, {})) {
                exibeMsg(QStringLiteral("Não foi possível iniciar a calculadora."), kAtencao,
                         false);
            }
            return;
        }
    }
    exibeMsg(QStringLiteral("Não foi possível iniciar a calculadora: nenhuma calculadora "
                            "(gnome-calculator, galculator ou kcalc) está instalada."),
             kAtencao, false);
}
