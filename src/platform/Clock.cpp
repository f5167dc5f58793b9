/*
 * Supplies the program's time through one replaceable pointer: clock() hands out the system clock
 * until setClock() installs another, while Deadline and pollUntil measure on the clock passed to
 * them. On the test clock a sleep moves the time itself, so a polling loop reaches its limit
 * almost at once. Times and dates are also written and parsed here in fixed formats.
 */
#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace platform {

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

void SystemClock::sleep(int ms) {
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

qint64 SystemClock::steadyMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TestClock::TestClock(const QDateTime& inicio) : m_agora(inicio) {}

QDateTime TestClock::now() const {
    std::lock_guard lock(m_mutex);
    return m_agora;
}

void TestClock::sleep(int ms) {
    {
        // Held only for the jump, so other threads can read the new time during the real pause
        // below.
        std::lock_guard lock(m_mutex);
        m_pausas.append(ms);
        m_agora = m_agora.addMSecs(ms);
    }
    // The time jumps, but a thread the pause waits for (a service worker) still needs the
    // processor to get anywhere: without a real moment here, a 30 s wait on this clock could run
    // out on a busy machine before the worker started beside it was ever scheduled.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

qint64 TestClock::steadyMs() const {
    std::lock_guard lock(m_mutex);
    // Follows the time set by hand: set() to an earlier moment also lengthens a running Deadline.
    return m_agora.toMSecsSinceEpoch();
}

void TestClock::set(const QDateTime& agora) {
    std::lock_guard lock(m_mutex);
    m_agora = agora;
}

QList<int> TestClock::sleeps() const {
    std::lock_guard lock(m_mutex);
    return m_pausas;
}

void TestClock::clearSleeps() {
    std::lock_guard lock(m_mutex);
    m_pausas.clear();
}

namespace {
SystemClock g_sistema;
// Not owned: an installed clock must outlive its use here.
std::atomic<Clock*> g_atual{&g_sistema};
} // namespace

Clock& clock() {
    return *g_atual.load();
}

void setClock(Clock* outro) {
    g_atual.store(outro != nullptr ? outro : &g_sistema);
}

Clock& systemClock() {
    return g_sistema;
}

Deadline::Deadline(Clock& clock, qint64 limitMs)
    : m_clock(clock), m_end(clock.steadyMs() + limitMs) {}

bool Deadline::passed() const {
    return m_clock.steadyMs() >= m_end;
}

qint64 Deadline::remainingMs() const {
    return std::max<qint64>(0, m_end - m_clock.steadyMs());
}

bool pollUntil(Clock& clock, qint64 limitMs, int intervalMs, const std::function<bool()>& ready,
               FirstLook first) {
    const Deadline deadline(clock, limitMs);
    if (first == FirstLook::AfterAPause) {
        clock.sleep(intervalMs);
    }
    for (;;) {
        if (ready()) {
            return true;
        }
        // Tested after the look, so ready() runs even with a limit of 0. With limit 100 and
        // interval 40 the test clock gives looks at 0, 40, 80 and 120: the last pause is not
        // shortened.
        if (deadline.passed()) {
            return false;
        }
        clock.sleep(intervalMs);
    }
}

QString timeText(const QTime& t) {
    return t.toString(QStringLiteral("HH:mm:ss"));
}

QString dateText(const QDate& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QTime parseTime(const QString& texto) {
    const QString t = texto.trimmed();
    // "9:05" fails the first format for want of seconds and matches the second, as 09:05:00.
    for (const char* formato : {"H:mm:ss", "H:mm", "HH:mm:ss", "HH:mm"}) {
        const QTime hora = QTime::fromString(t, QString::fromLatin1(formato));
        if (hora.isValid()) {
            return hora;
        }
    }
    return {};
}

} // namespace platform
