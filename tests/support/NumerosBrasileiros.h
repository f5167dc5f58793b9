#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// The number settings of a locale (LC_NUMERIC) for the process, as on a desktop of that country.
// The locale is built into a private folder with localedef, so the machine needs only its source
// (package "locales"), not the locale itself.
class NumerosDoLocal {
public:
    // `local` as glibc names its source, e.g. "pt_BR" (decimal comma) or "ps_AF" (decimal
    // separator U+066B, neither a point nor a comma).
    explicit NumerosDoLocal(const QString& local);
    NumerosDoLocal(const NumerosDoLocal&) = delete;
    NumerosDoLocal& operator=(const NumerosDoLocal&) = delete;

    bool pronto() const { return m_pronto; }
    const QString& erro() const { return m_erro; }
    // Switches LC_NUMERIC to the locale (UTF-8); false when that fails.
    bool ativar();
    // Back to the C number settings.
    static void desativar();

private:
    QString m_local;
    QTemporaryDir m_pasta;
    bool m_pronto = false;
    QString m_erro;
};

// Brazilian number settings (a decimal comma).
class NumerosBrasileiros : public NumerosDoLocal {
public:
    NumerosBrasileiros() : NumerosDoLocal(QStringLiteral("pt_BR")) {}
};

} // namespace testsupport
