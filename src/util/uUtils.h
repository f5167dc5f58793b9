#pragma once

#include "util/Presenter.h"

#include <QDate>
#include <QString>

// The shared utility module: INI access, formatting and system helpers used by every module,
// and the one door to messages and the progress window.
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

    // The form rules of an e-mail address (uUtils_validadores.cpp); an empty address passes.
    static bool validaEMail(const QString& AEMailIn);

private:
    ui::Presenter* m_presenter;
};

// The program's single instance, created at start-up in the order of the main program.
extern TdmUtils* dmUtils;
