#pragma once

#include "platform/Result.h"

#include <QString>
#include <QStringList>

// How the window hands work over to the desktop: opening a file with the program the system
// associates with it, and starting a program that lives on by itself. A failure says why the
// program was not started; tests install a launcher that records instead of starting.
namespace app {

class Launcher {
public:
    virtual ~Launcher() = default;
    virtual platform::Status openFile(const QString& path) = 0;
    virtual platform::Status startDetached(const QString& program,
                                           const QStringList& arguments) = 0;
};

// Starts programs as the window runs, as root: only from a place nobody else can change (a bare
// name from the safe PATH, a path when the file and its folders are trusted), with a short named
// environment. Files are opened with xdg-open, found the same way.
class DesktopLauncher final : public Launcher {
public:
    platform::Status openFile(const QString& path) override;
    platform::Status startDetached(const QString& program, const QStringList& arguments) override;
};

} // namespace app
