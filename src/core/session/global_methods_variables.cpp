/*
 * Holds the process-wide values and tells the screens of their changes by signals. loadPreferences
 * copies the sort values, the PIN and the time format out of the preference store; savePreference
 * later changes such a copy, announces it and writes the store. Programme times and the clock are
 * formatted from the time format kept here, so its change has a signal of its own. Failed writes
 * meet in reportWriteFailure.
 */
#include "session/global_methods_variables.h"

#include "util/redact.h"

#include <QLocale>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUi, "zentora.ui")
Q_LOGGING_CATEGORY(lcUserData, "zentora.userdata")

namespace {
const QString kSettingNotSaved = QStringLiteral("Could not save the setting");
}

GlobalMethodsVarialbles &GlobalMethodsVarialbles::instance()
{
    // Never deleted, so the object stays valid for code that still uses it while the process shuts
    // down.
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
    // Resolving replaces whatever follows the last slash of the base, so a base needs its closing
    // slash: "qrc:/images/" and "a.png" give "qrc:/images/a.png".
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

QString GlobalMethodsVarialbles::epgDateConvert(const QDateTime &dateTime) const
{
    // The leading :: picks the free function; without it the name would find this method.
    return ::epgDateConvert(dateTime.toLocalTime(), timeFormatPattern);
}

QString GlobalMethodsVarialbles::clockText(const QTime &time) const
{
    return QLocale::c().toString(
        time, twelveHourClock() ? QStringLiteral("hh:mm AP") : QStringLiteral("HH:mm AP"));
}

void GlobalMethodsVarialbles::showSnackBar(const QString &text)
{
    qCDebug(lcUi).noquote() << "message:" << text;
    Q_EMIT snackBarRequested(text);
}

void GlobalMethodsVarialbles::reportWriteFailure(const QString &message, const QString &reason)
{
    qCWarning(lcUserData).noquote() << (reason.isEmpty()
            ? message
            : message + QStringLiteral(": ") + Redact::text(reason));
    showSnackBar(message);
}

void GlobalMethodsVarialbles::loadPreferences()
{
    Preferences &store = Preferences::instance();
    prefs = &store;
    // A failure here is only reported: the reads below still run.
    if (!store.writeMissingDefaults()) reportWriteFailure(kSettingNotSaved, store.fileName());
    liveSortValue = store.value(Pref::SortLive);
    movieSortValue = store.value(Pref::SortMovie);
    seriesSortValue = store.value(Pref::SortSeries);
    parentalPin = store.value(Pref::ParentalPin);
    const QString pattern = timeFormatPattern;
    timeFormatPattern = store.value(Pref::TimeFormat);
    if (timeFormatPattern.isEmpty()) timeFormatPattern = QString::fromUtf8(Pref::TimeFormat.fallback);
    announceValues();
    if (timeFormatPattern != pattern) Q_EMIT timeFormatChanged();
}

bool GlobalMethodsVarialbles::savePreference(IntPreference pref, int value)
{
    const auto is = [&](IntPreference p) { return qstrcmp(pref.key, p.key) == 0; };
    if (is(Pref::SortLive)) liveSortValue = value;
    if (is(Pref::SortMovie)) movieSortValue = value;
    if (is(Pref::SortSeries)) seriesSortValue = value;
    // The copy is changed and announced before the write, and it keeps the new value when the
    // write fails.
    announceValues();
    if (Preferences::instance().set(pref, value)) return true;
    reportWriteFailure(kSettingNotSaved, QString::fromLatin1(pref.key));
    return false;
}

bool GlobalMethodsVarialbles::savePreference(TextPreference pref, const QString &value)
{
    const auto is = [&](TextPreference p) { return qstrcmp(pref.key, p.key) == 0; };
    if (is(Pref::ParentalPin)) parentalPin = value;
    // Compared before the assignment below, which would make both sides equal.
    const bool newTimeFormat = is(Pref::TimeFormat) && timeFormatPattern != value;
    if (is(Pref::TimeFormat)) timeFormatPattern = value;
    announceValues();
    if (newTimeFormat) Q_EMIT timeFormatChanged();
    if (Preferences::instance().set(pref, value)) return true;
    reportWriteFailure(kSettingNotSaved, QString::fromLatin1(pref.key));
    return false;
}
