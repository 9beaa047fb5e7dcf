#pragma once

#include "guide/epg_guide.h"
#include "platform/preferences.h"
#include "records/model.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

class DbHelper;

// The app-wide values: the active account, the loaded guide, the preference copies and the message bar.
// One object for the process, reachable from C++ (instance()) and from QML (singleton "Globals").
class GlobalMethodsVarialbles : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString userName READ userName NOTIFY accountChanged)
    Q_PROPERTY(QString accountStatus READ accountStatus NOTIFY accountChanged)
    Q_PROPERTY(QString isTrialText READ isTrialText NOTIFY accountChanged)
    Q_PROPERTY(QString maxConnections READ maxConnections NOTIFY accountChanged)
    Q_PROPERTY(QString activeConnections READ activeConnections NOTIFY accountChanged)
    Q_PROPERTY(QString expiryDateText MEMBER expiryDateText NOTIFY accountChanged)
    Q_PROPERTY(QString createdDateText MEMBER createdDateText NOTIFY accountChanged)
    Q_PROPERTY(int liveSortValue MEMBER liveSortValue NOTIFY valuesChanged)
    Q_PROPERTY(int movieSortValue MEMBER movieSortValue NOTIFY valuesChanged)
    Q_PROPERTY(int seriesSortValue MEMBER seriesSortValue NOTIFY valuesChanged)
    Q_PROPERTY(QString timeFormatPattern MEMBER timeFormatPattern NOTIFY valuesChanged)
    Q_PROPERTY(bool parentalScreenOpen MEMBER parentalScreenOpen NOTIFY valuesChanged)
    Q_PROPERTY(QString serverUrl MEMBER serverUrl NOTIFY valuesChanged)
    Q_PROPERTY(double screenWidth MEMBER screenWidth NOTIFY valuesChanged)
    Q_PROPERTY(double screenHeight MEMBER screenHeight NOTIFY valuesChanged)

public:
    static GlobalMethodsVarialbles &instance();

    UserModel userModel;
    UserInfo userInfo = [] {
        UserInfo u;
        u.liveUpdateInDays = u.movieUpdateInDays = u.seriesUpdateInDays = QStringLiteral("24");
        return u;
    }();
    ServerInfo serverInfo;
    // The active account's guide: set by getAllEpg, emptied and rebuilt by a guide install.
    EpgGuide allEpg;

    Preferences *prefs = nullptr;
    int liveSortValue = 0;
    int movieSortValue = 0;
    int seriesSortValue = 0;
    QString timeFormatPattern = QStringLiteral("HH");
    QString parentalPin;
    bool parentalScreenOpen = false;
    QString serverUrl;
    QString epgSourceUrl;
    EpgSource defaultEpgSource;
    QPointer<DbHelper> dashboardDb;
    QString expiryDateText;
    QString createdDateText;
    double screenWidth = 0;
    double screenHeight = 0;

    // The address of a picture of images/ (qrc:/images/ in the app; the source folder in tests).
    Q_INVOKABLE static QUrl image(const QString &name);
    static void setImageBase(const QUrl &base);

    // "dd-MMM-yyyy" (English month) of a Unix time in seconds, in local time.
    Q_INVOKABLE static QString timeStamptoDate(qint64 unixSeconds);
    // Whether the user chose the 12-hour clock ("TIMEFORMAT" "hh").
    [[nodiscard]] bool twelveHourClock() const { return timeFormatPattern == QLatin1String("hh"); }
    // A programme's time in the user's time format: "20:15", or "08:15 PM" on the 12-hour clock. Every
    // screen that shows a programme's time formats it here, so the setting reaches all of them.
    Q_INVOKABLE QString epgDateConvert(const QDateTime &dateTime) const;
    // The clock of the upper panels: "16:05 PM" (the 24-hour clock with its marker), or "04:05 PM".
    [[nodiscard]] QString clockText(const QTime &time) const;
    // Shows the message bar with the text at the bottom of the current screen.
    Q_INVOKABLE void showSnackBar(const QString &text);
    // A write of the user's own data (a favourite, a lock, a resume position, a preference) that failed:
    // a warning in the log, with the reason (redacted), and the message on the message bar.
    Q_INVOKABLE void reportWriteFailure(const QString &message, const QString &reason = QString());

    // Opens the preference store, writes the defaults of missing keys and reads the preferences into
    // the app-wide values (the sort values, the PIN, the time format).
    void loadPreferences();
    // Writes a preference and its app-wide copy (where it has one), telling the screens; a failed write
    // is reported on the message bar. False when the value could not be stored.
    bool savePreference(IntPreference pref, int value);
    bool savePreference(TextPreference pref, const QString &value);

    // The active account's fields for the screens.
    [[nodiscard]] QString userName() const { return userInfo.username.value_or(QString()); }
    [[nodiscard]] QString accountStatus() const { return userInfo.status.value_or(QString()); }
    [[nodiscard]] QString isTrialText() const
    {
        return userInfo.isTrial == QStringLiteral("0") ? QStringLiteral("NO") : QStringLiteral("YES");
    }
    [[nodiscard]] QString maxConnections() const { return userInfo.maxConnections.value_or(QString()); }
    [[nodiscard]] QString activeConnections() const { return userInfo.activeCons.value_or(QString()); }
    // Tells the screens that the active account or the app-wide values changed.
    void announceAccount() { Q_EMIT accountChanged(); }
    void announceValues() { Q_EMIT valuesChanged(); }
    void announceGuide(const QString &accountKey) { Q_EMIT guideInstalled(accountKey); }

Q_SIGNALS:
    void snackBarRequested(const QString &text);
    void accountChanged();
    void valuesChanged();
    // A new guide of that account is stored: screens showing its guide read it again.
    void guideInstalled(const QString &accountKey);
    // timeFormatPattern changed: shown times are formatted again.
    void timeFormatChanged();

private:
    GlobalMethodsVarialbles() = default;
};
