/*
 * Page requests go out as signals and no stack is kept, so a request made before anything is
 * connected is lost. Between showing and closing the loader, a timer polls the work's progress
 * text. Page changes and closing the loader also ask for the memory hand-back.
 */
#include "screens/common/navigator.h"

#include "util/work_progress.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNav, "zentora.nav")

Navigator::Navigator()
{
    m_progressTimer.setInterval(250);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] { setLoaderText(WorkProgress::text()); });
}

void Navigator::setLoaderText(const QString &text)
{
    // Most polls may find the same text; only a change notifies the bindings.
    if (text == m_loaderText) return;
    m_loaderText = text;
    Q_EMIT loaderTextChanged();
}

Navigator &Navigator::instance()
{
    // Never deleted, so no destructor runs during exit.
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
    // The last loader's text is still held, and the first poll comes 250 ms later.
    setLoaderText({});
    m_progressTimer.start();
    // A flag, not a count: after two shows, one close hides the loader.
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
