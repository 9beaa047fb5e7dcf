#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "state/database_helper.h"

// The settings screen's steps: the automation dialog (how often each section is downloaded again, and a
// download at once), and the time format. The dialogs show the fields of the shared state `db`.
class SettingsScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(DbHelper *db READ db WRITE setDb NOTIFY dbChanged)
    Q_PROPERTY(QStringList intervalLabels READ intervalLabels CONSTANT)
    Q_PROPERTY(bool updating READ updating NOTIFY updatingChanged)

public:
    explicit SettingsScreen(QObject *parent = nullptr);

    [[nodiscard]] DbHelper *db() const { return m_db; }
    void setDb(DbHelper *db);
    // "6 HOURS" .. "7 DAYS", in menu order.
    [[nodiscard]] static QStringList intervalLabels();
    // The hours an interval choice stores in the account; 0 for an index outside the menu.
    [[nodiscard]] static int hoursOf(int index);
    [[nodiscard]] bool updating() const { return m_updating; }

    // A stored last-update text as the automation dialog shows it: "NEVER", or "yyyy-MM-dd HH:mm:ss".
    [[nodiscard]] static QString shownLastUpdate(const QString &stored);

    // Before the automation dialog opens: the chosen interval and the three last updates into db.
    Q_INVOKABLE void openAutomation();
    // The interval of that menu index: its label is the preference, its hours the active account's three
    // intervals.
    Q_INVOKABLE void chooseInterval(int index);
    // "UPDATE NOW" of "live", "movies" or "series".
    Q_INVOKABLE void updateNow(const QString &section);
    QCoro::Task<bool> update(QString section);
    // "hh" (12 hours) or "HH" (24 hours).
    Q_INVOKABLE void chooseTimeFormat(const QString &pattern);

Q_SIGNALS:
    void dbChanged();
    void updatingChanged();
    void updateFinished(const QString &section, bool ok);

private:
    QPointer<DbHelper> m_db;
    bool m_updating = false;
};
