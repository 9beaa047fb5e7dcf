// Player API replies and the XMLTV guide, shaped as real servers send them: ids as JSON numbers,
// most other values as strings, nulls and mixed types where real servers have them.
#pragma once

#include "catalogue.h"
#include "sources.h"

#include <memory>
#include <optional>
#include <string>

namespace demo {

struct Context
{
    const Catalogue *catalogue = nullptr;
    std::string base; // "http://127.0.0.1:PORT", for picture URLs
    int64_t now = 0;
    int64_t today() const { return now / 86400; }
};

std::string categoriesReply(const std::vector<Category> &categories);
// `category` filters as the real "&category_id=" parameter does.
std::unique_ptr<SequentialSource> liveStreamsReply(const Context &ctx, std::optional<std::string> category);
std::unique_ptr<SequentialSource> vodStreamsReply(const Context &ctx, std::optional<std::string> category);
std::unique_ptr<SequentialSource> seriesReply(const Context &ctx, std::optional<std::string> category);
std::string vodInfoReply(const Context &ctx, int64_t vodId);
std::string seriesInfoReply(const Context &ctx, int64_t seriesId);
// Catch-up table of an archive channel: its archive days (at least 3) up to now, plus the next
// few programmes. Other channels get an empty table.
std::string simpleDataTableReply(const Context &ctx, int64_t streamId);
std::string shortEpgReply(const Context &ctx, int64_t streamId, int limit);
std::unique_ptr<SequentialSource> xmltvReply(const Context &ctx);

} // namespace demo
