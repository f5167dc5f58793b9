#pragma once

#include <QDateTime>
#include <QList>
#include <functional>
#include <mutex>

namespace platform {

// Every "now" and every pause of the program goes through the current clock, so that tests can
// fix the date and see the pauses without waiting for them.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual void sleep(int ms) = 0;
    // Milliseconds from a fixed point, for measuring waits: steady on the system clock, where a
    // change of the wall-clock time must not cut a wait short or make it endless.
    virtual qint64 steadyMs() const = 0;

    QDate today() const { return now().date(); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    void sleep(int ms) override;
    qint64 steadyMs() const override;
};

// A clock for tests: the time is set by hand and a pause returns at once, moving the time
// forward by the pause and recording its length. Safe to use from several threads.
class TestClock final : public Clock {
public:
    explicit TestClock(const QDateTime& inicio = QDateTime(QDate(2018, 1, 5), QTime(9, 0, 0)));

    QDateTime now() const override;
    void sleep(int ms) override;
    qint64 steadyMs() const override;

    void set(const QDateTime& agora);
    QList<int> sleeps() const;
    void clearSleeps();

private:
    mutable std::mutex m_mutex;
    QDateTime m_agora;
    QList<int> m_pausas;
};

// The clock in use: the system clock unless a test has installed another.
Clock& clock();
void setClock(Clock* outro); // nullptr restores the system clock
// The system clock itself, for waits on other programs that no test clock may shorten.
Clock& systemClock();

// A point `limitMs` ahead on a clock.
class Deadline {
public:
    Deadline(Clock& clock, qint64 limitMs);
    bool passed() const;
    qint64 remainingMs() const; // 0 once passed

private:
    const Clock& m_clock;
    qint64 m_end;
};

enum class FirstLook { Now, AfterAPause };

// Every bounded wait of the program: looks at `ready` until it holds, pausing `intervalMs` on
// `clock` between looks, for at most `limitMs` of that clock. True once `ready` held; false when
// the limit has passed, after one last look. With FirstLook::AfterAPause the first look comes
// after a pause, as in "repeat: wait 1 s; until ...".
bool pollUntil(Clock& clock, qint64 limitMs, int intervalMs, const std::function<bool()>& ready,
               FirstLook first = FirstLook::Now);

// Installs a clock for the life of a scope.
class ScopedClock {
public:
    explicit ScopedClock(Clock& c) { setClock(&c); }
    ~ScopedClock() { setClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

// Formats of the program's texts, whatever the process locale: pt-BR long time and date.
QString timeText(const QTime& t);      // HH:mm:ss
QString dateText(const QDate& d);      // dd/MM/yyyy
QTime parseTime(const QString& texto); // invalid QTime when the text is not a time

} // namespace platform
