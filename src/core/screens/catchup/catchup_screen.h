#pragma once

#include "screens/common/db_watch.h"
#include "screens/common/list_index.h"
#include "screens/common/list_traits.h"
#include "screens/common/rows_model.h"
#include "state/database_helper.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <QCoro/QCoroTask>

// The catch-up screen's state and steps: the live channels that have an archive, by category, with the
// channel search; choosing a channel opens its archive days (CatchupDateList).
//
// An archive channel is a live row with tvArchive 1 that is not a "FAV" or "RECENT" copy (so a favourite
// counts once) and that is listable (neither it nor its category is locked). The lists keep stored
// order: no sort applies to catch-up.
class CatchupScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(DbHelper *db READ db WRITE setDb NOTIFY dbChanged)
    Q_PROPERTY(RowsModel *catchupCategory READ catchupCategory CONSTANT)
    Q_PROPERTY(RowsModel *catchupChannel READ catchupChannel CONSTANT)
    Q_PROPERTY(int selectedCatIndex READ selectedCatIndex NOTIFY selectionChanged)
    Q_PROPERTY(bool categoriesLoaded READ categoriesLoaded NOTIFY loadsChanged)
    Q_PROPERTY(bool channelsLoaded READ channelsLoaded NOTIFY loadsChanged)

public:
    explicit CatchupScreen(QObject *parent = nullptr);
    ~CatchupScreen() override;

    [[nodiscard]] DbHelper *db() const { return m_db; }
    void setDb(DbHelper *db);

    // The categories with their archive channels' counts ("ALL" first), and the archive channels of the
    // selected category or of the search.
    [[nodiscard]] RowsModel *catchupCategory();
    [[nodiscard]] RowsModel *catchupChannel();
    [[nodiscard]] int selectedCatIndex() const { return m_selectedCatIndex; }
    [[nodiscard]] bool categoriesLoaded() const { return m_categoriesLoaded; }
    [[nodiscard]] bool channelsLoaded() const { return m_channelsLoaded; }

    // The shown lists as records (tests).
    [[nodiscard]] QList<LiveCategory> shownCategories();
    [[nodiscard]] QList<LiveChannel> shownChannels();
    // Recomputes the shown lists now (they are otherwise recomputed once per burst of notifications).
    Q_INVOKABLE void refresh();

    // ---- Steps ------------------------------------------------------------------------------------------
    // Opening: the channels, then the categories; the selection goes to "ALL".
    QCoro::Task<void> open();
    Q_INVOKABLE void start();
    Q_INVOKABLE void chooseCategory(int row);
    // Opens the date list of the shown channel at the row (openDateList).
    Q_INVOKABLE void chooseChannel(int row);

Q_SIGNALS:
    void dbChanged();
    void selectionChanged();
    void loadsChanged();
    // The view pushes CatchupDateList with this channel (its columns as a map).
    void openDateList(const QVariantMap &channel);
    void channelsToTop();

private:
    [[nodiscard]] QVariant channelData(int at, int role) const;

    QPointer<DbHelper> m_db;
    ListIndex<LiveChannel> m_index;
    // The shown categories: "ALL" and the categories that have archive channels, with their counts.
    QList<LiveCategory> m_categoryList;
    RowsModel *m_categories;
    RowsModel *m_channels;
    DbWatch m_watch { this, [this] { refresh(); } };
    int m_selectedCatIndex = 0;
    bool m_categoriesLoaded = false;
    bool m_channelsLoaded = false;
    bool m_started = false;
};
