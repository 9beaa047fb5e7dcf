// A catalogue list reply (built once per kind: FUZZ_KIND is LiveChannel, MovieModel or SeriesModel): the
// rows a download makes of it, written and read back as the list screens read them.
#include "catalogue/catalogue_store.h"
#include "catalogue/content_download.h"
#include "fuzz_support.h"

namespace {

using Item = FUZZ_KIND;
using Kind = Catalogue::ContentKind<Item>;
const QString kKey = QStringLiteral("fuzz-account");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::prepare();
    const std::optional<QList<Item>> rows = ContentDownload::freshRows<Item>(Fuzz::bytes(data, size), kKey);
    if (!rows) return 0;
    const auto db = Fuzz::memoryDatabase();
    CatalogueStore::replace(*db, Kind::itemTable, kKey, true, CatalogueStore::emitterOf(*rows), {});
    // Every stored row must read back, or the whole section would fail to open.
    const std::vector<SqlRow> stored = CatalogueStore::query(*db, Kind::itemTable, kKey, false);
    if (stored.size() != size_t(rows->size())) Fuzz::fail("rows lost on the way to the table");
    try {
        for (const SqlRow &row : stored)
            (void)Item::fromMap(row);
    } catch (const ConversionError &) {
        Fuzz::fail("a stored row does not read back");
    }
    return 0;
}
