/*
 * Builds and frees the shared UTF-8 blocks: text goes through make(), and release() calls
 * destroy() when the last counted reference goes.
 */
#include "records/packed_text.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

PackedText::Block *PackedText::make(std::string_view utf8)
{
    if (utf8.empty()) return &s_empty;
    // Keeps the length within the 32-bit size field.
    if (utf8.size() > std::numeric_limits<std::uint32_t>::max() - offsetof(Block, bytes))
        throw std::bad_alloc();
    void *raw = std::malloc(offsetof(Block, bytes) + utf8.size());
    if (!raw) throw std::bad_alloc();
    auto *b = static_cast<Block *>(raw);
    new (&b->ref) std::atomic<std::uint32_t>(1);
    b->size = std::uint32_t(utf8.size());
    std::memcpy(b->bytes, utf8.data(), utf8.size());
    return b;
}

PackedText::Block *PackedText::make(const QString &s)
{
    // A null QString also becomes a present "", not an absent text.
    if (s.isEmpty()) return &s_empty;
    const QByteArray utf8 = s.toUtf8();
    return make(std::string_view(utf8.constData(), size_t(utf8.size())));
}

void PackedText::destroy(Block *b) noexcept
{
    // s_empty never gets here, since release() skips it.
    b->ref.~atomic();
    std::free(b);
}
