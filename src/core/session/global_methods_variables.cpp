#include "session/global_methods_variables.h"

#include <QLocale>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUi, "zentora.ui")

GlobalMethodsVarialbles &GlobalMethodsVarialbles::instance()
{
    static auto *globals = new GlobalMethodsVarialbles;
    return *globals;
}

namespace {
QUrl &imageBase()
{
    static QUrl base(QStringLiteral("qrc:/images/"));
    return base;
}
} // namespace

QUrl GlobalMethodsVarialbles::image(const QString &name)
{
    return imageBase().resolved(QUrl(name));
}

void GlobalMethodsVarialbles::setImageBase(const QUrl &base)
{
    imageBase() = base;
}

QString GlobalMethodsVarialbles::timeStamptoDate(qint64 unixSeconds)
{
    const QDateTime t = QDateTime::fromSecsSinceEpoch(unixSeconds).toLocalTime();
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(t, QStringLiteral("dd-MMM-yyyy"));
}

void GlobalMethodsVarialbles::showSnackBar(const QString &text)
{
    qCDebug(lcUi).noquote() << "message:" << text;
    Q_EMIT snackBarRequested(text);
}
