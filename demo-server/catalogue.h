// The demo provider's catalogue: categories, channels, movies, series, episodes and guide.
// Every item is computed on demand from (seed, index), so huge catalogues cost no memory and
// every request sees the same data.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace demo {

struct Category
{
    std::string id;
    std::string name;
};

enum class RatingStyle { Text, Number, Empty };

struct Channel
{
    size_t index = 0;
    int64_t id = 0;
    std::string name;
    std::optional<std::string> categoryId;
    int theme = 0; // picks guide titles: News, Sports, Movies, Kids, Documentary, Music
    std::optional<std::string> epgId;
    bool archive = false;
    int archiveDays = 0;
    bool archiveDaysAsText = false; // servers send tv_archive_duration as "3" or as 3
    bool hasIcon = true;
    bool customSidNull = false;
    int64_t added = 0;
};

struct Movie
{
    size_t index = 0;
    int64_t id = 0;
    std::string title;
    int year = 0;
    std::string name; // "Title (Year)", as servers list it
    std::optional<std::string> categoryId;
    int genre = 0;
    std::string ext;
    RatingStyle ratingStyle = RatingStyle::Text;
    double rating = 0;
    int64_t added = 0;
    bool multiLanguage = false; // two audio languages and a subtitle track
    std::string director, cast, plot, genreText, country;
    int durationSecs = 0;
    int64_t tmdbId = 0;
};

struct Series
{
    size_t index = 0;
    int64_t id = 0;
    std::string title;
    int year = 0;
    std::string name;
    std::optional<std::string> categoryId;
    int genre = 0;
    std::string plot, cast, director, genreText;
    RatingStyle ratingStyle = RatingStyle::Text;
    double rating = 0;
    int backdropStyle = 0; // 0 list, 1 "" (string), 2 null, 3 [] - all seen on real servers
    int64_t lastModified = 0;
    int seasons = 1;
    std::array<int, 3> episodes {}; // per season
    std::string ext;
};

struct Episode
{
    int64_t id = 0;
    size_t seriesIndex = 0;
    int season = 1;
    int number = 1;
    bool numberAsText = false; // episode_num comes as "1" from some servers, 1 from others
    std::string title; // "Series - S01E02 - Name"
    std::string name;
    std::string plot;
    std::string ext;
    int durationSecs = 0;
    int64_t added = 0;
};

struct Programme
{
    int64_t id = 0;
    int64_t start = 0;
    int64_t stop = 0;
    std::string title;
    std::string description;
    std::string category;
};

class Catalogue
{
public:
    struct Sizes
    {
        size_t live = 40;
        size_t movies = 60;
        size_t series = 20;
        std::optional<uint64_t> programmes; // total over all guide channels; unset: whole days
        uint64_t seed = 1;
    };

    static constexpr size_t kMaxItems = 250000;
    static constexpr int kMovieSeconds = 120;
    static constexpr int kEpisodeSeconds = 60;

    explicit Catalogue(const Sizes &sizes);

    const std::vector<Category> &liveCategories() const { return liveCategories_; }
    const std::vector<Category> &vodCategories() const { return vodCategories_; }
    const std::vector<Category> &seriesCategories() const { return seriesCategories_; }

    size_t channelCount() const { return sizes_.live; }
    size_t movieCount() const { return sizes_.movies; }
    size_t seriesCount() const { return sizes_.series; }
    uint64_t seed() const { return sizes_.seed; }
    std::optional<uint64_t> programmeTotal() const { return sizes_.programmes; }

    Channel channel(size_t index) const;
    Movie movie(size_t index) const;
    Series series(size_t index) const;
    std::optional<size_t> channelIndex(int64_t id) const;
    std::optional<size_t> movieIndex(int64_t id) const;
    std::optional<size_t> seriesIndex(int64_t id) const;

    std::vector<Episode> episodes(const Series &series, int season) const;
    std::optional<Episode> episode(int64_t id) const;

    // One UTC day of a channel's programmes: consecutive, 30 to 90 minutes each, from
    // dayStartMinute() of that day up to dayStartMinute() of the next, so the last one usually
    // crosses midnight. A programme belongs to the day it starts on.
    std::vector<Programme> day(const Channel &channel, int64_t dayNumber) const;
    int dayStartMinute(const Channel &channel, int64_t dayNumber) const;

    // What the XMLTV guide holds for a channel: from `firstDay`, either every programme up to the
    // end of `lastDay`, or exactly `count` programmes.
    struct GuideSpan
    {
        int64_t firstDay = 0;
        int64_t lastDay = 0;
        std::optional<uint64_t> count;
    };
    GuideSpan guideSpan(const Channel &channel, int64_t today) const;

private:
    Sizes sizes_;
    int64_t movieBase_ = 1000;
    int64_t episodeBase_ = 2000;
    std::vector<Category> liveCategories_, vodCategories_, seriesCategories_;
    std::vector<uint32_t> guideRank_; // position of each channel among channels with a guide
    uint32_t guideChannels_ = 0;
};

} // namespace demo
