/*
 * Turns a chosen row of the movie grid into the property map its information screen opens with;
 * loading and selection come from the poster grid base.
 */
#include "screens/movies/movies_screen.h"

MoviesScreen::MoviesScreen(QObject *parent)
    : PosterGridScreenOf<MovieModel>(parent)
{ }

MoviesScreen::~MoviesScreen() = default;

QVariantMap MoviesScreen::informationProperties(int row)
{
    const MovieModel *m = itemAt(row);
    if (!m) return {};
    // A selected category without an id gives an empty string; the database helper is asked only
    // when none is selected.
    const auto selected = selectedCategory();
    return { { QStringLiteral("movieCategoryId"), m->categoryId.toString() },
        { QStringLiteral("streamId"), double(m->streamId) },
        { QStringLiteral("categoryId"),
            selected ? selected->categoryId.value_or(QString()) : m_db->selectMovieCategory() },
        { QStringLiteral("moviePosition"), row },
        { QStringLiteral("categoryPosition"), m_selectedCatIndex } };
}
