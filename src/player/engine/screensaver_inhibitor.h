#pragma once

#include <QDBusConnection>
#include <QObject>

// Keeps the desktop's screen saver away through org.freedesktop.ScreenSaver on the session bus, where
// there is one. Calls never wait: the cookie of an Inhibit arrives later, and an UnInhibit asked for in
// the meantime is sent as soon as it does.
class ScreenSaverInhibitor : public QObject
{
    Q_OBJECT

public:
    explicit ScreenSaverInhibitor(QObject *parent = nullptr);
    ScreenSaverInhibitor(const QDBusConnection &bus, QObject *parent);
    ~ScreenSaverInhibitor() override;

    void setInhibited(bool on);
    [[nodiscard]] bool wanted() const { return m_wanted; }
    // True while the desktop holds our inhibition.
    [[nodiscard]] bool active() const { return m_cookie != 0; }

Q_SIGNALS:
    void activeChanged(bool active);

private:
    void sendInhibit();
    void sendUnInhibit();

    QDBusConnection m_bus;
    bool m_wanted = false;
    bool m_requestPending = false;
    uint m_cookie = 0;
};
