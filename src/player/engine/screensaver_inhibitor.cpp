/*
 * Turns a wanted on or off state into Inhibit and UnInhibit calls on the session bus. setInhibited
 * records the wish and sends a call only while no Inhibit reply is outstanding; the reply handler
 * stores the cookie and then checks the latest wish. A nonzero cookie marks a held inhibition, and
 * sendUnInhibit gives it back.
 */
#include "engine/screensaver_inhibitor.h"

#include "engine/player_engine.h"
#include "engine/session_bus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QObject *parent)
    : ScreenSaverInhibitor(SessionBus::ifAny(), parent)
{ }

ScreenSaverInhibitor::ScreenSaverInhibitor(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{ }

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    if (m_cookie) sendUnInhibit();
}

void ScreenSaverInhibitor::setInhibited(bool on)
{
    if (on == m_wanted) return;
    m_wanted = on;
    if (m_requestPending) return; // the reply handler settles the state
    if (on && !m_cookie)
        sendInhibit();
    else if (!on && m_cookie)
        sendUnInhibit();
}

void ScreenSaverInhibitor::sendInhibit()
{
    // Without a bus the wish is kept but no request becomes pending, so switching off and on again
    // makes a new attempt.
    if (!m_bus.isConnected()) return;
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("Zentora") << QStringLiteral("Playing video");
    m_requestPending = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        // Cleared before the error check, since a flag left set would make setInhibited return
        // early from then on.
        m_requestPending = false;
        QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            // No screen saver service on this desktop: nothing to keep away.
            qCDebug(lcPlayer) << "screen saver inhibition unavailable:" << reply.error().name();
            return;
        }
        m_cookie = reply.value();
        Q_EMIT activeChanged(true);
        // On, then off before the reply: cookie 7 arrives, is stored and reported as active, and
        // is handed back here at once.
        if (!m_wanted) sendUnInhibit();
    });
}

void ScreenSaverInhibitor::sendUnInhibit()
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << m_cookie;
    m_bus.call(call, QDBus::NoBlock);
    m_cookie = 0;
    Q_EMIT activeChanged(false);
}
