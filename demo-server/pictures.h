// Channel logos, posters, covers, backdrops and episode stills, drawn with QPainter so the demo
// catalogue looks like a real one without shipping any artwork.
#pragma once

#include "catalogue.h"

#include <list>
#include <mutex>
#include <optional>
#include <string>

namespace demo {

class Pictures
{
public:
    explicit Pictures(const Catalogue &catalogue)
        : catalogue_(catalogue)
    { }

    // PNG bytes for /images/KIND/ID.png; nullopt when the kind or id is unknown.
    // Kinds: channel, poster (movie), backdrop (movie), cover (series), banner (series
    // backdrop), season (ID = series id * 100 + season), episode.
    std::optional<std::string> png(const std::string &kind, int64_t id);

private:
    const Catalogue &catalogue_;
    std::mutex mutex_; // painting is serialised: fonts and the cache are shared
    std::list<std::pair<std::string, std::string>> cache_; // most recent first
    size_t cacheBytes_ = 0;
};

} // namespace demo
