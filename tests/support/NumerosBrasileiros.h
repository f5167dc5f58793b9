#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Brazilian number settings (a decimal comma) for the process, as on a Brazilian desktop. The
// locale is built into a private folder with localedef, so the machine needs only its source
// (package "locales"), not the locale itself.
class NumerosBrasileiros {
public:
    NumerosBrasileiros();
    NumerosBrasileiros(const NumerosBrasileiros&) = delete;
    NumerosBrasileiros& operator=(const NumerosBrasileiros&) = delete;

    bool pronto() const { return m_pronto; }
    const QString& erro() const { return m_erro; }
    // Switches LC_NUMERIC to pt_BR.UTF-8; false when that fails.
    bool ativar();
    // Back to the C number settings.
    static void desativar();

private:
    QTemporaryDir m_pasta;
    bool m_pronto = false;
    QString m_erro;
};

} // namespace testsupport
