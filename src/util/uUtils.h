#pragma once

#include "util/Presenter.h"
#include "util/TDateTime.h"

#include <QDate>
#include <QString>

class QWidget;

// The shared utility module of the ERP's programs: INI access, the one door to messages and the
// progress window, validators of Brazilian documents, formatting helpers and system helpers.
//
// Everything here lives in tolv_core except the operations marked "(widgets)", which take or
// drive widgets or printers and are defined in tolv_gui: a program that links only the core
// must not call them. Operations described as pure depend on their arguments alone (and, where
// said, on the process's number settings or today's date), raise nothing and show nothing.
class TdmUtils {
public:
    TdmUtils();

    // Large touch layouts of the shared dialogs; never switched on by the monitor.
    bool gTouch = false;

    // The presenter that shows messages and the progress window. Never null.
    ui::Presenter& presenter() const { return *m_presenter; }
    void setPresenter(ui::Presenter* presenter); // nullptr restores the console presenter

    QString getFromConfig(const QString& ASessao, const QString& AIdent,
                          const QString& AConfigPath) const;
    QString setToConfig(const QString& ASessao, const QString& AIdent, const QString& AInformacao,
                        const QString& AConfigPath) const;

    static QString dateToString(const QDate& ADate);
    static QString soNumericos(const QString& ADescricao);
    static QString getAppVersionStr();
    static QString pubNomeComputador();

    bool exibeMsg(const QString& AMsgm, const QString& ATitulo, bool AMsgDlg) const;
    void progressbar(TProgressBar AIniEnd, const QString& ATitle = {}, const QString& AAnima = {},
                     int APosicao = 0, int AMinimo = 0, int AMaximo = 100, int AFormato = 0) const;

    // Restricted access and typed input (uUtils_dialogos.cpp).
    bool senhaDesenvolvedores() const;
    QString inputPassword(const QString& ATitle, const QString& AMessage, bool APasswordChar) const;

    // ---- Documents and states (uUtils_validadores.cpp). Pure. ----------------------------------

    // The form rules of an e-mail address; an empty address passes.
    static bool validaEMail(const QString& AEMailIn);

    // Individual taxpayer number (CPF): both check digits are right. Only the digits of the text
    // count (punctuation is ignored), the first eleven of them; fewer than eleven digits, or
    // eleven equal digits (111.111.111-11), are invalid.
    static bool validaCPF(const QString& ANum);

    // Company taxpayer number (CNPJ): both check digits are right. Only the first fourteen
    // digits of the text count; fewer than fourteen are invalid. Fourteen equal digits are not
    // refused as such (00.000.000/0000-00 is valid).
    static bool validaCNPJ(const QString& ANum);

    // A vehicle plate: after removing every "-", three capital letters A-Z and four digits.
    // Characters after the seventh are not looked at (ABC12345 passes); shorter texts fail.
    static bool validaPlacaVeiculo(const QString& APlaca);

    // One of the 27 state codes or "EX" (abroad), in capitals exactly ("sp" fails).
    static bool estadoUFValido(const QString& AUF);
    // The official two-digit numeric code of a state ("SP" gives "35"); empty for "EX" and for
    // anything that is not a state code.
    static QString codigoUF(const QString& AUF);
    // The state's name followed by its code ("SP" gives "São Paulo (SP)"); empty otherwise.
    static QString siglaUFtoNomeEstado(const QString& ASigla);

    // State registration number (inscrição estadual) of the state `AUf` (capitals), check
    // digits included (uUtils_ie.cpp). "ISENTO" in any letter case, blanks around it allowed,
    // passes for any state code. Otherwise only the digits count, plus a leading capital "P"
    // (São Paulo's rural producers); "EX", an empty or unknown code, a number longer than the
    // state's length or shorter than its fixed length (AC, AP, GO, PE, RN, RO) fail. Numbers
    // of other states shorter than their length are filled with zeros on the left.
    static bool validaIE(const QString& AInscEst, const QString& AUf);

    // ---- Words, text and numbers (uUtils_extenso.cpp, uUtils_formatacao.cpp). Pure. -----------

    // The amount in Portuguese words. With `AMonetario` "real"/"reais"/"de reais" follows the
    // whole part and the cents are written ("um mil, cem reais", "um milhão de reais", "um real e
    // um centavo"); without it only the whole part is written (0.5 gives an empty text). 0 is
    // "zero". Cents are rounded half to even (1.125 has 12 cents); cents that round to 100 carry
    // into the whole part. A negative amount is written as its size preceded by "menos ".
    // From 1 000 000 000 000 000 on (more than fifteen whole digits), and for values that are
    // not numbers, the result is "Erro por extenso: valor não pode ser superior a 999
    // trilhões.".
    static QString valorPorExtenso(double AValor, bool AMonetario);

    // "primeiro" to "trigésimo primeiro" for 1 to 31; the empty text for other numbers.
    static QString diaDoMesOrdinal(int ADia);
    // The month's name ("Janeiro" … "Dezembro"); empty for an invalid date.
    static QString mesPorExtenso(TDate AData);

    // Each word capitalised, except DA, DAS, DE, DO, DOS, E and the fragments A, AS, O, OS, S and
    // "-", which come out in small letters. Every word is followed by one blank, the last one
    // too ("maria das dores" gives "Maria das Dores "); blanks in front stay; "" gives " ".
    static QString PrimeirasMaiusculas(const QString& ANome);

    // Accented letters to plain ones, ª º ® to ".", "&" to "e" and '"' to a blank; the length
    // never changes ("Ação & Cia" gives "Acao e Cia").
    static QString arrumaStr(const QString& AStr);

    // Blanks in front of a word to centre it on a line of `AColunas` columns of a dot-matrix
    // printer: (AColunas − n) / 2 blanks, n being the word's length rounded down to even;
    // nothing is added on the right. An odd column count rounds the blanks down; a word wider
    // than the line gets none.
    static QString centralizaImpressaoMatricial(const QString& APalavra, int AColunas);

    // `AText` without blanks and control characters at both ends, followed by `AChar` as many
    // times as it is shorter than `ATamanho`. A longer text is not cut.
    static QString preencheEspacosDireita(const QString& AText, int ATamanho, const QString& AChar);

    // `AStrOrig` with `ACaract` put in front (`ALado` "E") or behind (anything else) as many
    // times as it is shorter than `AQtdDig`. Nothing is cut.
    static QString insereCaracter(const QString& ALado, const QString& ACaract,
                                  const QString& AStrOrig, int AQtdDig);

    // Without trailing blanks and control characters, and without leading ones and leading
    // zeros, but never without its last character: "000" gives "0", " 00123 " gives "123".
    static QString removeZeros(const QString& AString);

    // An NCM code of exactly eight digits (punctuation ignored) as NNNN.NN.NN; anything else
    // gives the empty text.
    static QString ncmCriaMascara(const QString& ASoNumero);

    // The buyer-presence indicator of an invoice ("1" gives "1 - Operação presencial"); empty
    // for codes other than 0 to 4 and 9.
    static QString indicadorPresenca(const QString& ANumero);
    // Names of sale kinds 0 to 13 and purchase kinds 0 to 5; empty for other codes.
    static QString vendaTipoString(int AVendaTipo);
    static QString compraTipoString(int ATipoCompra);

    // Cut after `Dec` + 1 decimals, then rounded half to even to `Dec` decimals (the ERP's
    // rounding of amounts): 1.2345 gives 1.23 with 2, 1.375 gives 1.38, and 1.005, which a
    // double holds as 1.00499…, gives 1.00. A value with no digits left to round, or a `Dec`
    // beyond ±300, comes back unchanged.
    static double Arredondar(double Valor, int Dec);
    // Up to the next half unit: 2.3 gives 2.5, 2.5 stays, 2.7 gives 3. Whole values stay.
    static double rountToPrecision(double AValor);
    // Cut (toward zero) to `AQtdeCasas` decimals: 1 to 15; 0 or less cuts to a whole number,
    // more than 15 changes nothing a double can hold.
    static double truncDecimal(double AValor, int AQtdeCasas);
    // −1, 0 or 1 after rounding both values to `ACasas` decimals as text formatting does
    // ("1.004" and "1.0" are equal with "2", not with "3"). `ACasas` is a decimal count as
    // text; when it is not one, the values are compared as they are.
    static int compararValores(double AValorOrigem, double AValorComparar, const QString& ACasas);

    // A number from a text with thousands dots, read with the process's decimal separator
    // (LC_NUMERIC, which stands for the user's regional settings): with a decimal comma every
    // "." is a thousands separator and is dropped ("1.234,56" is 1234.56); with a decimal point
    // the dot is the decimal point ("1234.56"). An empty text is 0. Raises platform::Error
    // when the text is not a number.
    static double myTextToFloat(const QString& AValor);

    // Seconds as hours:minutes:seconds, each with at least two digits ("100:00:00").
    static QString secToTime(int ASeg);

    // The date of a year-month-day text with any separators ("2018-02-15"); today (from the
    // program's clock, at midnight) for an empty text, a part that is not a number or a date
    // that does not exist.
    static TDateTime getDateFromString(const QString& AData);

    // The same day one month later with the time of day kept; the month's last day when that
    // day does not exist (31 January gives 28 or 29 February).
    static TDate mesmoDiaMesSeguinte(TDate AData);

    // Whether the text is a date (day/month[/year], "/" between the parts; a two-digit year is
    // taken within 50 years of today, a missing one is this year), a date and time ("dd/MM/yyyy
    // hh:mm[:ss[.zzz]]", or a time alone), a number in the process's number settings, a 32-bit
    // whole number (sign allowed, decimal), or a non-empty run of the digits 0-9.
    static bool strIsDate(const QString& AStr);
    static bool strIsDateTime(const QString& AStr);
    static bool strIsFloat(const QString& AStr);
    static bool strIsInteger(const QString& AStr);
    static bool strIsNumber(const QString& AStr);

    // The cheque number after this one: the last run of digits counts up by one and keeps its
    // width while it can ("000123" → "000124", "CH-0199" → "CH-0200", "A9" → "A10", "99" →
    // "100"); characters after the run stay as they are.
    static QString proximoNumeroCheque(const QString& ANumCheque);

    // Invoice numbers of a second series are the operation number plus 50 000 000.
    // cNFfromNumOper: the offset is added when `ATipoNF` is not 0; −1 when the sum does not fit
    // an int. cNFtoNumOper: the offset is taken off numbers above 50 000 000.
    static int cNFfromNumOper(int ANumOper, int ATipoNF);
    static int cNFtoNumOper(int ACNF);

    // "True" exactly (letter case counts) is true; false gives "False", true "True".
    static bool getBooleanFromString(const QString& ATexto);
    static QString getStringFromBoolean(bool AEstado);

    // ---- System, files and printers (uUtils_sistema.cpp, uUtils_gui.cpp) ---------------------

    // Whether a process runs whose program matches `exeFileName`, without regard to letter case,
    // by bare name ("sleep") or by full path ("/usr/bin/sleep"). A process's program is its
    // executable file, the first word of its command line and, for scripts, the script's name.
    static bool IsRunningProcess(const QString& exeFileName);
    // Whether this is a 64-bit system (the machine the kernel runs on).
    static bool isWindows64();
    // The system's name, version and kernel release joined by " - " ("Debian GNU/Linux - 12 -
    // 6.1.0-18-amd64"), from /etc/os-release.
    static QString winVersion();
    // The name of the user the program runs as; empty when it has none.
    static QString sysUserName();
    // The IPv4 address the host name resolves to, in dotted form; empty when it resolves to none.
    static QString getIP();
    // Whether the computer looks connected: a usable default route exists and `ANome` resolves
    // to an address. Nothing is sent to any host but the name resolver (none at all when the
    // name is in /etc/hosts).
    static bool estaConectado(const QString& ANome = QStringLiteral("a.root-servers.net"));
    // The file's size in kilobytes (bytes / 1024). Raises platform::Error when the file is
    // missing, unreadable or open in some process.
    static double tamanhoArquivo(const QString& AArquivo);
    // Deletes a folder and everything in it, without asking and without moving it to a trash.
    // False when something could not be deleted; an empty path deletes nothing.
    static bool deletarDiretorio(const QString& ACaminho);
    // The file name without its folder and without its extension ("/rel/pedido.fr3" gives
    // "pedido"); a name without extension stays as it is.
    static QString extractFileNameFromPath(const QString& AFilename);

    // Where report and label templates are found. The ERP server is the name in Config.ini
    // ([CONEXAO] "Caminho dos dados"). For "localhost" (any letter case) its folder is the root
    // folder; for another server it is the mount point of that server's Tolvarena share, set in
    // TolvMonitor.ini under [SERVIDORES] with the server's name as key. A server without a mount
    // point is an unreachable share: nothing is found on it, and texts name it as
    // \\server\Tolvarena.
    //
    // The path of `AArquivo`.fr3 in reports/`ADiretorio`/personalizados (a customised template
    // wins) or else in reports/`ADiretorio`; when neither exists, or the server name is empty,
    // the user is told (titled "Atenção") and the result is empty.
    QString existeRelatorioExterno(const QString& AArquivo, const QString& ADiretorio,
                                   const QString& ADescricao) const;
    // The path of a label template: reports/etiquetas/`ANome` when it exists (the standard one
    // wins), else reports/etiquetas/personalizados/`ANome`, existing or not. Empty when the
    // server name is empty.
    static QString carregaEtiqueta(const QString& ANome);
    // Whether this terminal's ERP version ([DIV] VER of Config.ini) equals the server's. True on
    // the server itself (server name "localhost") without reading any version. Otherwise the
    // server's Config.ini is read through the share's mount point (read as empty without one);
    // when they differ the user is told and the result is false.
    bool validaVersaoConfig() const;
    // A copy of the XML file `APathXML`/`AFileXML` without its CDATA markers, as
    // `APathXML`/bkp<name>.xml (name without extension), every line ended by CR LF; the empty
    // text when the file has no CDATA section. The original, and every other file beside it,
    // stays as it is. Shows the progress window and pauses on the program's clock between
    // steps. Raises platform::Error when the file cannot be read or the copy written.
    QString verificaXmlCdata(const QString& APathXML, const QString& AFileXML) const;

    // (widgets) The default printer's name; without a default, the first printer's; without
    // printers "Nenhuma impressora Padrão foi detectada".
    static QString getDefaultPrinterName();
    // (widgets) Makes `Name` this user's default printer (CUPS, through lpoptions). With
    // [CONFIGURACAO] "Forma Padrão SetDefaultPrinter" = "2" in Config.ini the printers are
    // walked with the progress window and an unknown name changes nothing; otherwise an unknown
    // name, or a failure of CUPS, raises platform::Error.
    void setDefaultPrinter(const QString& Name) const;
    // (widgets) Moves the mouse pointer to the point (AX, AY) of `AParent`; nothing without one.
    static void setarMouse(QWidget* AParent, int AX, int AY);
    // (widgets) Brings every tab page that holds `AComponent`, at every nesting level up to its
    // window, to the front.
    static void setarPageControlParent(QWidget* AComponent);

    // Starts the desktop's on-screen keyboard (onboard, else florence) and waits 1.5 s for it to
    // run; tells the user when none is installed or none could be started.
    void abrirTecladoVirtual() const;
    // Starts the desktop's calculator (gnome-calculator, galculator or kcalc, the first one
    // installed); tells the user when none is installed or it could not be started.
    void abrirCalculadora() const;

private:
    ui::Presenter* m_presenter;
};

// Closes the progress window when a scope ends, also when an error leaves it.
class FechaProgresso {
public:
    explicit FechaProgresso(const TdmUtils& utils) : m_utils(utils) {}
    ~FechaProgresso() { m_utils.progressbar(pbFim); }
    FechaProgresso(const FechaProgresso&) = delete;
    FechaProgresso& operator=(const FechaProgresso&) = delete;

private:
    const TdmUtils& m_utils;
};

// The program's single instance, created at start-up in the order of the main program.
extern TdmUtils* dmUtils;
