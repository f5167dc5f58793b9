#pragma once

#include <QString>
#include <vector>

// INI files with the rules of the Windows profile-string functions that the installation's files
// were written for: section and key names compare without regard to case; an absent file,
// section or key reads as empty; a read returns at most 2047 characters of a value, up to the end
// of its line; a write creates the file, the section and the key as needed, replaces that one
// value and keeps every other line byte for byte. A file that is not UTF-8 comes from the Windows
// installation and is read and written in Windows-1252.
namespace platform::ini {

constexpr int kMaxValueLength = 2047;

QString readValue(const QString& path, const QString& section, const QString& key);

// What readValue gives back for `value` once written: blanks at either end dropped, at most
// kMaxValueLength characters, nothing from a line break on.
QString valueAsRead(const QString& value);

// Every write of a settings file runs under an advisory lock on `lockFilePath(path)`, from the
// read of the file to the rename of its new version, so that two programs (the window and the
// service) writing at once never lose each other's keys. A writer waits at most kLockWaitMs for
// the other to finish; past that the write fails.
constexpr int kLockWaitMs = 5000;
QString lockFilePath(const QString& path); // `path` + ".lock"

// Replaces the file atomically by a rename, so a crash never leaves half a file; the new version
// is written to an unguessable temporary name beside it, created owner-only and never through a
// link. A new file is readable by its owner only; an existing one keeps its permissions. The
// settings file itself is never reached through a link. Raises platform::Error naming the file
// when it cannot be written, and for a value that holds a line break or that the file's code page
// cannot represent.
void writeValue(const QString& path, const QString& section, const QString& key,
                const QString& value);

// One value of a batch write.
struct Entry {
    QString section;
    QString key;
    QString value;
    // Written only when the key reads as empty now (a first date that later saves keep).
    bool onlyWhenEmpty = false;
};

// Several values under one lock and one rename, in order: all are written or, when one cannot
// be, none. Rules and failures as writeValue.
void writeValues(const QString& path, const std::vector<Entry>& entries);

} // namespace platform::ini
