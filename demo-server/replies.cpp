/*
 * Turns catalogue entries into the JSON bodies of the player API and into the XMLTV guide. Replies
 * about one item, and the category list, are built whole as strings; the channel, movie and series
 * lists and the guide are sources whose next() appends one element per call until it returns
 * false. Those sources keep little more than a position and fetch each entry by index when its
 * turn comes. They hold their own copy of the Context, but only a pointer to the catalogue, so the
 * catalogue must outlive them. Where a field's JSON type varies, the choice comes from the item's
 * own data.
 */
#include "replies.h"

#include "util.h"

#include <algorithm>
#include <functional>

namespace demo {

namespace {

// A JSON list produced one item at a time: "[", the items, "]".
class JsonListSource : public SequentialSource
{
public:
    // `item` appends item `index` (with its running number `num`) and returns false to skip it.
    using Item = std::function<bool(size_t index, int64_t num, std::string &out)>;
    // Only the count and the callback are kept, so anything the callback points to must stay valid
    // until the last call of next().
    JsonListSource(size_t count, Item item)
        : count_(count)
        , item_(std::move(item))
    { }

    // Each successful call appends one piece. If the callback skips every item, the first call
    // gives "[", the second "]" and the third returns false, so the text is still a valid empty
    // list.
    bool next(std::string &out) override
    {
        if (!opened_) {
            opened_ = true;
            out += '[';
            return true;
        }
        // Skipped items are passed over within the same call. index_ moves on for each item tried,
        // num_ only for accepted ones: if item 1 of 0, 1, 2 is skipped, items 0 and 2 get the
        // numbers 1 and 2.
        while (index_ < count_) {
            // The item is built in its own string because the comma must come before it, and
            // whether there is an item at all is known only afterwards.
            std::string piece;
            if (item_(index_++, num_ + 1, piece)) {
                // Tests the accepted count, not index_; otherwise a list whose first items are
                // skipped would start with a comma.
                if (num_++ > 0) {
                    out += ',';
                }
                out += piece;
                return true;
            }
        }
        if (!closed_) {
            closed_ = true;
            out += ']';
            return true;
        }
        return false;
    }
    // An upper bound: the two brackets plus all items, as if the callback skipped none.
    uint64_t pieceCount() const override { return count_ + 2; }

private:
    size_t count_;
    Item item_;
    // Next item to try, counted from 0 over the unfiltered list.
    size_t index_ = 0;
    // Items accepted so far, which is also the "num" of the latest one.
    int64_t num_ = 0;
    bool opened_ = false;
    bool closed_ = false;
};

// The key is written in all three styles and only the type changes: the number as a string, a
// plain number, or an empty string that drops the value.
void rating(Json &j, std::string_view key, RatingStyle style, double value)
{
    switch (style) {
    case RatingStyle::Text: {
        std::string text;
        appendDouble(text, value);
        j.s(key, text);
        break;
    }
    case RatingStyle::Number:
        j.d(key, value);
        break;
    case RatingStyle::Empty:
        j.s(key, "");
        break;
    }
}

// Halves the rating and rounds to one decimal: 7.5 * 5 + 0.5 is 38, and 38 / 10.0 gives 3.8.
// Adding 0.5 before the cast rounds properly only for values that are not negative. An empty
// rating gives 0, to agree with the empty string written by rating().
double fiveBased(RatingStyle style, double value)
{
    return style == RatingStyle::Empty ? 0 : int(value * 5 + 0.5) / 10.0;
}

// Derives month and day from h, so equal arguments give the same date in every reply. For h = 100
// the month is 100 % 12 + 1 = 5 and the day 100 / 12 % 28 + 1 = 9. Days stop at 28 so that the
// date exists in any month, February included.
std::string releaseDate(int year, uint64_t h)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, int(h % 12) + 1, int(h / 12 % 28) + 1);
    return buf;
}

// The path begins with a slash, so ctx.base must not end with one.
std::string image(const Context &ctx, std::string_view kind, int64_t id)
{
    return ctx.base + "/images/" + std::string(kind) + "/" + toString(id) + ".png";
}

// Without a filter everything passes. With one, an item that has no category never matches, not
// even an empty filter string.
bool inCategory(const std::optional<std::string> &itemCategory, const std::optional<std::string> &filter)
{
    return !filter || (itemCategory && *itemCategory == *filter);
}

// Writes the key even without a category, as an empty array, so that the field keeps its type.
void categoryIds(Json &j, const std::optional<std::string> &category)
{
    j.beginArray("category_ids");
    if (category) {
        // std::stoll throws when the text does not start with a number, so category ids must be
        // numeric strings.
        j.i(std::stoll(*category));
    }
    j.endArray();
}

} // namespace

std::string categoriesReply(const std::vector<Category> &categories)
{
    std::string out;
    Json j(out);
    j.beginArray();
    for (const Category &c : categories) {
        j.beginObject().s("category_id", c.id).s("category_name", c.name).i("parent_id", 0).endObject();
    }
    j.endArray();
    return out;
}

// The lambda takes ctx and category by value because it runs after this function has returned,
// each time the source is asked for a piece.
std::unique_ptr<SequentialSource> liveStreamsReply(const Context &ctx, std::optional<std::string> category)
{
    return std::make_unique<JsonListSource>(
        ctx.catalogue->channelCount(), [ctx, category](size_t index, int64_t num, std::string &out) {
            const Channel c = ctx.catalogue->channel(index);
            // Checked before any JSON is written; returning false also keeps the channel from
            // using up a running number.
            if (!inCategory(c.categoryId, category)) {
                return false;
            }
            Json j(out);
            j.beginObject()
                .i("num", num)
                .s("name", c.name)
                .s("stream_type", "live")
                .i("stream_id", c.id)
                .s("stream_icon", c.hasIcon ? image(ctx, "channel", c.id) : std::string())
                .optS("epg_channel_id", c.epgId)
                .s("added", toString(c.added))
                .optS("category_id", c.categoryId);
            // The null or empty string is a property of the channel, so one list can hold both
            // forms.
            if (c.customSidNull) {
                j.null("custom_sid");
            } else {
                j.s("custom_sid", "");
            }
            j.i("tv_archive", c.archive ? 1 : 0).s("direct_source", "");
            // The same day count goes out as text or as a number, depending on the channel;
            // readers have to accept both.
            if (c.archiveDaysAsText) {
                j.s("tv_archive_duration", toString(c.archiveDays));
            } else {
                j.i("tv_archive_duration", c.archiveDays);
            }
            j.endObject();
            return true;
        });
}

// Works like liveStreamsReply(), with the same filter and numbering, but the rating fields change
// shape with the movie's style.
std::unique_ptr<SequentialSource> vodStreamsReply(const Context &ctx, std::optional<std::string> category)
{
    return std::make_unique<JsonListSource>(
        ctx.catalogue->movieCount(), [ctx, category](size_t index, int64_t num, std::string &out) {
            const Movie m = ctx.catalogue->movie(index);
            if (!inCategory(m.categoryId, category)) {
                return false;
            }
            Json j(out);
            j.beginObject()
                .i("num", num)
                .s("name", m.name)
                .s("stream_type", "movie")
                .i("stream_id", m.id)
                .s("stream_icon", image(ctx, "poster", m.id));
            // Both rating fields take the same style: an empty rating is "" here and 0 in
            // "rating_5based".
            rating(j, "rating", m.ratingStyle, m.rating);
            j.d("rating_5based", fiveBased(m.ratingStyle, m.rating))
                .s("added", toString(m.added))
                .optS("category_id", m.categoryId)
                .s("container_extension", m.ext)
                .s("custom_sid", "")
                .s("direct_source", "")
                .endObject();
            return true;
        });
}

namespace {

// Gives the same key four shapes: empty string, null, empty array, or an array with one picture
// URL. Any style other than 1, 2 or 3 gets the picture.
void backdrops(Json &j, const Context &ctx, int style, std::string_view kind, int64_t id)
{
    switch (style) {
    case 1:
        j.s("backdrop_path", "");
        break;
    case 2:
        j.null("backdrop_path");
        break;
    case 3:
        j.beginArray("backdrop_path").endArray();
        break;
    default:
        j.beginArray("backdrop_path").s(image(ctx, kind, id)).endArray();
        break;
    }
}

} // namespace

// The release date is seeded with the hash of the series id, just as in seriesInfoReply(), so the
// list and the detail reply show the same date.
std::unique_ptr<SequentialSource> seriesReply(const Context &ctx, std::optional<std::string> category)
{
    return std::make_unique<JsonListSource>(
        ctx.catalogue->seriesCount(), [ctx, category](size_t index, int64_t num, std::string &out) {
            const Series s = ctx.catalogue->series(index);
            if (!inCategory(s.categoryId, category)) {
                return false;
            }
            Json j(out);
            j.beginObject()
                .i("num", num)
                .s("name", s.name)
                .i("series_id", s.id)
                .s("cover", image(ctx, "cover", s.id))
                .s("plot", s.plot)
                .s("cast", s.cast)
                .s("director", s.director)
                .s("genre", s.genreText)
                .s("releaseDate", releaseDate(s.year, hashOf(uint64_t(s.id))))
                .s("last_modified", toString(s.lastModified));
            rating(j, "rating", s.ratingStyle, s.rating);
            j.d("rating_5based", fiveBased(s.ratingStyle, s.rating));
            backdrops(j, ctx, s.backdropStyle, "banner", s.id);
            j.s("youtube_trailer", "")
                .s("episode_run_time", toString(Catalogue::kEpisodeSeconds / 60))
                .optS("category_id", s.categoryId)
                .endObject();
            return true;
        });
}

// Finds the movie by its id, not by its list position, and builds the whole reply at once. The
// title goes under "name" inside "info", while "movie_data" has the catalogue name there and the
// title separately.
std::string vodInfoReply(const Context &ctx, int64_t vodId)
{
    std::string out;
    Json j(out);
    const auto index = ctx.catalogue->movieIndex(vodId);
    if (!index) {
        // An unknown id still gets valid JSON, but with empty arrays where a found movie has
        // objects, so a reader must check the type before looking up keys.
        return R"({"info":[],"movie_data":[]})";
    }
    const Movie m = ctx.catalogue->movie(*index);
    const std::string poster = image(ctx, "poster", m.id);
    const std::string date = releaseDate(m.year, hashOf(uint64_t(m.id)));
    j.beginObject().beginObject("info");
    j.s("kinopoisk_url", "")
        .i("tmdb_id", m.tmdbId)
        .s("name", m.title)
        .s("o_name", m.title)
        .s("cover_big", poster)
        .s("movie_image", poster)
        .s("release_date", date)
        .s("releasedate", date)
        .i("episode_run_time", m.durationSecs / 60)
        .s("youtube_trailer", "")
        .s("director", m.director)
        .s("actors", m.cast)
        .s("cast", m.cast)
        .s("description", m.plot)
        .s("plot", m.plot)
        .s("age", "12")
        .s("mpaa_rating", "PG-13")
        .s("country", m.country)
        .s("genre", m.genreText)
        .beginArray("backdrop_path")
        .s(image(ctx, "backdrop", m.id))
        .endArray()
        .i("duration_secs", m.durationSecs)
        .s("duration", clockText(m.durationSecs))
        .i("bitrate", 700);
    rating(j, "rating", m.ratingStyle, m.rating);
    j.beginArray("subtitles");
    if (m.multiLanguage) {
        j.s("English");
    }
    j.endArray();
    j.endObject();
    j.beginObject("movie_data")
        .i("stream_id", m.id)
        .s("name", m.name)
        .s("title", m.title)
        .s("year", toString(m.year))
        .s("added", toString(m.added))
        .optS("category_id", m.categoryId);
    categoryIds(j, m.categoryId);
    j.s("container_extension", m.ext).s("custom_sid", "").s("direct_source", "").endObject();
    j.endObject();
    return out;
}

// Builds three parts from one series: an array of seasons, an info object, and episodes grouped by
// season. An unknown id gets the same three keys with empty arrays.
std::string seriesInfoReply(const Context &ctx, int64_t seriesId)
{
    const auto index = ctx.catalogue->seriesIndex(seriesId);
    if (!index) {
        return R"({"seasons":[],"info":[],"episodes":[]})";
    }
    const Series s = ctx.catalogue->series(*index);
    const std::string date = releaseDate(s.year, hashOf(uint64_t(s.id)));
    std::string out;
    Json j(out);
    j.beginObject().beginArray("seasons");
    for (int season = 1; season <= s.seasons; ++season) {
        // Joins series and season into one id: series 7, season 2 gives 702. This stays unique
        // only while a series has fewer than 100 seasons, since season 100 of series 7 would equal
        // 800, the start of series 8.
        const int64_t seasonId = s.id * 100 + season;
        // Each season airs a year after the one before: a series from 2015 has season 3 in 2017.
        // Month and day come from the season id, so they differ from the series date. Seasons
        // count from 1, but the episode counts are indexed from 0.
        j.beginObject()
            .s("air_date", releaseDate(s.year + season - 1, hashOf(uint64_t(seasonId))))
            .i("episode_count", s.episodes[size_t(season - 1)])
            .i("id", seasonId)
            .s("name", "Season " + toString(season))
            .s("overview", "")
            .i("season_number", season)
            .d("vote_average", s.rating)
            .s("cover", image(ctx, "season", seasonId))
            .s("cover_big", image(ctx, "season", seasonId))
            .endObject();
    }
    j.endArray();
    j.beginObject("info")
        .s("name", s.name)
        .s("title", s.title)
        .s("year", toString(s.year))
        .s("cover", image(ctx, "cover", s.id))
        .s("plot", s.plot)
        .s("cast", s.cast)
        .s("director", s.director)
        .s("genre", s.genreText)
        .s("release_date", date)
        .s("releaseDate", date)
        .s("last_modified", toString(s.lastModified));
    rating(j, "rating", s.ratingStyle, s.rating);
    j.d("rating_5based", fiveBased(s.ratingStyle, s.rating));
    backdrops(j, ctx, s.backdropStyle, "banner", s.id);
    j.s("youtube_trailer", "")
        .s("episode_run_time", toString(Catalogue::kEpisodeSeconds / 60))
        .optS("category_id", s.categoryId);
    categoryIds(j, s.categoryId);
    j.i("series_id", s.id).endObject();

    j.beginObject("episodes");
    // Episodes sit in an object keyed by the season number as text, "1", "2" and so on. The loop
    // has the same bounds as the one for "seasons", so each season listed there has its key here.
    for (int season = 1; season <= s.seasons; ++season) {
        j.beginArray(toString(season));
        for (const Episode &e : ctx.catalogue->episodes(s, season)) {
            j.beginObject().s("id", toString(e.id));
            // Chosen per episode, so a single season can mix text and number forms.
            if (e.numberAsText) {
                j.s("episode_num", toString(e.number));
            } else {
                j.i("episode_num", e.number);
            }
            j.s("title", e.title).s("container_extension", e.ext);
            j.beginObject("info")
                .s("release_date", isoDate(e.added))
                .s("plot", e.plot)
                .i("duration_secs", e.durationSecs)
                .s("duration", clockText(e.durationSecs))
                .s("movie_image", image(ctx, "episode", e.id))
                .i("bitrate", 700);
            // Episodes have no rating of their own here; they repeat the series' value and style.
            rating(j, "rating", s.ratingStyle, s.rating);
            j.i("season", e.season).s("cover_big", image(ctx, "episode", e.id)).endObject();
            j.beginArray("subtitles").endArray();
            j.s("custom_sid", "")
                .s("added", toString(e.added))
                .i("season", e.season)
                .s("direct_source", "")
                .endObject();
        }
        j.endArray();
    }
    j.endObject().endObject();
    return out;
}

namespace {

// Real servers disagree on the types of these values; each channel keeps one habit.
enum class FlagStyle { Numbers, Texts, Mixed };

// Goes by the channel's index, so the habit is the same in every reply: index 3 gives numbers, 4
// texts and 5 a mix.
FlagStyle flagStyle(const Channel &c)
{
    return c.index % 3 == 0 ? FlagStyle::Numbers : c.index % 3 == 1 ? FlagStyle::Texts : FlagStyle::Mixed;
}

// Uses a cycle of 2 against the cycle of 3 in flagStyle(), so six channels in a row cover every
// pairing of timestamp and flag types.
bool timestampsAsText(const Channel &c)
{
    return c.index % 2 == 0;
}

// Writes the fields shared by both EPG replies into an object the caller has opened, and leaves it
// open for more. The channel must have a guide id, because epgId is dereferenced unchecked; both
// callers test it first. Title and description are base64, so a reader has to decode them.
void listing(Json &j, const Channel &c, const Programme &p)
{
    j.s("id", toString(p.id))
        .s("epg_id", toString(c.id))
        .s("title", base64(p.title))
        .s("lang", "en")
        .s("start", sqlTime(p.start))
        .s("end", sqlTime(p.stop))
        .s("description", base64(p.description))
        .s("channel_id", *c.epgId);
    if (timestampsAsText(c)) {
        j.s("start_timestamp", toString(p.start)).s("stop_timestamp", toString(p.stop));
    } else {
        j.i("start_timestamp", p.start).i("stop_timestamp", p.stop);
    }
}

void flag(Json &j, std::string_view key, bool value, bool asText)
{
    if (asText) {
        j.s(key, value ? "1" : "0");
    } else {
        j.i(key, value ? 1 : 0);
    }
}

} // namespace

// Walks the catalogue day by day, dropping programmes that ended before the window and stopping
// after the fourth one that is still to start. An unknown stream id gives an empty list, the same
// as a channel without an archive.
std::string simpleDataTableReply(const Context &ctx, int64_t streamId)
{
    constexpr int kComing = 4;
    const auto index = ctx.catalogue->channelIndex(streamId);
    if (!index) {
        return R"({"epg_listings":[]})";
    }
    const Channel c = ctx.catalogue->channel(*index);
    std::string out;
    Json j(out);
    j.beginObject().beginArray("epg_listings");
    // Only archive channels have a table; one of them has no guide id, hence an empty table too.
    if (c.archive && c.epgId) {
        // The listed window and the replayable one can differ. With archiveDays = 1 the table
        // reaches back 3 days, but only programmes that start within the last day can get
        // has_archive.
        const int days = std::max(3, c.archiveDays);
        const int64_t from = ctx.now - int64_t(days) * 86400;
        const int64_t archiveFrom = ctx.now - int64_t(c.archiveDays) * 86400;
        const FlagStyle style = flagStyle(c);
        // Counts programmes that start after now, across day boundaries, because both loops depend
        // on it.
        int coming = 0;
        // From the day before the window: its last programme may run past midnight into it.
        for (int64_t day = ctx.today() - days - 1; day <= ctx.today() + 1 && coming < kComing; ++day) {
            for (const Programme &p : ctx.catalogue->day(c, day)) {
                // A programme that began before the window but ends inside it is kept.
                if (p.stop <= from) {
                    continue;
                }
                // The programme on air has already started and is not counted. The fifth one to
                // come raises the count to 5 and leaves this loop; the outer condition then ends
                // the walk as well.
                if (p.start > ctx.now && ++coming > kComing) {
                    break;
                }
                // The end time is exclusive: at the very second one programme stops and the next
                // starts, only the next is playing, and the first already counts as finished for
                // the archive.
                const bool nowPlaying = p.start <= ctx.now && ctx.now < p.stop;
                const bool archived = p.stop <= ctx.now && p.start >= archiveFrom;
                // In the mixed style the programme id decides, odd ids giving text, so both flags
                // of one listing always have the same type.
                const bool asText = style == FlagStyle::Texts || (style == FlagStyle::Mixed && p.id % 2 == 1);
                j.beginObject();
                listing(j, c, p);
                flag(j, "now_playing", nowPlaying, asText);
                flag(j, "has_archive", archived, asText);
                j.endObject();
            }
        }
    }
    j.endArray().endObject();
    return out;
}

// Lists up to `limit` programmes, beginning with the one on air. An unknown id, a channel without
// a guide id, or a limit of 0 or less gives an empty list. The search ends two days after today,
// so a large limit may not be reached.
std::string shortEpgReply(const Context &ctx, int64_t streamId, int limit)
{
    const auto index = ctx.catalogue->channelIndex(streamId);
    std::string out;
    Json j(out);
    j.beginObject().beginArray("epg_listings");
    if (index) {
        const Channel c = ctx.catalogue->channel(*index);
        int count = 0;
        // Yesterday's last programme may still be on after midnight.
        for (int64_t day = ctx.today() - 1; c.epgId && count < limit && day <= ctx.today() + 2; ++day) {
            for (const Programme &p : ctx.catalogue->day(c, day)) {
                // count++ runs only for programmes that have not ended. It may go past the limit
                // while the rest of the day is scanned, which prints nothing more and stops the
                // outer loop.
                if (p.stop > ctx.now && count++ < limit) {
                    j.beginObject();
                    listing(j, c, p);
                    j.endObject();
                }
            }
        }
    }
    j.endArray().endObject();
    return out;
}

namespace {

// The guide, channel elements first, then every channel's programmes in time order. One piece
// per element, so memory stays flat whatever the size.
class XmltvSource : public SequentialSource
{
public:
    explicit XmltvSource(Context ctx)
        : ctx_(std::move(ctx))
    {
        const auto &cat = *ctx_.catalogue;
        // Estimated for the "cut" fault and the small-reply check: about 24 programmes a day.
        uint64_t programmes = cat.programmeTotal().value_or(0);
        // Without a fixed total, the first channel's span stands in for all of them: 10 days and
        // 50 channels give 10 * 24 * 50 = 12000.
        if (!cat.programmeTotal() && cat.channelCount() > 0) {
            const auto span = cat.guideSpan(cat.channel(0), ctx_.today());
            programmes = uint64_t(span.lastDay - span.firstDay + 1) * 24 * cat.channelCount();
        }
        // The 2 stands for header and footer. Channels without a guide id are counted too, though
        // they produce nothing; next() itself does not read this figure.
        pieces_ = 2 + cat.channelCount() + programmes;
    }

    // A small state machine: phase_ says which part of the document comes next, and the other
    // members remember the place within it. Each call appends one element and returns, so the
    // phases must run in this order for the XML to be well formed.
    bool next(std::string &out) override
    {
        const Catalogue &cat = *ctx_.catalogue;
        switch (phase_) {
        case Phase::Header:
            out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
                   "<tv generator-info-name=\"Zentora demo server\" generator-info-url=\"";
            appendXmlText(out, ctx_.base);
            out += "/\">\n";
            phase_ = Phase::Channels;
            return true;
        case Phase::Channels:
            // Channels without a guide id are skipped here and again in startChannel(), so no
            // programme refers to a channel that was not declared.
            while (channel_ < cat.channelCount()) {
                const Channel c = cat.channel(channel_++);
                if (!c.epgId) {
                    continue;
                }
                out += "  <channel id=\"";
                appendXmlText(out, *c.epgId);
                out += "\">\n    <display-name>";
                appendXmlText(out, c.name);
                out += "</display-name>\n";
                if (c.hasIcon) {
                    out += "    <icon src=\"";
                    appendXmlText(out, ctx_.base + "/images/channel/" + toString(c.id) + ".png");
                    out += "\"/>\n";
                }
                out += "  </channel>\n";
                return true;
            }
            // channel_ is used again for the second pass, so it has to go back to 0 before
            // startChannel() loads the first channel.
            phase_ = Phase::Programmes;
            channel_ = 0;
            startChannel();
            // No channel was left to write, so the same call goes on to the first programme
            // instead of returning an empty piece.
            [[fallthrough]];
        case Phase::Programmes:
            while (channel_ < cat.channelCount()) {
                // An empty current_ means a channel without a guide id. When left_ is set, the
                // channel ends once that many programmes are written; otherwise its last day ends
                // it.
                if (current_ && (!left_ || *left_ > 0)) {
                    // Loads one day at a time, once the previous one is used up. With a programme
                    // count set, lastDay is ignored and loading goes on until the count is
                    // reached. A day that comes back empty ends the channel.
                    if (slot_ >= dayList_.size() && (left_ || day_ <= span_.lastDay)) {
                        dayList_ = cat.day(*current_, day_++);
                        slot_ = 0;
                    }
                    if (slot_ < dayList_.size()) {
                        if (left_) {
                            --*left_;
                        }
                        appendProgramme(out, dayList_[slot_++]);
                        return true;
                    }
                }
                // Reached only when the current channel has nothing more; the loop then tries the
                // next one within the same call.
                ++channel_;
                startChannel();
            }
            phase_ = Phase::Footer;
            [[fallthrough]];
        case Phase::Footer:
            out += "</tv>\n";
            phase_ = Phase::Done;
            return true;
        case Phase::Done:
            return false;
        }
        return false;
    }

    uint64_t pieceCount() const override { return pieces_; }

private:
    enum class Phase { Header, Channels, Programmes, Footer, Done };

    // Prepares the channel at channel_ for the programme pass. Old state is cleared first, so a
    // channel that is past the end or has no guide id leaves current_ empty and next() moves on.
    void startChannel()
    {
        current_.reset();
        dayList_.clear();
        slot_ = 0;
        if (channel_ >= ctx_.catalogue->channelCount()) {
            return;
        }
        Channel c = ctx_.catalogue->channel(channel_);
        if (!c.epgId) {
            return;
        }
        span_ = ctx_.catalogue->guideSpan(c, ctx_.today());
        day_ = span_.firstDay;
        left_ = span_.count;
        // Escaped once per channel, because the id is repeated in every programme element.
        epgId_.clear();
        appendXmlText(epgId_, *c.epgId);
        // Must come last: the move empties c, and the lines above still read it.
        current_ = std::move(c);
    }

    // epgId_ goes in as it is, being escaped already; a second pass would turn "&amp;" into
    // "&amp;amp;". The other texts are escaped here.
    void appendProgramme(std::string &out, const Programme &p)
    {
        out += "  <programme start=\"";
        out += xmltvTime(p.start);
        out += "\" stop=\"";
        out += xmltvTime(p.stop);
        out += "\" channel=\"";
        out += epgId_;
        out += "\">\n    <title lang=\"en\">";
        appendXmlText(out, p.title);
        out += "</title>\n    <desc lang=\"en\">";
        appendXmlText(out, p.description);
        out += "</desc>\n    <category lang=\"en\">";
        appendXmlText(out, p.category);
        out += "</category>\n  </programme>\n";
    }

    Context ctx_;
    Phase phase_ = Phase::Header;
    // Next channel to declare in the first pass, then the channel being written in the second.
    size_t channel_ = 0;
    uint64_t pieces_ = 0;
    std::optional<Channel> current_;
    Catalogue::GuideSpan span_;
    // Programmes still to write for this channel; empty when the day span sets the limit instead.
    std::optional<uint64_t> left_;
    // Next day to load, so one past the day held in dayList_.
    int64_t day_ = 0;
    std::vector<Programme> dayList_;
    size_t slot_ = 0;
    std::string epgId_;
};

} // namespace

std::unique_ptr<SequentialSource> xmltvReply(const Context &ctx)
{
    return std::make_unique<XmltvSource>(ctx);
}

} // namespace demo
