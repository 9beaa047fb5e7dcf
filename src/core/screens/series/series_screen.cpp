#include "screens/series/series_screen.h"

SeriesScreen::SeriesScreen(QObject *parent)
    : PosterGridScreenOf<SeriesModel>(parent)
{ }

SeriesScreen::~SeriesScreen() = default;

QVariantMap SeriesScreen::informationProperties(int row)
{
    const SeriesModel *s = itemAt(row);
    if (!s) return {};
    // The row is looked up again by its key at each use: the player rewrites it (a "CONTINUE WATCHING"
    // row follows the episode last watched) while the information screen waits under it.
    return { { QStringLiteral("seriesCategoryId"), s->categoryId.value_or(QString()) },
        { QStringLiteral("seriesId"), double(s->seriesId) } };
}
