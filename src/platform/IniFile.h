#pragma once

#include <QString>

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

// Replaces the file atomically, so a crash never leaves half a file; a new file is readable by
// its owner only. Raises platform::Error naming the file when it cannot be written, and for a
// value that holds a line break or that the file's code page cannot represent.
void writeValue(const QString& path, const QString& section, const QString& key,
                const QString& value);

} // namespace platform::ini
