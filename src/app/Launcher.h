#pragma once

#include <QString>
#include <QStringList>

// How the window hands work over to the desktop: opening a file with the program the system
// associates with it, and starting a program that lives on by itself. Neither result is
// examined by the window's flows; tests install a launcher that records instead of starting.
namespace app {

class Launcher {
public:
    virtual ~Launcher() = default;
    virtual bool openFile(const QString& path) = 0;
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
};

// The desktop's default application for files (xdg-open underneath on Linux) and
// QProcess::startDetached for programs.
class DesktopLauncher final : public Launcher {
public:
    bool openFile(const QString& path) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;
};

} // namespace app
