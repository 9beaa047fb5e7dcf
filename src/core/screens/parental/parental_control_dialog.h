#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

// The PIN dialog of the parental control, in one of three modes: create (no PIN set yet, asked twice),
// unlock (the PIN, once) and change (from the parental-control screen: the old PIN and the new one
// twice). Save checks the entries in a fixed order and shows the first failing check's message; the
// PIN is compared and hashed off the user-interface thread (see session/parental_pin.h).
//
// Five wrong PINs in a row make the dialog refuse every try for 30 seconds, so that a child at the
// keyboard cannot try all four-digit PINs in a few minutes. The count is kept for the whole run: closing
// and opening the dialog again does not reset it.
class ParentalControlDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)
    // While a PIN is being checked or stored: Save does nothing more.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    enum Mode { Create, Unlock, Change };
    Q_ENUM(Mode)

    static constexpr int kMostWrongTries = 5;
    static constexpr qint64 kWaitMs = 30'000;

    explicit ParentalControlDialog(QObject *parent = nullptr);

    [[nodiscard]] Mode mode() const { return m_mode; }
    [[nodiscard]] bool busy() const { return m_busy; }

    // The mode for the present state: change while the parental-control screen exists, else create
    // without a PIN and unlock with one.
    [[nodiscard]] static Mode modeFor(bool screenOpen, const QString &storedPin);
    // The dialog's height as a fraction of the window's.
    [[nodiscard]] Q_INVOKABLE static double heightFraction(Mode mode, bool compact);
    // The message of the first failing check that needs no comparison with the PIN, "" when they pass.
    // The texts count exactly as typed: no trimming.
    [[nodiscard]] static QString entryProblem(
        Mode mode, const QString &oldPin, const QString &pin, const QString &confirm, bool pinSet);

    // Takes the mode from the present state (the dialog opening).
    Q_INVOKABLE void prepare();
    // "Save": a failing check emits message(); a passing one stores what the mode stores and emits
    // accepted(), with openScreen when the parental-control screen is to be shown.
    Q_INVOKABLE void save(const QString &oldPin, const QString &pin, const QString &confirm);
    QCoro::Task<bool> submit(QString oldPin, QString pin, QString confirm);

Q_SIGNALS:
    void modeChanged();
    void busyChanged();
    void message(const QString &text);
    void accepted(bool openScreen);

private:
    void setBusy(bool busy);
    // Whether the wait after too many wrong tries is still running; shows how long it lasts.
    bool waiting();
    void wrongTry();

    Mode m_mode = Create;
    bool m_busy = false;
};
