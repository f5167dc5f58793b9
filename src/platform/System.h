#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Facts about the computer and its processes, read without side effects.
namespace platform {

// A running process as the system names it.
struct ProcessEntry {
    qint64 pid = 0;
    QString executable; // full path of the program file; empty when it may not be read
    QString argv0;      // first word of the command line, as the process was started
    QString name;       // the kernel's short name (a script's name for scripts), at most 15 chars
};

// The start time of process `pid` as the kernel counts it (field 22 of /proc/<pid>/stat), which
// tells a live process from a later one that got the same number; empty when it does not run.
// A name made of the process id and this outlives a killed process only until someone checks.
QString inicioDoProcesso(const QString& pid);

// Every process that can be seen; processes that end while being read are left out.
QList<ProcessEntry> runningProcesses();

// The key=value pairs of an os-release file, quotes and escapes removed. With an empty path,
// /etc/os-release, else /usr/lib/os-release; an unreadable file gives an empty map.
QMap<QString, QString> osRelease(const QString& path = {});
QString kernelRelease();
bool is64BitSystem();

// The name of the effective user; $USER or $LOGNAME when the user database has no entry.
QString userName();

// The first IPv4 address `host` resolves to, in dotted form; empty when it resolves to none.
QString ipv4Address(const QString& host);
// Whether `host` resolves to some address.
bool resolves(const QString& host);
// Whether a usable default route (IPv4 or IPv6) exists in the kernel's routing tables, given
// in the /proc/net/route and /proc/net/ipv6_route formats.
bool hasDefaultRoute(const QString& ipv4Table = QStringLiteral("/proc/net/route"),
                     const QString& ipv6Table = QStringLiteral("/proc/net/ipv6_route"));

} // namespace platform
