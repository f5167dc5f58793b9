#pragma once

#include <QList>
#include <QString>

// Settings of the installation, kept in <root>/TolvMonitor.ini: the maker's endpoints and
// secrets and the database access. Nothing of this is built into the program; an empty value
// makes the operation that needs it fail with a clear error.
//
//   [BANCO]          SENHA (stored-password form), PORTA (3306), SOCKET (for a local server),
//                    TEMPOLIMITE (seconds a read or write may take, 300)
//   [FTP]            HOST, USUARIO, SENHA (stored form), PORTA (21)     -- the maker's FTP server
//                    TLS (always, when offered, never; empty: when offered)
//                    CAFILE (extra CA for FTP servers with a private certificate)
//   [EMAIL]          ENDERECO, SENHA (stored form), HOST                -- the no-reply account
//                    SUPORTE (the maker's support mailbox), CAFILE (extra CA for private servers)
//   [DESENVOLVEDOR]  SENHAHASH (salted PBKDF2 of the developers' password)
//   [BACKUP]         MANTER_DIAS (days local archives are kept, 30; 0 keeps everything)
//                    ALERTA_HORAS (hours without a backup sent before the alert, 36; 0 off)
//                    DUMP_PARADO_MIN (minutes a dump may send nothing before it is ended, 30;
//                    a fraction such as 0,5 or 0.5 is allowed)
//                    TESTE_RESTAURACAO_DIAS (days between the companion service's proofs that
//                    the newest local archive of each client restores, 7; 0 off)
struct ConfigInstalacao {
    QString bancoSenha;
    int bancoPorta = 3306;
    QString bancoSocket;
    // How long one read from or write to the database server may take before the connection is
    // given up: a server that accepts and then stalls must not freeze the window, while a
    // report query on a large database is slow but alive.
    int bancoTempoLimiteS = 300;

    QString ftpHost;
    QString ftpUsuario;
    QString ftpSenha;
    int ftpPorta = 21;
    QString ftpTls; // as written; net::ftpTlsDeTexto reads it when a connection is opened
    QString ftpCaArquivo;

    QString emailEndereco;
    QString emailSenha;
    QString emailHost;
    QString emailSuporte;
    QString emailCaArquivo;

    QString senhaDesenvolvedorHash;

    int backupManterDias = 30;
    int backupAlertaHoras = 36;
    // A dump tool stuck on a lock or a dead server must not hold the batch for ever; a large
    // table that the server takes a while to start sending is still alive.
    double backupDumpParadoMin = 30;
    // A proof takes as long as a restore; once a week finds a disk that lies in time.
    int backupTesteRestauracaoDias = 7;

    // A value that could not be taken, for the loading's "Configuracoes" line.
    struct Problema {
        QString descricao; // e.g. "Ler Porta do Banco de Dados da Instalacao"
        QString motivo;
    };
    QList<Problema> problemas;

    // Reads the file; absent keys keep the defaults above. A port that is not a number between 1
    // and 65535, or a time limit that is not a positive number, keeps its default too, and is
    // listed in `problemas`.
    static ConfigInstalacao ler(const QString& caminho);
};
