#pragma once

#include "screens/common/poster_grid_screen.h"

// The series screen: the poster screen over the series. A chosen series opens its information screen
// with the series row's key (its category and series id).
class SeriesScreen : public PosterGridScreenOf<SeriesModel>
{
    Q_OBJECT

public:
    explicit SeriesScreen(QObject *parent = nullptr);
    ~SeriesScreen() override;

    [[nodiscard]] QVariantMap informationProperties(int row) override;
};
