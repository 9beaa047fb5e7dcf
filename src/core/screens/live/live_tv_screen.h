#pragma once

#include "screens/common/list_index.h"
#include "screens/common/list_traits.h"
#include "screens/common/rows_model.h"
#include "screens/live/live_models.h"
#include "state/database_helper.h"
#include "state/playback_source.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <optional>

// The live TV screen's state and steps: the three loads, the category, channel and guide-channel lists,
// choosing a category or a channel, next/previous, zapping by channel number, the sort, the hearts and
// clear marks, and the recording rule of the preview player.
//
// The screen never touches the video engine: it is the playback source of the view's ScreenPlayer, which
// it asks for a stream with openStream() and for the player's release with releasePlayer().
class LiveTVScreen : public PlaybackSource, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(DbHelper *db READ db WRITE setDb NOTIFY dbChanged)
    Q_PROPERTY(int startIndex READ startIndex WRITE setStartIndex NOTIFY startChanged)
    Q_PROPERTY(int startMode READ startMode WRITE setStartMode NOTIFY startChanged)
    Q_PROPERTY(RowsModel *liveCatories READ liveCatories CONSTANT)
    Q_PROPERTY(RowsModel *liveChannels READ liveChannels CONSTANT)
    Q_PROPERTY(RowsModel *liveChannelsForEpg READ liveChannelsForEpg CONSTANT)
    Q_PROPERTY(EpgRowsModel *epgList READ epgList CONSTANT)
    Q_PROPERTY(int selectedCatIndex READ selectedCatIndex NOTIFY selectionChanged)
    Q_PROPERTY(int selectedChannelIndex READ selectedChannelIndex NOTIFY selectionChanged)
    Q_PROPERTY(bool hasChannel READ hasChannel NOTIFY selectionChanged)
    Q_PROPERTY(bool categoriesLoaded READ categoriesLoaded NOTIFY loadsChanged)
    Q_PROPERTY(bool channelsLoaded READ channelsLoaded NOTIFY loadsChanged)
    Q_PROPERTY(bool epgLoaded READ epgLoaded NOTIFY loadsChanged)
    Q_PROPERTY(QString typedNumber READ typedNumber NOTIFY typedNumberChanged)

public:
    // How long a typed channel number waits for its next digit before it zaps.
    static constexpr int kNumberPauseMs = 1500;

    explicit LiveTVScreen(QObject *parent = nullptr);
    ~LiveTVScreen() override;
    QCoro::Task<void> reloadGuide();

    // Made by a view: the view asks for its lists while it is being built, before it starts the opening.
    // The channel lists then wait for the opening's index, built off the UI thread, also when the list
    // is already in memory from an earlier opening.
    void classBegin() override;
    void componentComplete() override { }

    [[nodiscard]] DbHelper *db() const { return m_db; }
    void setDb(DbHelper *db);
    [[nodiscard]] int startIndex() const { return m_startIndex; }
    void setStartIndex(int v);
    [[nodiscard]] int startMode() const { return m_startMode; }
    void setStartMode(int v);

    [[nodiscard]] RowsModel *liveCatories();
    [[nodiscard]] RowsModel *liveChannels();
    [[nodiscard]] RowsModel *liveChannelsForEpg();
    [[nodiscard]] EpgRowsModel *epgList();

    [[nodiscard]] int selectedCatIndex() const { return m_selectedCatIndex; }
    [[nodiscard]] int selectedChannelIndex() const { return m_selectedChannelIndex; }
    [[nodiscard]] bool hasChannel() const { return m_current.has_value(); }
    [[nodiscard]] std::optional<LiveChannel> currentChannel() const { return m_current; }
    [[nodiscard]] bool categoriesLoaded() const { return m_categoriesLoaded; }
    [[nodiscard]] bool channelsLoaded() const { return m_channelsLoaded; }
    [[nodiscard]] bool epgLoaded() const { return m_epgLoaded; }
    [[nodiscard]] QString typedNumber() const { return m_typed; }

    // The shown lists as records (tests, benchmarks).
    [[nodiscard]] QList<LiveChannel> shownChannels();
    [[nodiscard]] QList<LiveCategory> shownCategories();
    [[nodiscard]] QList<LiveChannel> shownEpgChannels();
    // Recomputes the shown lists now (they are otherwise recomputed once per burst of notifications).
    Q_INVOKABLE void refresh();

    // The stream address of a channel: server + "/live/" + user + "/" + pass + "/" + streamId + ".ts".
    [[nodiscard]] QString streamUrl(const LiveChannel &c) const;

    // ---- Steps ------------------------------------------------------------------------------------------
    // Opening: the selection to settle, then the categories, channels and guide loads, in this order.
    // The task ends when all three have ended (failed ones leave their list loading).
    QCoro::Task<void> open();
    Q_INVOKABLE void start();
    Q_INVOKABLE void chooseCategory(int row);
    Q_INVOKABLE void chooseChannel(int row);
    // Next (forward) or previous channel of the shown list.
    Q_INVOKABLE void playNextPrevious(bool forward);
    // A category of the channel list on the player: the lists change, the playing channel does not.
    Q_INVOKABLE void chooseCategoryOnPlayer(int row);
    Q_INVOKABLE void toggleFavourite(int row);
    // The clear mark of a "CONTINUE WATCHING" row: that channel leaves "CONTINUE WATCHING".
    Q_INVOKABLE void clearRecent(int row);
    Q_INVOKABLE void setSortValue(int sort);
    [[nodiscard]] Q_INVOKABLE int sortValue() const;
    // The full guide dialog: a channel's programmes.
    Q_INVOKABLE void chooseEpgChannel(int row);
    // The channel guide button: the guide of the playing channel.
    Q_INVOKABLE void showChannelGuide();
    // The guide lines again for the present time (a tap on the video).
    Q_INVOKABLE void refreshGuide();
    // Channel number zapping: digits collect; Enter or a pause zaps to the shown channel with that num.
    Q_INVOKABLE void typeDigit(int digit);
    Q_INVOKABLE bool commitNumber();
    Q_INVOKABLE void cancelNumber();
    // Leaving: the player goes; the selection is reset.
    Q_INVOKABLE void leave();

    // ---- Recording rule of the preview player ------------------------------------------------------------
    // Whether the playing channel already shows as a "CONTINUE WATCHING" row of the shown list.
    [[nodiscard]] bool currentShownAsRecent();
    // Records the playing channel as recently watched; yields the new value of the gate.
    QCoro::Task<bool> recordCurrent();

    // ---- What the preview player plays ------------------------------------------------------------------
    [[nodiscard]] QString playbackUrl() const override
    {
        return m_current ? streamUrl(*m_current) : QString();
    }
    [[nodiscard]] bool playingRecorded() override { return currentShownAsRecent(); }
    QCoro::Task<bool> recordPlaying() override { return recordCurrent(); }
    void videoTapped() override { refreshGuide(); }
    [[nodiscard]] QString artworkUrl() const override
    {
        return m_current ? m_current->streamIcon.value_or(QString()) : QString();
    }

Q_SIGNALS:
    void dbChanged();
    void startChanged();
    void selectionChanged();
    void loadsChanged();
    void typedNumberChanged();
    // The view brings a row into sight (channels: row; categories: row); channelsToTop after a category.
    void scrollChannelsTo(int row);
    void scrollCategoriesTo(int row);
    void channelsToTop();
    // The full guide dialog and the channel guide dialog.
    void channelGuideRequested();

private:
    // Rows of the first page asked of the file before the whole list is read and indexed.
    static constexpr int kPageRows = 100;

    [[nodiscard]] QVariant channelData(int at, int role) const;
    // The channel at a position of the list the channel rows point into (the first page, or the whole).
    [[nodiscard]] const LiveChannel &channelAt(int position) const;
    [[nodiscard]] ListQuery channelQuery() const;
    void showPage(QList<LiveChannel> page, const ListQuery &query);
    // Builds the index of the loaded list on the thread pool and puts it in place.
    QCoro::Task<void> indexOffThread();
    void showLoads();
    void scheduleRefresh();
    void play(int row, bool withGuide);
    void setSelection(int catIndex, int channelIndex);

    QPointer<DbHelper> m_db;
    int m_startIndex = 0;
    int m_startMode = 0;
    ListIndex<LiveChannel> m_index;
    // While an opening reads the whole list and builds its index, the channel rows show the first page
    // (or nothing) and the index is not asked.
    bool m_indexPending = false;
    QList<LiveChannel> m_page;
    ListQuery m_pageQuery;
    bool m_pageShown = false;
    RowsModel *m_categories;
    RowsModel *m_channels;
    RowsModel *m_epgChannels;
    EpgRowsModel *m_epg;
    bool m_refreshPending = false;
    int m_selectedCatIndex = 0;
    int m_selectedChannelIndex = 0;
    std::optional<LiveCategory> m_selectedCategory;
    std::optional<LiveChannel> m_current;
    QString m_streamBase;
    bool m_categoriesLoaded = false;
    bool m_channelsLoaded = false;
    bool m_epgLoaded = false;
    bool m_started = false;
    QString m_typed;
    QTimer m_numberTimer;
    QMetaObject::Connection m_dbConnection;
};
