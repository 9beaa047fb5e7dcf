#include "catalogue/catalogue_json.h"

#include "catalogue/content_kind.h"
#include "util/values.h"

#include <QtConcurrent/QtConcurrentRun>

#include <simdjson.h>

#include <cmath>
#include <string_view>

Q_LOGGING_CATEGORY(lcCatalogue, "zentora.catalogue")

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// A simdjson object seen through the same tolerant rules as a QJsonObject (Values::jsonText/jsonInt).
class SimdFields final : public JsonFields
{
public:
    explicit SimdFields(simdjson::dom::object o)
        : m_o(o)
    { }

    std::optional<QString> text(const char *key) const override
    {
        element v;
        if (m_o.at_key(key).get(v) != simdjson::SUCCESS) return std::nullopt;
        switch (v.type()) {
        case element_type::STRING: {
            const std::string_view s = v.get_string().value_unsafe();
            return QString::fromUtf8(s.data(), qsizetype(s.size()));
        }
        case element_type::INT64:
            return QString::number(v.get_int64().value_unsafe());
        case element_type::UINT64:
            return QString::number(v.get_uint64().value_unsafe());
        case element_type::DOUBLE:
            return Values::numberText(v.get_double().value_unsafe());
        case element_type::BOOL:
            return v.get_bool().value_unsafe() ? QStringLiteral("1") : QStringLiteral("0");
        default:
            return std::nullopt;
        }
    }

    PackedText packed(const char *key) const override
    {
        element v;
        if (m_o.at_key(key).get(v) != simdjson::SUCCESS) return std::nullopt;
        if (v.type() == element_type::STRING) return PackedText::fromUtf8(v.get_string().value_unsafe());
        return text(key);
    }

    std::optional<qint64> integer(const char *key) const override
    {
        element v;
        if (m_o.at_key(key).get(v) != simdjson::SUCCESS) return std::nullopt;
        switch (v.type()) {
        case element_type::INT64:
            return v.get_int64().value_unsafe();
        case element_type::UINT64: {
            const uint64_t u = v.get_uint64().value_unsafe();
            return u <= uint64_t(std::numeric_limits<qint64>::max()) ? std::optional<qint64>(qint64(u))
                                                                     : std::nullopt;
        }
        case element_type::DOUBLE: {
            const double d = v.get_double().value_unsafe();
            if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.2e18) return qint64(d);
            return std::nullopt;
        }
        case element_type::STRING: {
            const std::string_view s = v.get_string().value_unsafe();
            bool ok = false;
            const qint64 i = QByteArray::fromRawData(s.data(), qsizetype(s.size())).trimmed().toLongLong(&ok);
            return ok ? std::optional<qint64>(i) : std::nullopt;
        }
        default:
            return std::nullopt;
        }
    }

private:
    simdjson::dom::object m_o;
};

// Reads the items [from, to) of a list, handing every object to `read`; items it cannot use are counted.
template<typename Record, typename Read>
void readItems(const std::vector<element> &items, size_t from, size_t to, const char *what, Read &read,
    CatalogueJson::Decoded<Record> &out)
{
    out.items.reserve(qsizetype(to - from));
    for (size_t index = from; index < to; ++index) {
        simdjson::dom::object o;
        std::optional<Record> r;
        if (items[index].get_object().get(o) == simdjson::SUCCESS) r = read(SimdFields(o));
        if (r) {
            out.items.append(std::move(*r));
        } else if (++out.skipped <= 5) {
            // One line per item would flood the output for a badly broken list: the first few, then a total.
            qCDebug(lcCatalogue) << what << "item" << index
                                 << "skipped: not an object, no usable id or no name";
        }
    }
}

// Walks a list reply. Big lists are read in two halves at once: the parsed document is only read, and
// turning a hundred thousand objects into records is most of the work of a download.
template<typename Record, typename Read>
CatalogueJson::Decoded<Record> decodeList(QByteArray body, const char *what, Read read)
{
    CatalogueJson::Decoded<Record> out;
    simdjson::dom::parser parser;
    element doc;
    // With the padding simdjson reads past the end in place, instead of copying the whole body first.
    const qsizetype size = body.size();
    body.reserve(size + qsizetype(simdjson::SIMDJSON_PADDING));
    if (const auto error = parser.parse(body.constData(), size_t(size), false).get(doc);
        error != simdjson::SUCCESS) {
        qCDebug(lcCatalogue) << what << "reply is not JSON:" << simdjson::error_message(error);
        return out;
    }
    simdjson::dom::array list;
    if (doc.get_array().get(list) != simdjson::SUCCESS) {
        qCDebug(lcCatalogue) << what << "reply is not a list";
        return out;
    }
    out.ok = true;
    std::vector<element> items;
    items.reserve(list.size());
    for (element item : list)
        items.push_back(item);

    const size_t half = items.size() >= 20000 ? items.size() / 2 : items.size();
    // Room for all, and for the few copies the download appends: growing a list of records moves them all.
    out.items.reserve(qsizetype(items.size()) + 32);
    CatalogueJson::Decoded<Record> second;
    QFuture<void> other;
    if (half < items.size())
        other = QtConcurrent::run([&] { readItems(items, half, items.size(), what, read, second); });
    readItems(items, 0, half, what, read, out);
    if (half < items.size()) {
        other.waitForFinished();
        out.items.reserve(out.items.size() + second.items.size());
        for (Record &r : second.items)
            out.items.append(std::move(r));
        out.skipped += second.skipped;
    }
    if (out.skipped > 5) qCDebug(lcCatalogue) << what << out.skipped << "items skipped in all";
    return out;
}

// An item's category ids in their stored form. An empty id is the server's own "" only when it sent one;
// a null or absent one means no category.
template<typename Record> void storeCategoryOf(Record &r, const JsonFields &o)
{
    const QString id = [&] { return r.categoryId.value_or(QString()); }();
    if (!Catalogue::isPseudoCategory(id) && !id.startsWith(Catalogue::kServerCategoryPrefix)) return;
    if (id.isEmpty() && !o.text("category_id")) return;
    const QString stored = Catalogue::storedCategoryId(id);
    r.categoryId = stored;
    r.oldCategoryId = stored;
}

template<typename Record, typename Read> auto withStoredCategory(Read read)
{
    return [read](const JsonFields &o) {
        std::optional<Record> r = read(o);
        if (r) storeCategoryOf(*r, o);
        return r;
    };
}

} // namespace

namespace CatalogueJson {

Decoded<LiveChannel> liveChannels(QByteArray body, const QString &userid)
{
    return decodeList<LiveChannel>(std::move(body), "get_live_streams",
        withStoredCategory<LiveChannel>(
            [&](const JsonFields &o) { return LiveChannel::fromJson(o, userid); }));
}

Decoded<MovieModel> movies(QByteArray body, const QString &userid)
{
    return decodeList<MovieModel>(std::move(body), "get_vod_streams",
        withStoredCategory<MovieModel>([&](const JsonFields &o) { return MovieModel::fromJson(o, userid); }));
}

Decoded<SeriesModel> series(QByteArray body, const QString &userid)
{
    return decodeList<SeriesModel>(std::move(body), "get_series",
        withStoredCategory<SeriesModel>(
            [&](const JsonFields &o) { return SeriesModel::fromJson(o, userid); }));
}

Decoded<CategoryRecord> categories(QByteArray body)
{
    return decodeList<CategoryRecord>(std::move(body), "categories", [](const JsonFields &o) {
        CategoryRecord r = CategoryRecord::fromJson(o);
        if (r.categoryId) r.categoryId = Catalogue::storedCategoryId(*r.categoryId);
        return std::optional(r);
    });
}

} // namespace CatalogueJson
