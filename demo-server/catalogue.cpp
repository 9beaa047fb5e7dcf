/*
 * Makes up a provider's channels, films, series, episodes and TV guide by hashing the seed, a salt
 * and an item number, with hand-written tables for the first entries of each list. The constructor
 * clamps the sizes, fixes the id ranges and builds the category lists, which the item methods then
 * index, so it has to finish those before it asks for a channel. The id lookups undo the same
 * arithmetic that gave out the ids. For the guide, guideSpan() says where a channel's listing
 * begins and how long it is, and day() fills one day from the channel's theme. After construction
 * the shared state is only read.
 */
#include "catalogue.h"

#include "util.h"

#include <algorithm>
#include <cctype>

namespace demo {

namespace {

// Salts keep the hash streams of different kinds of items apart.
enum Salt : uint64_t {
    // These values feed every item hash, so changing one changes all the generated data of that
    // kind for the same seed.
    kChannelSalt = 11,
    kMovieSalt = 12,
    kSeriesSalt = 13,
    kEpisodeSalt = 14,
    kGuideSalt = 15
};

// The position in this list is the theme number. kChannels, kLeads, kTopics and the switch in
// day() rely on the same order, so a theme can't be moved or inserted here alone.
const char *const kLiveThemes[] = { "News", "Sports", "Movies", "Kids", "Documentary", "Music" };
// kMovieGenreText and kMoviePlots are indexed by the same genre number and need one entry for each
// entry here, in this order.
const char *const kVodGenres[] = { "Action", "Comedy", "Drama", "Family", "Science Fiction", "Thriller" };
// Shares its order with kSeriesGenreText and kSeriesPlots.
const char *const kSeriesGenres[] = { "Drama", "Comedy", "Crime", "Kids", "Documentary" };

struct CuratedChannel
{
    const char *name;
    // Index into kLiveThemes. channel() also adds 1 to it to get the category id.
    int theme;
};

// Row order matters: channel() singles out row 6 (no guide), row 17 (no icon) and the last two
// rows (no category), and dayStartMinute() singles out row 0. Inserting a row moves these special
// cases to other channels.
const CuratedChannel kChannels[] = {
    { "Zentora News", 0 },
    { "World Report 24", 0 },
    { "Metro News", 0 },
    { "Capital Business", 0 },
    { "Global Weather", 0 },
    { "Parliament Live", 0 },
    { "Evening Herald TV", 0 },
    { "Sport One", 1 },
    { "Arena Sports", 1 },
    { "Goal TV", 1 },
    { "Racing Channel", 1 },
    { "Tennis World", 1 },
    { "Extreme Sports", 1 },
    { "Golf Plus", 1 },
    { "Classic Cinema", 2 },
    { "Premiere Movies", 2 },
    { "Action Max", 2 },
    { "Comedy Lounge", 2 },
    { "Drama House", 2 },
    { "Thriller Nights", 2 },
    { "Café Cinéma", 2 },
    { "Cartoon Town", 3 },
    { "Little Stars", 3 },
    { "Family Fun", 3 },
    { "Junior Science", 3 },
    { "Storytime TV", 3 },
    { "Toon Planet", 3 },
    { "Planet Wild", 4 },
    { "History Now", 4 },
    { "Ocean Explorer", 4 },
    { "Travel Atlas", 4 },
    { "Engineering Marvels", 4 },
    { "Food & Travel", 4 },
    { "Science Today", 4 },
    { "Hit Music TV", 5 },
    { "Rock Arena", 5 },
    { "Jazz Lounge", 5 },
    { "Classical Hall", 5 },
    { "Country Roads TV", 5 },
    { "Dance Floor", 5 },
};

// Used for both films and series, so what the genre number means depends on the table the row is
// in.
struct CuratedTitle
{
    const char *title;
    int year;
    // Index into kVodGenres for rows of kMovies and into kSeriesGenres for rows of kSeries.
    int genre;
};

// The first movie is the one with two audio languages and subtitles.
const CuratedTitle kMovies[] = {
    { "The Long Voyage", 2019, 2 },
    { "Iron Horizon", 2018, 0 },
    { "Weekend at the Lake House", 2013, 1 },
    { "The Treehouse Club", 2015, 3 },
    { "Signal from Europa", 2020, 4 },
    { "The Seventh Witness", 2018, 5 },
    { "Last Stand at Redwater", 2016, 0 },
    { "My Neighbour the Astronaut", 2020, 1 },
    { "Letters from the Coast", 2014, 2 },
    { "Penguin Parade", 2019, 3 },
    { "The Last Colony", 2017, 4 },
    { "Cold Trail", 2016, 5 },
    { "Velocity", 2020, 0 },
    { "The Wedding Planners", 2011, 1 },
    { "A Quiet Winter", 2017, 2 },
    { "Max and the Moon Rocket", 2021, 3 },
    { "Quantum Drift", 2019, 4 },
    { "Night Train to Prague", 2014, 5 },
    { "The Harbour Job", 2015, 0 },
    { "Office Hours", 2018, 1 },
    { "The Lighthouse Keeper's Daughter", 2012, 2 },
    { "The Great Cookie Contest", 2017, 3 },
    { "Red Planet Rising", 2015, 4 },
    { "The Glass House", 2019, 5 },
    { "Stormbreak", 2021, 0 },
    { "Uncle Frank's Big Day", 2016, 1 },
    { "Broken Strings", 2020, 2 },
    { "Sammy's Summer Farm", 2014, 3 },
    { "Echoes of Tomorrow", 2021, 4 },
    { "Vanishing Point Road", 2021, 5 },
    { "Crossfire Alley", 2014, 0 },
    { "Totally Normal Family", 2021, 1 },
    { "Harvest Moon Road", 2016, 2 },
    { "Dragon Kite", 2020, 3 },
    { "Orbital", 2014, 4 },
    { "Undertow", 2017, 5 },
    { "Zero Hour Protocol", 2019, 0 },
    { "Lost in Lisbon", 2015, 1 },
    { "The Silent Orchard", 2018, 2 },
    { "Robo Pup", 2018, 3 },
    { "The Memory Machine", 2018, 4 },
    { "Blind Spot", 2015, 5 },
    { "Desert Kings", 2012, 0 },
    { "The Worst Best Man", 2019, 1 },
    { "Paper Cities", 2021, 2 },
    { "The Lost Toy Shop", 2016, 3 },
    { "Starfall", 2022, 4 },
    { "The Informant's Key", 2020, 5 },
    { "Steel Runner", 2022, 0 },
    { "Café Paradiso", 2010, 1 },
    { "Northern Lights Hotel", 2013, 2 },
    { "Polar Friends", 2022, 3 },
    { "Parallel Lines", 2016, 4 },
    { "Dead Calm Harbour", 2013, 5 },
    { "Midnight Express Line", 2017, 0 },
    { "Double Trouble Diner", 2023, 1 },
    { "After the Rain", 2022, 2 },
    { "Balloon Race", 2013, 3 },
    { "Horizon Station", 2023, 4 },
    { "Whisper Network", 2022, 5 },
};

// Row 13 is the one that series() leaves without a category, so new rows belong at the end.
const CuratedTitle kSeries[] = {
    { "Harbour Lights", 2018, 0 },
    { "Flatmates", 2017, 1 },
    { "The Night Desk", 2018, 2 },
    { "Captain Comet", 2016, 3 },
    { "Wild Islands", 2018, 4 },
    { "The Vineyard", 2020, 0 },
    { "The Corner Shop", 2019, 1 },
    { "Cold Case Unit", 2014, 2 },
    { "The Busy Burrow", 2019, 3 },
    { "Engines of Change", 2020, 4 },
    { "Northbound", 2016, 0 },
    { "Parents' Evening", 2021, 1 },
    { "Riverside Precinct", 2020, 2 },
    { "Pixel Pals", 2021, 3 },
    { "The Food Trail", 2016, 4 },
    { "Small Hours", 2022, 0 },
    { "Out of Office", 2015, 1 },
    { "The Fenwick Files", 2023, 2 },
    { "Ocean Rangers", 2017, 3 },
    { "Skies Above", 2022, 4 },
};

const char *const kAdjectives[] = { "Silent", "Golden", "Northern", "Crimson", "Hidden", "Electric",
    "Distant", "Broken", "Silver", "Midnight", "Wild", "Lonely", "Bright", "Frozen", "Burning", "Emerald",
    "Restless", "Secret", "Falling", "Endless" };
const char *const kNouns[] = { "River", "Harbour", "Horizon", "Garden", "Signal", "Empire", "Valley", "Tide",
    "Frontier", "Station", "Orchard", "Mountain", "Island", "Circuit", "Kingdom", "Lantern", "Meadow",
    "Canyon", "Voyage", "Echo" };
const char *const kChannelSuffixes[] = { "TV", "HD", "24", "One", "Plus", "Channel" };

// people() steps through this list 7 names at a time, which gives different names only while the
// length is not a multiple of 7.
const char *const kPeople[] = { "Emma Hart", "Jonas Weller", "Priya Raman", "Marcus Cole", "Sofia Lind",
    "Aaron Blake", "Chloé Martin", "Idris Vaughn", "Nora Fitzgerald", "Leo Santos", "Grace Kim",
    "Felix Brandt", "Amara Osei", "Ruby Collins", "Sam Whitaker", "Elena Petrova", "Tom Okafor", "Hana Sato",
    "Oliver Grant", "Lucía Márquez" };
const char *const kDirectors[] = { "Maya Lindqvist", "Tom Okafor", "Rachel Byrne", "Daniel Ferreira",
    "Hana Sato", "Oliver Grant", "Lucía Márquez", "Peter Novak" };
const char *const kCountries[]
    = { "United Kingdom", "United States", "Ireland", "Canada", "Australia", "New Zealand" };

const char *const kMovieGenreText[]
    = { "Action, Adventure", "Comedy", "Drama", "Family, Animation", "Science Fiction", "Thriller, Crime" };
// One row for each genre in kVodGenres order. movie() picks one of the two plots by a single hash
// bit.
const char *const kMoviePlots[][2] = {
    { "A retired pilot is pulled back into one last mission when an old friend goes missing.",
        "Against the clock, a small team races across three continents to stop a stolen shipment." },
    { "Two strangers are forced to share a holiday cottage for one chaotic week.",
        "A family reunion spirals out of control when a long-lost cousin arrives with news." },
    { "A young woman crosses the ocean to find the father she never knew.",
        "Years after a quiet tragedy, a village learns to speak about what happened." },
    { "A group of friends builds something wonderful at the bottom of the garden.",
        "A curious child and an unlikely companion set out on a big adventure." },
    { "The crew of a distant station receives a message nobody can explain.",
        "When the first colony ship wakes early, its passengers face an impossible choice." },
    { "A detective reopens a case that everyone wanted forgotten.",
        "A witness disappears the night before the trial, and the city holds its breath." },
};
const char *const kSeriesGenreText[]
    = { "Drama", "Comedy", "Crime, Mystery", "Kids, Animation", "Documentary" };
const char *const kSeriesPlots[] = {
    "The lives of a small harbour town intertwine over one eventful year.",
    "Five friends share a flat, a kitchen and far too many opinions.",
    "Night after night, a newsroom and a police squad chase the same stories.",
    "Cheerful adventures for young viewers, with a new friend in every episode.",
    "A journey to the places, people and ideas that shape our world.",
};
const char *const kEpisodeNames[] = { "Pilot", "New Beginnings", "The Storm", "Secrets", "Homecoming",
    "Crossroads", "The Letter", "Second Chances", "Night Shift", "The Reunion", "Old Friends",
    "Turning Point", "Final Call", "The Visitor", "High Tide", "Lost and Found", "Promises", "The Bridge" };

// Guide titles by channel theme. A few carry accents, as European feeds do.
const char *const kNewsTitles[] = { "World Report", "Business Today", "Weather Watch", "Press Review",
    "Politics Live", "Global Affairs", "The Interview", "Journal de l'économie" };
const char *const kSportsTitles[] = { "Match of the Week", "Sports Centre", "Goal Rush", "Race Day",
    "Tennis Highlights", "Fight Night", "Extreme Moments", "Golf Round-up", "Transfer Talk", "Fútbol Total" };
const char *const kKidsTitles[] = { "Cartoon Club", "Little Explorers", "Story Hour", "Puppet Parade",
    "Science for Kids", "Animal Friends", "Draw with Me", "Bedtime Tales", "Les Aventures de Zoé" };
const char *const kDocumentaryTitles[]
    = { "Nature Hour", "Wild Oceans", "Ancient Worlds", "Inside the Machine", "Great Journeys",
          "Mountain Life", "The Coffee Trail", "Café Society", "Ñandú: Birds of the Pampas" };
const char *const kMusicTitles[]
    = { "Top 40 Countdown", "Live in Concert", "Jazz Session", "Classical Evening", "Music Videos Nonstop",
          "Unplugged", "Rock Legends", "Dance Anthems", "Música en la noche" };

// Guide descriptions are put together from these pieces, chosen by a hash of the channel and the
// start time, so nearly every programme of a million-programme guide has its own text (clients
// that keep one copy per distinct text must not look better than they are).
const char *const kLeads[][6] = {
    { "Headlines and analysis on", "Our correspondents report on", "A closer look at",
        "Breaking developments in", "Interviews and debate on", "The day's news, led by" },
    { "Live coverage of", "Highlights and reaction from", "Expert analysis of", "Behind the scenes at",
        "Goals, records and upsets from", "The road to" },
    { "A gripping story about", "A feature film set around", "A tale of friendship and", "A thriller about",
        "A bittersweet comedy about", "An epic drama about" },
    { "Cheerful adventures with", "Curious young minds explore", "Songs and games about",
        "A bedtime story about", "Friends learn all about", "Puppets and pals discover" },
    { "A journey into", "The untold history of", "Stunning footage of", "Scientists investigate",
        "A portrait of", "Travellers uncover" },
    { "Live performances and stories about", "New releases inspired by", "A concert celebrating",
        "Rare recordings and", "The artists behind", "An evening of music about" },
};
// Rows follow the theme numbers, as in kLeads. guideDescription() has the row length 10 written
// into its modulo, so a longer row needs a change there too.
const char *const kTopics[][10] = {
    { "the harbour strike", "rising energy prices", "the regional elections", "the new rail link",
        "a record harvest", "the housing debate", "the climate summit", "the central bank's decision",
        "the hospital reforms", "a landmark court ruling" },
    { "the cup quarter-final", "the mountain stage", "the derby weekend", "the indoor championships",
        "the title race", "a record-breaking relay", "the grand prix qualifying", "the transfer window",
        "the open final", "the rugby sevens" },
    { "a stolen painting", "two rival chefs", "a lost inheritance", "an unlikely wedding",
        "a lighthouse keeper's secret", "a night train across Europe", "a small-town mayor",
        "a missing violinist", "an ageing boxer", "a forgotten island" },
    { "dinosaurs and volcanoes", "the moon and the stars", "building a tree house", "a very brave hedgehog",
        "colours and shapes", "the busy farmyard", "a rocket made of boxes", "rainy-day games", "the seaside",
        "a runaway kite" },
    { "the Amazon rainforest", "medieval cathedrals", "deep-sea volcanoes", "the Silk Road", "urban foxes",
        "the first computers", "glaciers in retreat", "ancient olive groves", "migrating cranes",
        "the Roman water supply" },
    { "summer festivals", "the blues", "forgotten film scores", "the piano sonata", "new wave",
        "flamenco guitar", "a legendary studio", "chamber choirs", "the dance floor", "folk ballads" },
};
const char *const kPlaces[]
    = { "in Zürich", "from Malmö", "in São Paulo", "around Montréal", "in Kraków", "from Reykjavík",
          "in Córdoba", "near Aix-en-Provence", "in Ljubljana", "from Dublin", "in Kyoto", "in Cape Town",
          "along the Danube", "in Trondheim", "from Bogotá", "in Łódź", "around Lake Geneva", "in Marseille",
          "from Brno", "in Düsseldorf", "in Valparaíso", "on the Côte d'Azur", "in Tromsø", "in Galway" };
// %p stands for the first person and %q for the second. guideDescription() replaces them and
// copies everything else unchanged.
const char *const kLinks[] = { "Presented by %p.", "With %p and guests.", "%p talks to %q.",
    "Hosted by %p, with reports by %q.", "Introduced by %p.", "%p and %q take the questions." };
// Added to the shorter descriptions so that none is a mere line.
const char *const kExtras[]
    = { "Filmed on location over two years.", "With archive footage never shown before.",
          "Featuring music by the Orquesta Sinfónica.", "The crew returns with new stories and old friends.",
          "Viewers' questions are answered at the end.", "Recorded in front of a live audience.",
          "A co-production with our partners in Genève.", "Stay tuned for a preview of next week." };
// %n and %m become a part number and a number of parts in guideDescription().
const char *const kClosers[] = { "", "Subtitled.", "In HD.", "Followed by the weather.",
    "Contains flashing images.", "Part %n of %m.", "New series.", "Last in the series.",
    "Repeated from last week.", "Audio described.", "Some strong language.", "Live." };

// Puts together lead, topic, place and presenters, then an extra sentence if the text is still
// short, then a closer. The theme must be 0 to 5, since it indexes the tables unchecked. The same
// theme and hash give the same text.
std::string guideDescription(int theme, uint64_t h)
{
    std::string d;
    d.reserve(200);
    d += kLeads[theme][h % 6];
    d += ' ';
    // Each choice reads the hash at a different shift. Without the shift, h % 6 and h % 10 would
    // both be odd or both be even, and half of the lead and topic pairs could never appear.
    d += kTopics[theme][(h >> 4) % 10];
    d += ' ';
    d += pick(kPlaces, h >> 9);
    d += ". ";
    // Reading c[1] stays within the string, because after the last character it is the terminating
    // zero.
    for (const char *c = pick(kLinks, h >> 15); *c; ++c) {
        if (*c == '%' && (c[1] == 'p' || c[1] == 'q')) {
            // The second person is never the first.
            const uint64_t first = (h >> 19) % std::size(kPeople);
            // The offset from the first person is 1 to the list length minus 1, so it can't come
            // back round to the same entry. With 20 people, first = 18 and a hash part of 5, the
            // result is (18 + 1 + 5) % 20 = 4.
            const uint64_t other = (first + 1 + (h >> 25) % (std::size(kPeople) - 1)) % std::size(kPeople);
            d += kPeople[c[1] == 'p' ? first : other];
            // Skips the placeholder's letter, which would otherwise be copied into the text.
            ++c;
        } else {
            d += *c;
        }
    }
    // size() counts bytes, so accented letters stored as UTF-8 count more than once. The closer is
    // not yet included in this length.
    if (d.size() < 90) {
        d += ' ';
        d += pick(kExtras, h >> 42);
    }
    const char *closer = pick(kClosers, h >> 31);
    // An empty closer adds nothing, not even the space that would separate it.
    if (*closer) {
        d += ' ';
        for (const char *c = closer; *c; ++c) {
            if (*c == '%' && c[1] == 'n') {
                d += toString(int64_t((h >> 35) % 6 + 1));
                ++c;
            } else if (*c == '%' && c[1] == 'm') {
                // Starts from the same value as %n and adds 0 to 3, so the part number can't
                // exceed the number of parts. With (h >> 35) % 6 = 3 and (h >> 39) % 4 = 2 the
                // text reads "Part 4 of 6."
                d += toString(int64_t((h >> 35) % 6 + 1 + (h >> 39) % 4));
                ++c;
            } else {
                d += *c;
            }
        }
    }
    return d;
}

// Lowercases letters and digits and drops everything else, so "Sport One" becomes "sportone". In
// the default C locale the bytes of accented letters are dropped too: "Café Cinéma" becomes
// "cafcinma".
std::string slug(std::string_view name)
{
    std::string s;
    // The bytes are read as unsigned char because std::isalnum is undefined for negative values,
    // which the bytes of accented letters would be where char is signed.
    for (unsigned char c : name) {
        if (std::isalnum(c)) {
            s += static_cast<char>(std::tolower(c));
        }
    }
    return s;
}

// Once the base names are used up they repeat with a number, starting at 2. With six bases, i = 6
// gives "News 2" and i = 13 gives "Sports 3", since 13 % 6 = 1 and 13 / 6 + 1 = 3.
std::string categoryName(const char *const *bases, size_t baseCount, size_t i)
{
    return i < baseCount ? bases[i]
                         : std::string(bases[i % baseCount]) + " " + toString(int64_t(i / baseCount + 1));
}

// The base names come first and in order, so the curated items can use their theme or genre as a
// position in the result. The limit of 99 keeps the id ranges that start at 1, 101 and 201 from
// running into each other. For example, 50,000 channels give 6 + 25 = 31 categories.
std::vector<Category> makeCategories(const char *const *bases, size_t baseCount, size_t items, int idBase)
{
    // Large catalogues get more categories (about one per 2,000 items), as big providers have.
    const size_t count = std::min<size_t>(99, baseCount + (items > 20000 ? items / 2000 : 0));
    std::vector<Category> cats;
    for (size_t i = 0; i < count; ++i) {
        cats.push_back({ toString(idBase + int64_t(i)), categoryName(bases, baseCount, i) });
    }
    return cats;
}

// Returns count names joined by commas. Because 7 and the list length of 20 have no common factor,
// up to 20 names in a row are all different: a hash with h % 20 = 15 gives entries 15, 2, 9 and
// 16. Callers pass a shifted hash, which leaves room for the addition without wrapping.
std::string people(uint64_t h, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i) {
        if (i) {
            s += ", ";
        }
        s += kPeople[(h + uint64_t(i) * 7) % std::size(kPeople)];
    }
    return s;
}

// Rounds to one decimal by adding a half and cutting off the rest, which is right only for values
// that are not negative. The ratings passed in run from 4.5 to 9.4.
double roundTenth(double v)
{
    return static_cast<int>(v * 10 + 0.5) / 10.0;
}

// Gives the smallest multiple of step that is not below v, for v of at least 0 and a positive
// step: with step 1000, 41 and 1000 both give 1000, and 1001 gives 2000.
int64_t roundUp(int64_t v, int64_t step)
{
    return (v + step - 1) / step * step;
}

} // namespace

Catalogue::Catalogue(const Sizes &sizes)
    : sizes_(sizes)
{
    // The limits are applied to the stored copy before anything is derived from it, so the id
    // bases, the categories and the counts reported to callers all agree.
    sizes_.live = std::min(sizes_.live, kMaxItems);
    sizes_.movies = std::min(sizes_.movies, kMaxItems);
    sizes_.series = std::min(sizes_.series, kMaxItems);
    // Stream ids are unique across live channels, movies and episodes, as on real servers.
    movieBase_ = std::max<int64_t>(1000, roundUp(int64_t(sizes_.live) + 1, 1000));
    // The + 1 inside roundUp() keeps a base above the last id before it even when the count is an
    // exact multiple of 1000. With 40 channels and 60 movies, movie ids run from 1001 to 1060 and
    // episode ids start at 2001.
    episodeBase_ = movieBase_ + std::max<int64_t>(1000, roundUp(int64_t(sizes_.movies) + 1, 1000));
    liveCategories_ = makeCategories(kLiveThemes, std::size(kLiveThemes), sizes_.live, 1);
    vodCategories_ = makeCategories(kVodGenres, std::size(kVodGenres), sizes_.movies, 101);
    seriesCategories_ = makeCategories(kSeriesGenres, std::size(kSeriesGenres), sizes_.series, 201);

    // The live categories must exist by now, because channel() takes a generated channel's
    // category from them.
    guideRank_.resize(sizes_.live);
    for (size_t i = 0; i < sizes_.live; ++i) {
        // The rank is the number of guide channels before this one. A channel without a guide gets
        // a rank too, the same as the next guide channel's: with the default sizes, channels 6 and
        // 7 both have rank 6.
        guideRank_[i] = guideChannels_;
        if (channel(i).epgId) {
            ++guideChannels_;
        }
    }
}

// The index is not checked here, so callers pass one below channelCount() or one returned by
// channelIndex().
Channel Catalogue::channel(size_t index) const
{
    Channel c;
    c.index = index;
    c.id = int64_t(index) + 1;
    const uint64_t h = hashOf(sizes_.seed, kChannelSalt, index);
    const size_t curated = std::size(kChannels);
    if (index < curated) {
        c.name = kChannels[index].name;
        c.theme = kChannels[index].theme;
        // Matches the ids given out by makeCategories(), where the live categories start at 1 in
        // theme order.
        c.categoryId = toString(c.theme + 1);
        // A couple of channels without a category and one without a guide, as real lists have.
        if (index >= curated - 2) {
            c.categoryId.reset();
        }
        if (index != 6) {
            c.epgId = slug(c.name) + ".demo";
        }
        // All curated news channels have an archive, and of the other themes those at index 11,
        // 16, 21 and so on.
        c.archive = c.theme == 0 || index % 5 == 1;
        c.hasIcon = index != 17;
    } else {
        // The channel number at the end keeps generated names different, and with them the guide
        // ids made by slug(), even when the same words are drawn twice.
        c.name = std::string(pick(kAdjectives, h)) + " " + pick(kNouns, h >> 8) + " "
            + pick(kChannelSuffixes, h >> 16) + " " + toString(int64_t(index) + 1);
        const size_t cat = (h >> 24) % liveCategories_.size();
        // Numbered categories repeat the base themes in order, so the remainder recovers the
        // theme: category 13, "Sports 3", gives 13 % 6 = 1, Sports.
        c.theme = int(cat % std::size(kLiveThemes));
        // About one generated channel in 97 has no category. It keeps its theme, which day()
        // needs.
        if ((h >> 32) % 97 != 0) {
            c.categoryId = liveCategories_[cat].id;
        }
        // About one in 50 has no guide id. The constructor leaves these out when it counts the
        // guide channels.
        if ((h >> 40) % 50 != 0) {
            c.epgId = slug(c.name) + ".demo";
        }
        c.archive = (h >> 48) % 4 == 0;
        c.hasIcon = (h >> 52) % 13 != 0;
    }
    if (c.archive) {
        // Set only for channels with an archive; the others keep 0 days.
        c.archiveDays = index % 7 == 3 ? 7 : 3;
        c.archiveDaysAsText = index % 2 == 0;
    }
    c.customSidNull = h % 3 == 0;
    // Counts back up to 300 days from a fixed time instead of the clock, so the value is the same
    // on every run.
    c.added = 1700000000 - int64_t((h >> 12) % (300 * 86400));
    return c;
}

// Rows of kMovies supply title, year and genre for the first indexes; the remaining details come
// from the hash in both cases. As in channel(), the index is not checked.
Movie Catalogue::movie(size_t index) const
{
    Movie m;
    m.index = index;
    m.id = movieBase_ + int64_t(index) + 1;
    const uint64_t h = hashOf(sizes_.seed, kMovieSalt, index);
    if (index < std::size(kMovies)) {
        m.title = kMovies[index].title;
        m.year = kMovies[index].year;
        m.genre = kMovies[index].genre;
        // The first categories are the base genres in order, so the genre number is also the
        // position in the list.
        m.categoryId = vodCategories_[size_t(m.genre)].id;
        if (index == 57) {
            m.categoryId.reset();
        }
    } else {
        m.title = std::string("The ") + pick(kAdjectives, h) + " " + pick(kNouns, h >> 8);
        // About one generated title in three gets a number from 2 to 5, like a sequel. Titles can
        // still repeat, so only the id identifies a movie.
        if ((h >> 16) % 3 == 0) {
            m.title += " " + toString(int64_t((h >> 18) % 4 + 2));
        }
        m.year = 1980 + int((h >> 20) % 45);
        const size_t cat = (h >> 28) % vodCategories_.size();
        m.genre = int(cat % std::size(kVodGenres));
        if ((h >> 36) % 89 != 0) {
            m.categoryId = vodCategories_[cat].id;
        }
    }
    m.name = m.title + " (" + toString(m.year) + ")";
    m.multiLanguage = index == 0;
    // The || binds more tightly than the ?:, so movie 0 and each index ending in 7 get "mkv".
    m.ext = m.multiLanguage || index % 10 == 7 ? "mkv" : "mp4";
    m.rating = roundTenth(4.5 + double((h >> 40) % 50) / 10.0);
    // The order of the tests decides where the patterns meet: index 38 fits both 38 % 11 = 5 and
    // 38 % 5 = 3, and gets Empty.
    m.ratingStyle = index % 11 == 5 ? RatingStyle::Empty
        : index % 5 == 3            ? RatingStyle::Number
                                    : RatingStyle::Text;
    m.added = 1700000000 - int64_t((h >> 8) % (400 * 86400));
    m.director = pick(kDirectors, h >> 44);
    m.cast = people(h >> 4, 4);
    m.plot = kMoviePlots[m.genre][(h >> 50) % 2];
    m.genreText = kMovieGenreText[m.genre];
    m.country = pick(kCountries, h >> 54);
    m.durationSecs = kMovieSeconds;
    // Gives a six-digit number from 100000 to 999999. Two movies may share one.
    m.tmdbId = 100000 + int64_t(h % 900000);
    return m;
}

Series Catalogue::series(size_t index) const
{
    Series s;
    s.index = index;
    // Series ids start at 1, as channel ids do, so the same number can name a channel and a
    // series. The caller has to know which kind it is looking up.
    s.id = int64_t(index) + 1;
    const uint64_t h = hashOf(sizes_.seed, kSeriesSalt, index);
    if (index < std::size(kSeries)) {
        s.title = kSeries[index].title;
        s.year = kSeries[index].year;
        s.genre = kSeries[index].genre;
        s.categoryId = seriesCategories_[size_t(s.genre)].id;
        if (index == 13) {
            s.categoryId.reset();
        }
    } else {
        s.title = std::string(pick(kAdjectives, h)) + " " + pick(kNouns, h >> 8);
        s.year = 1995 + int((h >> 16) % 30);
        const size_t cat = (h >> 24) % seriesCategories_.size();
        s.genre = int(cat % std::size(kSeriesGenres));
        if ((h >> 32) % 71 != 0) {
            s.categoryId = seriesCategories_[cat].id;
        }
    }
    s.name = s.title + " (" + toString(s.year) + ")";
    s.plot = kSeriesPlots[s.genre];
    s.cast = people(h >> 6, 3);
    s.director = pick(kDirectors, h >> 40);
    s.genreText = kSeriesGenreText[s.genre];
    s.rating = roundTenth(5.0 + double((h >> 44) % 45) / 10.0);
    s.ratingStyle = index % 4 == 2 ? RatingStyle::Number : RatingStyle::Text;
    // The first match wins: index 26 fits both 26 % 7 = 5 and 26 % 9 = 8, and gets style 1, not 3.
    s.backdropStyle = index % 7 == 4 ? 2 : index % 7 == 5 ? 1 : index % 9 == 8 ? 3 : 0;
    s.lastModified = 1700000000 - int64_t((h >> 10) % (200 * 86400));
    s.seasons = 1 + int((h >> 50) % 3);
    for (int k = 0; k < 3; ++k) {
        // An existing season has 3 to 6 episodes and a missing one has 0. More than 6 would make
        // the episode ids of neighbouring seasons overlap.
        s.episodes[size_t(k)] = k < s.seasons ? 3 + int(hashOf(h, uint64_t(k)) % 4) : 0;
    }
    s.ext = index % 7 == 3 ? "mkv" : "mp4";
    return s;
}

// Reverses id = index + 1 from channel() and gives no value for ids outside the catalogue.
std::optional<size_t> Catalogue::channelIndex(int64_t id) const
{
    if (id < 1 || id > int64_t(sizes_.live)) {
        return std::nullopt;
    }
    return size_t(id - 1);
}

std::optional<size_t> Catalogue::movieIndex(int64_t id) const
{
    // The base itself is not a movie id, hence <=. With base 1000 and 60 movies, 1001 gives index
    // 0, 1060 gives 59, and 1000 and 1061 give nothing.
    if (id <= movieBase_ || id > movieBase_ + int64_t(sizes_.movies)) {
        return std::nullopt;
    }
    return size_t(id - movieBase_ - 1);
}

std::optional<size_t> Catalogue::seriesIndex(int64_t id) const
{
    if (id < 1 || id > int64_t(sizes_.series)) {
        return std::nullopt;
    }
    return size_t(id - 1);
}

// Episode ids leave 20 slots per series (at most 3 seasons of 6 episodes), so an id maps back to
// its series and season without any table.
std::vector<Episode> Catalogue::episodes(const Series &s, int season) const
{
    std::vector<Episode> list;
    // A season the series doesn't have gives an empty list, which episode() relies on to reject
    // ids in unused seasons.
    if (season < 1 || season > s.seasons) {
        return list;
    }
    for (int n = 1; n <= s.episodes[size_t(season - 1)]; ++n) {
        Episode e;
        // Series index 3, season 2, episode 4 with base 2000 gives 2000 + 60 + 6 + 4 = 2070.
        // episode() reverses this formula, so the two must change together.
        e.id = episodeBase_ + int64_t(s.index) * 20 + (season - 1) * 6 + n;
        e.seriesIndex = s.index;
        e.season = season;
        e.number = n;
        e.numberAsText = s.index % 2 == 0;
        // The hash uses the id, which includes episodeBase_. A change in the number of channels or
        // movies that moves the base therefore also changes the episode names.
        const uint64_t h = hashOf(sizes_.seed, kEpisodeSalt, uint64_t(e.id));
        e.name = pick(kEpisodeNames, h);
        char code[32];
        std::snprintf(code, sizeof code, "S%02dE%02d", season, n);
        e.title = s.title + " - " + code + " - " + e.name;
        e.plot = std::string(e.name) + ": " + s.plot;
        e.ext = s.ext;
        e.durationSecs = kEpisodeSeconds;
        // Seasons are a week apart and episodes a day apart, so later episodes have later dates
        // and none is newer than the series' own lastModified. With two seasons, S01E06 lies 7 + 4
        // = 11 days back and S02E01 9 days.
        e.added = s.lastModified - int64_t((s.seasons - season) * 7 * 86400 + (10 - n) * 86400);
        list.push_back(std::move(e));
    }
    return list;
}

// Works out series, season and position from the id, then builds that season with episodes() and
// returns one entry, so both ways of reaching an episode give the same data.
std::optional<Episode> Catalogue::episode(int64_t id) const
{
    // Subtracting 1 makes the first episode position 0. For id 2070 with base 2000, rel is 69:
    // series 69 / 20 = 3, slot 9, season 9 / 6 + 1 = 2 and list position 9 % 6 = 3, which is
    // episode 4.
    const int64_t rel = id - episodeBase_ - 1;
    // Has to come before the conversion to size_t, which would turn a negative value into a huge
    // index.
    if (rel < 0) {
        return std::nullopt;
    }
    const auto index = size_t(rel / 20);
    const int slot = int(rel % 20);
    // Slots 18 and 19 of each series are never given out; without this test they would ask for a
    // season 4.
    if (index >= sizes_.series || slot >= 18) {
        return std::nullopt;
    }
    const Series s = series(index);
    const auto list = episodes(s, slot / 6 + 1);
    // The slot may lie past the end of a short season, or in a season the series doesn't have,
    // where the list is empty.
    if (size_t(slot % 6) >= list.size()) {
        return std::nullopt;
    }
    return list[size_t(slot % 6)];
}

int Catalogue::dayStartMinute(const Channel &ch, int64_t dayNumber) const
{
    // "Zentora News" starts its day at 00:30, so its "Late Edition" runs 23:30-00:30 every night.
    if (ch.index == 0) {
        return 30;
    }
    // Gives 0, 15, 30 or 45 minutes past midnight. The number 63 is kept for this hash: day() uses
    // numbers from 0 for its programmes and reaches 47 at most, as each lasts at least 30 minutes.
    return int(hashOf(sizes_.seed, kGuideSalt, ch.index, uint64_t(dayNumber) * 64 + 63) % 4) * 15;
}

std::vector<Programme> Catalogue::day(const Channel &ch, int64_t dayNumber) const
{
    // The day's first programme starts a little after midnight and its last one at 23:30, running
    // up to the next day's first: most nights one programme crosses midnight, as on air.
    constexpr int kLastStart = 23 * 60 + 30;
    // Minutes run on past 1440 into the next day. If the next day starts at 00:30, end is 1470 and
    // the programme from 23:30 lasts 60 minutes. Asking for the next day's start here is what
    // makes neighbouring days join without a gap or overlap.
    const int end = 1440 + dayStartMinute(ch, dayNumber + 1);
    std::vector<Programme> list;
    list.reserve(52);
    int minute = dayStartMinute(ch, dayNumber);
    for (int k = 0; minute < end; ++k) {
        const uint64_t h = hashOf(sizes_.seed, kGuideSalt, ch.index, uint64_t(dayNumber) * 64 + uint64_t(k));
        // This length stands only for the programme that starts at 23:30; it fills the rest of the
        // day and ends the loop.
        int length = end - minute;
        if (minute < kLastStart) {
            const int remaining = kLastStart - minute;
            // With 90 minutes or less to go, one programme fills the time up to 23:30 exactly.
            length = remaining;
            if (remaining > 90) {
                length = 30 + 15 * int(h % 5);
                // With 105 minutes left and a drawn length of 90, only 15 would remain, so the
                // length becomes 75 and the next programme gets 30. All times are multiples of 15.
                if (remaining - length < 30) {
                    length = remaining - 30; // never leave a gap shorter than a programme
                }
            }
        }
        Programme p;
        // The day part is at most 999 * 64 + 47, which is below 100000, so ids of different
        // channels don't meet. Within a channel they repeat after 1000 days. Channel 2, day 19005,
        // k = 3 gives 200000 + 5 * 64 + 3 = 200323.
        p.id = ch.id * 100000 + (dayNumber % 1000) * 64 + k;
        p.start = dayNumber * 86400 + minute * 60;
        p.stop = p.start + length * 60;
        const int hour = minute / 60;
        switch (ch.theme) {
        case 0:
            // Every two-hour slot holds a start (programmes last at most 90 minutes), so each day
            // of a news channel has all of these.
            p.title = hour >= 4 && hour < 6 ? "Café du matin"
                : hour >= 6 && hour < 10    ? "Morning News"
                : hour >= 12 && hour < 14   ? "News at Noon"
                : hour >= 18 && hour < 20   ? "Evening News"
                : hour >= 22                ? "Late Edition"
                                            : pick(kNewsTitles, h >> 8);
            break;
        case 1:
            p.title = pick(kSportsTitles, h >> 8);
            break;
        case 2:
            // Film titles come straight from the curated table, whatever number of movies the
            // catalogue was given.
            p.title = kMovies[(h >> 8) % std::size(kMovies)].title;
            break;
        case 3:
            p.title = pick(kKidsTitles, h >> 8);
            break;
        case 4:
            p.title = pick(kDocumentaryTitles, h >> 8);
            break;
        default:
            p.title = pick(kMusicTitles, h >> 8);
            break;
        }
        // h has already set the length and the title. Mixing it with the start time gives the
        // description its own value, so the text isn't tied to those choices.
        p.description = guideDescription(ch.theme % 6, mix(h ^ uint64_t(p.start)));
        p.category = kLiveThemes[ch.theme % 6];
        list.push_back(std::move(p));
        minute += length;
    }
    return list;
}

// The value of today must be a day number as day() takes it, that is, seconds divided by 86400.
// The channel must belong to this catalogue, because its index is used to look up its rank.
Catalogue::GuideSpan Catalogue::guideSpan(const Channel &ch, int64_t today) const
{
    GuideSpan span;
    // Without a total, the guide covers six whole days, from two days ago to three days ahead, and
    // count stays unset.
    if (!sizes_.programmes) {
        span.firstDay = today - 2;
        span.lastDay = today + 3;
        return span;
    }
    const uint64_t total = *sizes_.programmes;
    // The minimum of 1 avoids a division by zero when no channel has a guide.
    const uint64_t channels = std::max<uint32_t>(1, guideChannels_);
    // Shares the total out evenly and gives the remainder to the lowest ranks. For 100 programmes
    // on 39 guide channels, ranks 0 to 21 get 3 and the other 17 get 2: 66 + 34 = 100. Channels
    // without a guide also get a count here, so the sum is right only if the caller leaves them
    // out.
    const uint64_t count = total / channels + (guideRank_[ch.index] < total % channels ? 1 : 0);
    span.count = count;
    // About 24 programmes a day: start early enough that the guide reaches now when it can.
    span.firstDay = today - std::min<int64_t>(2, int64_t(count / 48));
    // Here the count ends the guide, not the date. This is the largest day number whose start in
    // seconds still fits in 64 bits.
    span.lastDay = INT64_MAX / 86400;
    return span;
}

} // namespace demo
