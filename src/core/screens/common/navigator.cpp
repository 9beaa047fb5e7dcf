#include "screens/common/navigator.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNav, "zentora.nav")

Navigator &Navigator::instance()
{
    static auto *nav = new Navigator;
    return *nav;
}

void Navigator::replaceAll(const QString &page, const QVariantMap &properties)
{
    qCDebug(lcNav) << "replace all with" << page;
    Q_EMIT replaceAllRequested(page, properties);
}

void Navigator::push(const QString &page, const QVariantMap &properties)
{
    qCDebug(lcNav) << "push" << page;
    Q_EMIT pushRequested(page, properties);
}

void Navigator::pop()
{
    Q_EMIT popRequested();
}

void Navigator::showLoader()
{
    m_loaderShown = true;
    Q_EMIT loaderShownChanged();
}

void Navigator::closeLoader()
{
    m_loaderShown = false;
    Q_EMIT loaderShownChanged();
}
