#pragma once

#include "guide/archive_listing.h"
#include "records/model.h"
#include "screens/common/rows_model.h"
#include "state/database_helper.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

// The archive of one live channel: asks the server for its listing ("get_simple_data_table"), lists its
// days (newest first, in catchupDateList) and the shows of the chosen day (in showList), and opens the
// catch-up player on a show.
//
// A listing that cannot be had (no answer, not a listing, nothing archived) closes the screen with a
// message, so the user is not left on an empty one.
class CatchupDateList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(DbHelper *db READ db WRITE setDb NOTIFY dbChanged)
    Q_PROPERTY(QVariantMap channel READ channel WRITE setChannel NOTIFY channelChanged)
    Q_PROPERTY(QString channelName READ channelName NOTIFY channelChanged)
    Q_PROPERTY(RowsModel *days READ days CONSTANT)
    Q_PROPERTY(RowsModel *shows READ shows CONSTANT)
    Q_PROPERTY(int selectedDayIndex READ selectedDayIndex NOTIFY selectionChanged)

public:
    static inline const QString kNoCatchup = QStringLiteral("No catch-up available for this channel");

    explicit CatchupDateList(QObject *parent = nullptr);
    ~CatchupDateList() override;

    [[nodiscard]] DbHelper *db() const { return m_db; }
    void setDb(DbHelper *db);
    // The channel chosen, as its columns (CatchupScreen::openDateList).
    [[nodiscard]] QVariantMap channel() const;
    void setChannel(const QVariantMap &channel);
    [[nodiscard]] QString channelName() const;
    [[nodiscard]] RowsModel *days() const { return m_days; }
    [[nodiscard]] RowsModel *shows() const { return m_shows; }
    [[nodiscard]] int selectedDayIndex() const { return m_selectedDayIndex; }

    // ---- Steps ------------------------------------------------------------------------------------------
    // Shows the loader, asks for the listing and lists its days and the shows of the newest; closes the
    // loader. False (and closeRequested) when there is nothing to list.
    QCoro::Task<bool> open();
    Q_INVOKABLE void start();
    Q_INVOKABLE void chooseDay(int row);
    // Opens the player on the show at the row of the show list (openPlayer).
    Q_INVOKABLE void chooseShow(int row);

    // The show of a programme: its texts, its decoded title and its start and end times.
    static Show showOf(const ArchiveListing::Programme &p);

Q_SIGNALS:
    void dbChanged();
    void channelChanged();
    void selectionChanged();
    // The view leaves the screen (back to the channel grid).
    void closeRequested();
    // The view pushes CatchupPlayerScreen with these properties: channel, dateEntry, show, dayIndex,
    // showIndex.
    void openPlayer(const QVariantMap &properties);
    void showsToTop();

private:
    void showDays();
    void showShows();

    QPointer<DbHelper> m_db;
    std::optional<LiveChannel> m_channel;
    QList<ArchiveListing::Day> m_listing;
    RowsModel *m_days;
    RowsModel *m_shows;
    int m_selectedDayIndex = 0;
    bool m_started = false;
};
