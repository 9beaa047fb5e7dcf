#include "screens/common/navigator.h"

#include "util/memory.h"
#include "util/work_progress.h"

#include <QThreadPool>

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNav, "zentora.nav")

Navigator::Navigator()
{
    m_progressTimer.setInterval(250);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] { setLoaderText(WorkProgress::text()); });
    // Opening a screen or downloading a catalogue frees much of what it allocated on the way (replies,
    // first pages, indexes made anew) in the arenas of the threads that did the work, where glibc keeps
    // it: handed back to the system once things are quiet, off the user-interface thread.
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(5000);
    connect(&m_settleTimer, &QTimer::timeout, this,
        [] { QThreadPool::globalInstance()->start([] { Memory::handFreedBack(); }); });
}

void Navigator::setLoaderText(const QString &text)
{
    if (text == m_loaderText) return;
    m_loaderText = text;
    Q_EMIT loaderTextChanged();
}

Navigator &Navigator::instance()
{
    static auto *nav = new Navigator;
    return *nav;
}

void Navigator::replaceAll(const QString &page, const QVariantMap &properties)
{
    qCDebug(lcNav) << "replace all with" << page;
    settleLater();
    Q_EMIT replaceAllRequested(page, properties);
}

void Navigator::push(const QString &page, const QVariantMap &properties)
{
    qCDebug(lcNav) << "push" << page;
    settleLater();
    Q_EMIT pushRequested(page, properties);
}

void Navigator::pop()
{
    settleLater();
    Q_EMIT popRequested();
}

void Navigator::showLoader()
{
    WorkProgress::reset();
    setLoaderText({});
    m_progressTimer.start();
    m_loaderShown = true;
    Q_EMIT loaderShownChanged();
}

void Navigator::closeLoader()
{
    m_progressTimer.stop();
    settleLater();
    m_loaderShown = false;
    Q_EMIT loaderShownChanged();
}
