#include "screens/common/poster_grid_screen.h"

Q_LOGGING_CATEGORY(lcPosterGrid, "zentora.posters")

void PosterGridScreen::setDb(DbHelper *db)
{
    if (m_db == db) return;
    if (m_dbConnection) disconnect(m_dbConnection);
    m_db = db;
    m_categories->clear();
    m_items->clear();
    if (db) m_dbConnection = connect(db, &DbHelper::notified, this, &PosterGridScreen::scheduleRefresh);
    Q_EMIT dbChanged();
}

void PosterGridScreen::setStartMode(int v)
{
    if (m_startMode == v) return;
    m_startMode = v;
    Q_EMIT startModeChanged();
}

RowsModel *PosterGridScreen::categories()
{
    if (m_refreshPending) refresh();
    return m_categories;
}

RowsModel *PosterGridScreen::items()
{
    if (m_refreshPending) refresh();
    return m_items;
}

// The shared state notifies several times in one step (and a playing player on each of its events);
// the lists are worked out once, after the step.
void PosterGridScreen::scheduleRefresh()
{
    if (m_refreshPending) return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_refreshPending) refresh();
        },
        Qt::QueuedConnection);
}

void PosterGridScreen::start()
{
    if (m_started) return;
    m_started = true;
    QCoro::connect(open(), this, [] {});
}
