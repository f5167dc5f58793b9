/*
 * Finds and changes the user's default printer, and moves the mouse and the visible tabs to a
 * given widget. setDefaultPrinter reads its mode from the ERP's configuration on each call; both
 * modes end in tornarPadrao, which runs lpoptions, blocks until it ends and reports failure by
 * throwing platform::Error.
 */
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "util/uUtils.h"

#include <QCursor>
#include <QList>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QWidget>

namespace {

// The default printer is a per-user CUPS setting (~/.cups/lpoptions), like the per-user default
// of Windows; lpoptions is the tool that keeps that file.
void tornarPadrao(const QString& impressora) {
    const QString lpoptions = QStandardPaths::findExecutable(QStringLiteral("lpoptions"));
    if (lpoptions.isEmpty()) {
        throw platform::Error(QStringLiteral("Não foi possível definir a impressora padrão: o "
                                             "programa lpoptions (pacote cups-client) não está "
                                             "instalado."));
    }
    QProcess processo;
    processo.start(lpoptions, {QStringLiteral("-d"), impressora});
    // False covers both a timeout after 30 seconds and a program that did not start, so the exit
    // status and code are looked at only after a true result.
    const bool terminou = processo.waitForFinished(30000);
    if (!terminou || processo.exitStatus() != QProcess::NormalExit || processo.exitCode() != 0) {
        QString motivo = QString::fromLocal8Bit(processo.readAllStandardError()).trimmed();
        if (motivo.isEmpty()) {
            // The reason must be taken before the kill below, which would replace the process's
            // own error text.
            motivo = terminou ? QStringLiteral("código de saída %1").arg(processo.exitCode())
                              : processo.errorString();
        }
        if (!terminou) {
            processo.kill();
            processo.waitForFinished(1000);
        }
        throw platform::Error(
            QStringLiteral("Não foi possível definir a impressora padrão \"%1\": %2")
                .arg(impressora, motivo));
    }
}

} // namespace

QString TdmUtils::getDefaultPrinterName() {
    const QString padrao = QPrinterInfo::defaultPrinterName();
    if (!padrao.isEmpty()) {
        return padrao;
    }
    // Without a default the printer object settles on the first printer of the list.
    const QStringList impressoras = QPrinterInfo::availablePrinterNames();
    // With no printer at all the caller gets this message in place of a name, so testing for an
    // empty text does not detect it.
    return impressoras.isEmpty() ? QStringLiteral("Nenhuma impressora Padrão foi detectada")
                                 : impressoras.first();
}

void TdmUtils::setDefaultPrinter(const QString& Name) const {
    const QString forma =
        platform::ini::readValue(platform::erpConfigPath(), QStringLiteral("CONFIGURACAO"),
                                 QStringLiteral("Forma Padrão SetDefaultPrinter"));
    const QStringList impressoras = QPrinterInfo::availablePrinterNames();
    if (forma == QLatin1String("2")) {
        progressbar(pbInicia, QStringLiteral("Definindo Impressora Padrão..."),
                    QStringLiteral("Copy"), 0, 0, static_cast<int>(impressoras.size()), 0);
        // Must be a named variable: it lives to the end of the block, so its destructor also runs
        // when tornarPadrao throws.
        const FechaProgresso fecha(*this);
        for (const QString& impressora : impressoras) {
            progressbar(pbPos, {}, {}, 1);
            // In this mode a name missing from the list changes nothing and raises no error,
            // unlike the check below.
            if (impressora == Name) {
                tornarPadrao(Name);
            }
        }
        return;
    }
    if (!impressoras.contains(Name)) {
        throw platform::Error(QStringLiteral("O nome da impressora é inválido: \"%1\".").arg(Name));
    }
    tornarPadrao(Name);
}

void TdmUtils::setarMouse(QWidget* AParent, int AX, int AY) {
    if (AParent != nullptr) {
        QCursor::setPos(AParent->mapToGlobal(QPoint(AX, AY)));
    }
}

void TdmUtils::setarPageControlParent(QWidget* AComponent) {
    QList<QWidget*> cadeia;
    for (QWidget* w = AComponent != nullptr ? AComponent->parentWidget() : nullptr; w != nullptr;
         w = w->parentWidget()) {
        // Prepending puts the outermost ancestor first, so outer tabs are switched before inner
        // ones. The walk ends at the component's own window.
        cadeia.prepend(w);
        if (w->isWindow()) {
            break;
        }
    }
    QTabWidget* abas = nullptr;
    for (QWidget* w : cadeia) {
        if (auto* outras = qobject_cast<QTabWidget*>(w)) {
            // Remembered across levels because a page is not a direct child of its QTabWidget: an
            // internal stack lies between, for which indexOf gives -1.
            abas = outras;
        } else if (abas != nullptr && abas->indexOf(w) >= 0) {
            abas->setCurrentWidget(w);
        }
    }
}
