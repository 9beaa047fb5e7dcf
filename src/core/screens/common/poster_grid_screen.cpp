/*
 * Changing the database empties both lists, and start() opens the screen once.
 */
#include "screens/common/poster_grid_screen.h"

Q_LOGGING_CATEGORY(lcPosterGrid, "zentora.posters")

void PosterGridScreen::setDb(DbHelper *db)
{
    if (m_db == db) return;
    m_db = db;
    // Rows are positions in the old database's lists, so they must not outlive it.
    m_categories->clear();
    m_items->clear();
    m_watch.follow(db);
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
    m_watch.flush();
    return m_categories;
}

RowsModel *PosterGridScreen::items()
{
    m_watch.flush();
    return m_items;
}

void PosterGridScreen::start()
{
    // open() sets m_started too, so start() after it does nothing.
    if (m_started) return;
    m_started = true;
    QCoro::connect(open(), this, [] {});
}
