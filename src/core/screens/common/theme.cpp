/*
 * Creates the single Theme on first use and decides from a window's two sides whether it is
 * compact.
 */
#include "screens/common/theme.h"

#include <algorithm>
#include <cmath>

Theme &Theme::instance()
{
    static auto *theme = new Theme;
    return *theme;
}

bool Theme::isCompact(double width, double height)
{
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) return true;
    return std::min(width, height) <= 600;
}
