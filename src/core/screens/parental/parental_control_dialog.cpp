/*
 * Runs the PIN dialog: prepare() takes the mode from the shared values, and submit() then goes
 * through the entry checks, the wait after wrong tries, the comparison with the stored PIN and the
 * hashing of a new one. Comparing and hashing go through offThread, so the dialog can be destroyed
 * while submit() is suspended; a QPointer is tested after each wait. The wrong-try count and the
 * end of the wait live outside the class and are shared by every dialog object.
 */
#include "screens/parental/parental_control_dialog.h"

#include "platform/preferences.h"
#include "session/global_methods_variables.h"
#include "session/parental_pin.h"
#include "util/clock.h"
#include "util/off_thread.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcParental, "zentora.parental")

namespace {
// Wrong tries in a row and the end of the wait, for the whole run (see the class comment).
int g_wrongTries = 0;
// Compared with Clock::nowMs(); 0 means that no wait has been started.
qint64 g_waitUntilMs = 0;

struct Checked
{
    bool matches = false;
    QString rehash; // a PIN found stored as plain text, hashed now
};
} // namespace

ParentalControlDialog::ParentalControlDialog(QObject *parent)
    : QObject(parent)
{ }

ParentalControlDialog::Mode ParentalControlDialog::modeFor(bool screenOpen, const QString &storedPin)
{
    if (screenOpen) return Change;
    return storedPin.isEmpty() ? Create : Unlock;
}

double ParentalControlDialog::heightFraction(Mode mode, bool compact)
{
    switch (mode) {
    case Create:
        return compact ? 0.7 : 0.4;
    case Unlock:
        return compact ? 0.6 : 0.35;
    case Change:
        return compact ? 0.9 : 0.5;
    }
    return 0.5;
}

QString ParentalControlDialog::entryProblem(
    Mode mode, const QString &oldPin, const QString &pin, const QString &confirm, bool pinSet)
{
    if (mode == Change && oldPin.isEmpty()) return QStringLiteral("Enter old password");
    if (pin.isEmpty()) return QStringLiteral("Enter password");
    // Asked for only while no PIN is stored. In Change with a stored PIN an empty confirmation
    // passes here and fails the next check: "1234" against "" gives "Password must be same".
    if (confirm.isEmpty() && !pinSet) return QStringLiteral("Enter confirm password");
    if (mode != Unlock && pin != confirm) return QStringLiteral("Password must be same");
    return {};
}

void ParentalControlDialog::prepare()
{
    const auto &g = GlobalMethodsVarialbles::instance();
    m_mode = modeFor(g.parentalScreenOpen, g.parentalPin);
    Q_EMIT modeChanged();
}

void ParentalControlDialog::save(const QString &oldPin, const QString &pin, const QString &confirm)
{
    submit(oldPin, pin, confirm);
}

void ParentalControlDialog::setBusy(bool busy)
{
    if (m_busy == busy) return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

bool ParentalControlDialog::waiting()
{
    const qint64 left = g_waitUntilMs - Clock::nowMs();
    if (left <= 0) return false;
    // Rounded up, so the text never says 0 seconds: 1 ms left gives 1, and 1001 ms gives 2.
    const qint64 seconds = (left + 999) / 1000;
    Q_EMIT message(seconds == 1
            ? QStringLiteral("Too many wrong PINs: try again in 1 second")
            : QStringLiteral("Too many wrong PINs: try again in %1 seconds").arg(seconds));
    return true;
}

void ParentalControlDialog::wrongTry()
{
    // Four wrong tries only count. The fifth starts the wait and sets the count back to 0, so
    // another five are needed for the next wait.
    if (++g_wrongTries < kMostWrongTries) return;
    g_wrongTries = 0;
    g_waitUntilMs = Clock::nowMs() + kWaitMs;
}

QCoro::Task<bool> ParentalControlDialog::submit(QString oldPin, QString pin, QString confirm)
{
    // A second Save during a check ends here without a message. No co_await lies between this test
    // and setBusy(true), so two runs cannot both get through.
    if (m_busy) co_return false;
    auto &g = GlobalMethodsVarialbles::instance();
    // Mode and stored PIN are copied before the first suspension, since either may change while
    // the worker runs.
    const Mode mode = m_mode;
    const QString stored = g.parentalPin;
    if (const QString problem = entryProblem(mode, oldPin, pin, confirm, !stored.isEmpty());
        !problem.isEmpty()) {
        Q_EMIT message(problem);
        co_return false;
    }
    // Create has no stored PIN to compare with, so the wait does not hold it up.
    if (mode != Create && waiting()) co_return false;

    QPointer<ParentalControlDialog> self(this);
    setBusy(true);
    QString newStored;
    try {
        if (mode != Create) {
            // The typed text is compared with the stored PIN; a plain-text PIN of an earlier
            // installation gets its hash at once when it matches.
            const QString typed = mode == Change ? oldPin : pin;
            // Captures copies and not the dialog, because the work may still run after the dialog
            // is gone.
            auto check = [stored, typed] {
                Checked out;
                out.matches = ParentalPin::matches(stored, typed);
                if (out.matches && !ParentalPin::isHash(stored)) out.rehash = ParentalPin::hash(typed);
                return out;
            };
            const Checked checked = co_await offThread(std::move(check));
            // Members must not be touched after a wait until this test has passed.
            if (!self) co_return false;
            if (!checked.matches) {
                wrongTry();
                setBusy(false);
                Q_EMIT message(mode == Change ? QStringLiteral("Invalid old password!!!")
                                              : QStringLiteral("Invalid password!!!"));
                co_return false;
            }
            g_wrongTries = 0;
            // Empty unless the stored PIN was plain text. Unlock saves this value; Change replaces
            // it with the hash of the new PIN below.
            newStored = checked.rehash;
        }
        if (mode != Unlock) {
            auto make = [pin] { return ParentalPin::hash(pin); };
            newStored = co_await offThread(std::move(make));
            if (!self) co_return false;
        }
    } catch (const std::exception &e) {
        // Never the PIN itself: only what failed.
        qCWarning(lcParental) << "PIN check failed:" << e.what();
        // A failed check is not counted as a wrong try.
        if (self) {
            setBusy(false);
            Q_EMIT message(QStringLiteral("Could not save the PIN"));
        }
        co_return false;
    }
    setBusy(false);
    // A new PIN that cannot be stored is not taken: the dialog stays open (the failure is reported).
    if (!newStored.isEmpty() && !g.savePreference(Pref::ParentalPin, newStored) && mode != Unlock)
        co_return false;
    // openScreen is false after Change, where the screen is already open. A rehash that cannot be
    // saved does not stop an Unlock, as the PIN itself matched.
    Q_EMIT accepted(mode != Change);
    co_return true;
}
