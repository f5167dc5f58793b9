#include "util/TDateTime.h"

#include <cmath>

namespace datahora {

namespace {

const QDate kDiaZero(1899, 12, 30);
constexpr qint64 kMsPorDia = 86400000;
// About 2.7 million years either way: beyond any calendar the ERP uses, and small enough that
// the whole part always fits the integer it is cast to.
constexpr double kDiasLimite = 1e9;

struct Partes {
    bool valido = false;
    qint64 dias = 0; // calendar days after day zero (negative before it)
    qint64 ms = 0;   // time of day
};

Partes decompor(TDateTime v) {
    if (!std::isfinite(v) || std::fabs(v) >= kDiasLimite) {
        return {};
    }
    const double inteira = std::trunc(v);
    Partes p{true, static_cast<qint64>(inteira), std::llround(std::fabs(v - inteira) * kMsPorDia)};
    if (p.ms >= kMsPorDia) {
        // 23:59:59.9996 and later round to the next day's midnight, whichever the sign.
        p.ms -= kMsPorDia;
        ++p.dias;
    }
    return p;
}

} // namespace

QDate paraQDate(TDateTime AValor) {
    const Partes p = decompor(AValor);
    return p.valido ? kDiaZero.addDays(p.dias) : QDate();
}

QTime paraQTime(TDateTime AValor) {
    const Partes p = decompor(AValor);
    return p.valido ? QTime::fromMSecsSinceStartOfDay(static_cast<int>(p.ms)) : QTime();
}

QDateTime paraQDateTime(TDateTime AValor) {
    const Partes p = decompor(AValor);
    if (!p.valido) {
        return {};
    }
    return QDateTime(kDiaZero.addDays(p.dias),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(p.ms)));
}

TDateTime deQDate(const QDate& AData) {
    return AData.isValid() ? static_cast<double>(kDiaZero.daysTo(AData)) : 0.0;
}

TDateTime deQDateTime(const QDate& AData, const QTime& AHora) {
    if (!AData.isValid()) {
        return 0.0;
    }
    const double dias = static_cast<double>(kDiaZero.daysTo(AData));
    const double fracao =
        AHora.isValid() ? static_cast<double>(AHora.msecsSinceStartOfDay()) / kMsPorDia : 0.0;
    return dias < 0 ? dias - fracao : dias + fracao;
}

TDateTime deQDateTime(const QDateTime& AData) {
    return AData.isValid() ? deQDateTime(AData.date(), AData.time()) : 0.0;
}

} // namespace datahora
