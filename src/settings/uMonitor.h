#pragma once

#include "instalacao/Instalacao.h"
#include "net/FtpClient.h"
#include "platform/Error.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <memory>

class TdmUtils;
class ThreadServico;

namespace servico {
class TrabalhadoresServico;
// Frees the workers where their type is known (service/), which waits for them.
struct FimDosTrabalhadores {
    void operator()(TrabalhadoresServico* trabalhadores) const;
};
} // namespace servico

// The monitor's data module: the monitor state loaded from the settings files and the default
// ERP database, the task connection, and the operations of the subsystems that share that state.
// Each operation is one line that calls into its subsystem: backup/, reports/ and service/ define
// theirs in their own folder (above this one in the layer order); settings, log, db and mail,
// which lie below it and never see the data module, have theirs in uMonitor.cpp.
class TdmMonitor {
public:
    explicit TdmMonitor(TdmUtils& utils);
    ~TdmMonitor();
    TdmMonitor(const TdmMonitor&) = delete;
    TdmMonitor& operator=(const TdmMonitor&) = delete;

    // --- monitor state, in its declared order ---
    QTime gHoraPriBkp;
    QTime gHoraSegBkp;
    qint32 gHandle = 0;
    qint32 gPorta = 0;
    qint32 gPortaFTP = 0;
    bool gSubir = false;
    bool gVisaoGeral = false;
    bool gAutenticacao = false;
    bool gSobrescreverFTP = false;
    bool gPassivoFTP = false;
    QString gBackupDestino;
    QString gDestinatario;
    QString gEmail;
    QString gHost;
    QString gNomeExib;
    QString gProtocolo;
    QString gSenha;
    QString gUsuario;
    QString gEmpresario;
    QString gBackupExterno;
    QString gDiretorioFTP;
    QString gUserNameFTP;
    QString gHostFTP;
    QString gSenhaFTP;
    QString gCaminhoData;
    QString gDataUltAtu;
    // FTP over TLS for the client's own server ([FTP] TLS: always, when offered, never; empty
    // means when offered), read by conectarFTP.
    QString gTlsFTP;

    // The installation's settings (TolvMonitor.ini), read again by every load.
    ConfigInstalacao instalacao;

    // The task connection to the ERP's server; pointed at one database at a time.
    QSqlDatabase conBackup;

    TdmUtils& utils() const { return m_utils; }

    // --- settings/ ---
    // Loads the monitor state step by step: a step that fails writes one "Configuracoes" line
    // and the next step still runs. Raises only when the log itself could not be written, once
    // everything else is loaded.
    void preencherVarGlobais();
    void atualizaDataUltimoProcessamento(int ATipo);
    QString descriptografarSenha(const QString& ASenha) const;
    // The stored form of ASenha, checked as the settings file gives it back: one "Criptografar"
    // line and, when it does not decode to ASenha, the alert.
    QString criptografarSenha(const QString& ASenha, const QString& ATipo);

    // --- log/ ---
    // Appends one line; raises platform::Error naming the file when it cannot be written.
    void logSistemaMonitor(int AHandle, const QString& AAcao, const QString& ADescricao,
                           const QString& AResultado, const QString& AExcecao) const;
    // The same line for a step of an operation that must finish its work whatever happens to the
    // log: a failure to write it goes to `falhas`, which the operation raises at its end, so the
    // caller learns that the only record of the step is missing.
    void registrarPasso(platform::DeferredErrors& falhas, int AHandle, const QString& AAcao,
                        const QString& ADescricao, const QString& AResultado,
                        const QString& AExcecao) const noexcept;

    // --- service/ ---
    // Queries of platform::serviceManager(); they never raise. estadoServico: 0 no state (not
    // installed, no manager), 1 stopped, 2 start pending, 3 stop pending, 4 running, 7 paused.
    bool servicoExiste(const QString& AServico) const;
    int estadoServico(const QString& AServico) const;
    bool servicoRodando(const QString& AServico) const;
    bool servicoParado(const QString& AServico) const;
    // Start (stop) the service through a ThreadServico and wait, polling every 100 ms, until it is
    // no longer stopped (running). Every failure is one "Erro" log line; they raise only when
    // that line (or the "Realizado" one) could not be written, after the wait has ended. The
    // wait ends after servico::kLimiteEsperaMs (30 s, uThreadServico.h); then the line says
    // "Tempo esgotado aguardando o servico iniciar (30 s)" ("... parar ..."). A flow that must
    // know how the wait ended calls servico::ligarOuDesligar.
    void ligaServico(const QString& AServico);
    void desligaServico(const QString& AServico);
    // Ask for the start (stop) and wait for the running (stopped) state, at most 30 s; true when
    // it was reached. Logged "Realizado" on success, else "Erro" with the reason.
    bool iniciaServico(const QString& AServico);
    bool paraServico(const QString& AServico);

    // --- db/ ---
    // The ERP module whose main connection lists the databases for the tasks. DM is created
    // after dmMonitor, so start-up sets it; dm() raises platform::Error while none is set.
    void setDM(class TDM* ADM) { m_dm = ADM; }
    TDM& dm() const;
    // Points conBackup at ABanco and reads its identity into gHandle and gEmpresario, writing one
    // "Conexao" line either way. On a failure gHandle and gEmpresario keep the previous
    // database's identity, so the result (true only when ABanco's identity was read) is what
    // tells a task whether conBackup and gHandle belong to ABanco. Raises only when the "Conexao"
    // line could not be written, with conBackup and the identity already set.
    bool conectarBancoDados(const QString& ABanco);

private:
    TDM* m_dm = nullptr;

public:
    // --- backup/ ---
    // Receives every byte of a dump as it is written to its file.
    using CopiaDoDump = std::function<void(const char* dados, qsizetype tamanho)>;
    // Writes a full SQL dump of the database conBackup points at into AArquivoDump, with the
    // server's dump tool run directly (no shell) as root on the installation's host, socket and
    // port; the password reaches it through a file only this program's user can read, in the
    // process's runtime folder, removed with that folder when the dump ends. AIncluirDatabase: the
    // dump also creates and selects the database. AOpcoesExtras: further arguments for the tool
    // after the database's name. Every byte also goes to ACopia as it is written.
    //
    // The dump is written under a temporary name in AArquivoDump's folder and takes its name
    // only when complete: the tool ended with 0 and the file is not empty and ends with the
    // tool's closing line; a file that took the name meanwhile is never replaced. Then the
    // "Dump" line says "Realizado" and the result is true. A tool that sends nothing for
    // [BACKUP] DUMP_PARADO_MIN minutes is ended, with its server session. Otherwise the
    // temporary file is deleted, the "Dump" line says "Erro" with the reason (the tool's own last
    // error line when it gave one), the dump alert goes out and the result is false. Either
    // line also says when the tool of the "bin" folder was passed over. A log line that cannot
    // be written raises platform::Error once all of that is done.
    bool gerarDumpBanco(const QString& AArquivoDump, bool AIncluirDatabase,
                        const QString& AOpcoesExtras, const CopiaDoDump& ACopia = {});
    // Backs up every ERP database of the server into APasta: the dump, compressed while it is
    // made into the archive H<handle><P|T><YYYYMMDDHHMMSS>.zip (ATipo 0 gives P, 1 gives T) with
    // every .sql file of the folder, a copy of the archive into gBackupExterno and, while gSubir
    // is on, its upload under the upload name (H<handle>DB.zip with gSobrescreverFTP on, else
    // H<handle>D<ddmmyyyy>DB.zip). Every step writes its activity-log line; a failed dump or
    // upload sends its alert; none stops the run. AAvisaConcluido: the closing message.
    // Raises what the listing of the databases raises; a log line that cannot be written is
    // raised once every database has been backed up (and the closing message is not shown).
    void executarBackupTolvarena(qint32 ATipo, const QString& APasta, bool AAvisaConcluido);

    // --- reports/ ---
    // The one FTP client of the program. Endpoint, account, port, passive mode and TLS are set
    // anew by every conectarFTP; its time bounds are its own.
    net::FtpClient idftpAtu;
    // The monitor's own FTP settings are complete, tested in this order: folder, user, host,
    // password, and a port above 0.
    bool ftpConfiguracaoCompleta() const;
    // Closes the connection left by the previous upload, opens one and changes into the folder;
    // returns the folder in use. A configurable upload (APermitirConfiguracao) goes to the
    // monitor's own FTP server and folder when its settings are complete; everything else goes
    // to the maker's server (TolvMonitor.ini [FTP]), passive, into APastaPadrao. A server that
    // has once completed TLS is remembered in <root>/TolvarenaFtpTls.ini and never sent the
    // account in clear again (net::FtpClient::setTlsMemoryFile). Raises on any failure. The
    // connection stays open for the upload and until the next call.
    QString conectarFTP(const QString& APastaPadrao, bool APermitirConfiguracao);
    // The upload step: APastaLocal/ANomeArquivo stored under the bare name into the folder
    // conectarFTP changed into, replacing a remote file of that name. Raises on any failure.
    void enviarArquivoFTP(const QString& APastaLocal, const QString& ANomeArquivo);
    // Files an uploaded file away into APastaLocal/enviados, replacing an older copy there. The
    // file operations fail silently: the file then stays where it was.
    void moverParaEnviados(const QString& APastaLocal, const QString& ANomeArquivo);
    // The usage statistics of the previous month and the company record of every ERP database,
    // as zipped XML documents to the maker's FTP server. Every step is logged; failures the
    // maker should hear about raise alerts. A failed listing of the databases or of the backup
    // folder is not caught.
    void sendEstatisticaUsotoFTP();
    // Yesterday's activity log of every ERP database's handle, zipped and uploaded to the
    // maker's FTP server; the sent log file is deleted. A failed upload raises an alert and
    // writes no log line.
    void sendLogtoFTP();
    // The day's overview of every ERP database for AData (ATipo 0 closed, 1 partial), written as
    // an XML document, zipped and uploaded (configurable upload) when gSubir is on, followed by
    // the index of every overview sent. Every step is logged; a failed upload raises an alert.
    // An error while building a document is not caught: it ends the task, and that document is
    // neither archived nor sent.
    void sendVisaoGeraltoFTP(qint32 ATipo, const QDate& AData);

    // --- mail/ ---
    // The mail sender alerts go through, set at start-up. Without one an alert uses a sender of
    // its own, which knows no ERP user and so adds no signature. (The elaborated type names
    // declare the mail types here, so this header needs no mail include.)
    class TdmEmail* emailAlertas = nullptr;
    // Sends one alert; a failed send is shown by the mail sender and goes no further. When the
    // signature cannot be read the alert leaves without it, and one line "Alerta" / "Assinatura
    // do Alerta" / "Erro" gives the reason (raises only when that line cannot be written).
    void enviarEmailMonitor(qint32 APorta, bool AAutenticacao, const QString& AAssunto,
                            const QString& ABcc, const QString& ACC, const QString& ACorpo,
                            const QString& ADestinatario, const QString& AEmail,
                            const QString& AHost, const QString& ANomeExib,
                            const QString& AProtocolo, const QString& ASenha,
                            const QString& AUsuario, const QString& AAnexo);
    // Sends an alert (mail/Alertas.h) with the alert mail settings of the monitor state.
    void enviarAlerta(const struct Alerta& alerta);

private:
    TdmUtils& m_utils;
    QString m_nomeConexao;

    // --- service/ ---
    friend class servico::TrabalhadoresServico; // starts the workers and keeps these two
    ThreadServico* fthreadServ = nullptr;       // the worker while ligaServico/desligaServico wait
    // Declared last: destroyed first, it waits for the workers while the rest still exists.
    std::unique_ptr<servico::TrabalhadoresServico, servico::FimDosTrabalhadores>
        m_trabalhadoresServico;
};

// What an empty setting of the monitor settings file stands for, in the loading and in the settings
// dialog alike: a dialog that showed another value would store it at the next save.
constexpr qint32 kPortaEmailPadrao = 587;
constexpr qint32 kPortaFtpPadrao = 21;
// The data folder of a Debian MariaDB or MySQL server.
inline const QString kPastaDataPadrao = QStringLiteral("/var/lib/mysql");

// The companion service every caller asks about.
inline const QString kServicoMonitor = QStringLiteral("MonTolvarenaSVC");

// Last-operation stamps: the code passed to atualizaDataUltimoProcessamento and the key it writes.
enum CodigoCarimbo {
    cUltimoBackup = 0,        // ULTBKP
    cUltimoUpload = 1,        // ULTUPL
    cUltimaInstalacao = 2,    // ULTINS
    cUltimaAtivacao = 3,      // ULTATI
    cUltimaDesinstalacao = 4, // ULTDES
    cUltimaParada = 5,        // ULTPAR
    cUltimaEstatistica = 6,   // ULTEST
    cUltimoEnvioTotal = 7,    // ULTENV
};
// The key of a stamp code, empty for any other code.
QString chaveDoCarimbo(int codigo);

extern TdmMonitor* dmMonitor;
