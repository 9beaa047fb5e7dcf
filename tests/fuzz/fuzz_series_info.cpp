// The series information reply: its seasons and the episodes under each, as the information screen and
// the series player take them.
#include "catalogue/series_info.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::prepare();
    const SeriesInfo info
        = SeriesInfoReader::read(Fuzz::bytes(data, size), 42, QStringLiteral("fuzz-account"));
    qsizetype listed = 0;
    for (const SeriesCategory &season : info.seasons)
        listed += season.totalChannel;
    // The season tabs count exactly the episodes there are to play.
    if (listed != info.episodes.size()) Fuzz::fail("the seasons' counts differ from the episodes read");
    for (const Episode &e : info.episodes) {
        // An episode without an id could never be played or matched with its watching record.
        if (!e.episodeId) Fuzz::fail("an episode without an id");
        if (e.seriesId != 42) Fuzz::fail("an episode of another series");
    }
    return 0;
}
