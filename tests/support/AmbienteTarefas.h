#pragma once

#include "db/uDM.h"
#include "platform/Clock.h"
#include "settings/uMonitor.h"
#include "support/FtpTestServer.h"
#include "support/SmtpTestServer.h"
#include "support/TestSupport.h"
#include "util/uUtils.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// An installation wired as at start-up against the real servers, for the tasks of the task
// run: a root folder of its own whose Config.ini names the test MariaDB and `bancoPadrao`,
// a TolvMonitor.ini with the database access and the maker's FTP server (the maker's account of
// the test FTP server), the ERP module with its main connection open, the monitor module with
// its alert mail going to the test SMTP server under addresses of its own, a recording
// presenter, and a test clock at `agora`.
namespace testsupport {

class AmbienteTarefas {
public:
    AmbienteTarefas(const QString& bancoPadrao, const QDateTime& agora);
    ~AmbienteTarefas();
    AmbienteTarefas(const AmbienteTarefas&) = delete;
    AmbienteTarefas& operator=(const AmbienteTarefas&) = delete;

    // The variables of every server it needs (MariaDB, FTP, SMTP).
    static QStringList variaveis();

    TestRoot raiz;
    FtpServer ftp;
    SmtpServer smtp;
    platform::TestClock relogio;
    TdmUtils utils;
    RecordingPresenter tela;
    TDM dm;
    TdmMonitor monitor;
    QString destinatario; // the alert recipient of the monitor settings

    // The subjects and the texts of the alerts received so far, oldest first (the text as
    // written by the task, without the HTML around it).
    QStringList assuntos() const;
    QStringList corpos() const;

    // The activity-log lines of a handle for the clock's day, each without its time field.
    QStringList linhasDoLog(int handle) const;

    // The maker's FTP home folder and a path below it.
    QString remoto(const QString& relativo) const;
};

} // namespace testsupport
