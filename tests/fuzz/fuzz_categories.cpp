// A category list reply: the category rows each kind's download makes of it (every category with an
// item), written and read back.
#include "catalogue/catalogue_store.h"
#include "catalogue/content_download.h"
#include "fuzz_support.h"

namespace {

const QString kKey = QStringLiteral("fuzz-account");

template<typename Item> void check(const QByteArray &body, const QHash<QString, int> &perCategory)
{
    using Kind = Catalogue::ContentKind<Item>;
    using Category = typename Kind::Category;
    const auto rows = ContentDownload::categoryRows<Item>(body, kKey, perCategory);
    if (!rows) return;
    const auto db = Fuzz::memoryDatabase();
    CatalogueStore::replace(*db, Kind::categoryTable, kKey, false, CatalogueStore::emitterOf(*rows), {});
    const std::vector<SqlRow> stored = CatalogueStore::query(*db, Kind::categoryTable, kKey, false);
    if (stored.size() != size_t(rows->size())) Fuzz::fail("categories lost on the way to the table");
    try {
        for (const SqlRow &row : stored)
            (void)Category::fromMap(row);
    } catch (const ConversionError &) {
        Fuzz::fail("a stored category does not read back");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::prepare();
    const QByteArray body = Fuzz::bytes(data, size);
    // One item in every category the reply names, so that none is left out for having none.
    QHash<QString, int> perCategory;
    for (const CategoryRecord &c : CatalogueJson::categories(body).items) {
        if (c.categoryId) perCategory.insert(*c.categoryId, 1);
    }
    check<LiveChannel>(body, perCategory);
    check<MovieModel>(body, perCategory);
    check<SeriesModel>(body, perCategory);
    return 0;
}
