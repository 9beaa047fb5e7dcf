// The archive listing of a channel: the day list and show grid made of it, and the timeshift address
// texts of every programme it keeps.
#include "fuzz_support.h"
#include "guide/archive_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::prepare();
    const ArchiveListing::Listing listing = ArchiveListing::read(Fuzz::bytes(data, size));
    QDate previous;
    for (const ArchiveListing::Day &day : listing.days) {
        if (!day.date.isValid() || day.programmes.isEmpty()) Fuzz::fail("a day without a date or shows");
        if (previous.isValid() && day.date >= previous) Fuzz::fail("days out of order or repeated");
        previous = day.date;
        for (const ArchiveListing::Programme &p : day.programmes) {
            if (p.startAt.date() != day.date) Fuzz::fail("a show listed under another day");
            if (p.endAt < p.startAt) Fuzz::fail("a show that ends before it starts");
            // Every listed show can be played: its address is built from the server's own texts.
            if (!ArchiveListing::timeshift(p.start, p.end))
                Fuzz::fail("a listed show has no timeshift address");
        }
        (void)ArchiveListing::dayText(day.date);
    }
    return 0;
}
