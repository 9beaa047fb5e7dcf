#pragma once

#include <QAnyStringView>
#include <QString>
#include <QUtf8StringView>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

// An optional text held as UTF-8 behind one pointer: the texts a catalogue record only carries to the
// screen or the database (icon addresses, guide ids, plots). A provider's catalogue has hundreds of
// thousands of records; as std::optional<QString> each such text took a 32-byte member plus a UTF-16
// allocation with its own 16-byte header, here it is an 8-byte member and a block of 8 bytes and the
// UTF-8. Copies share the block (atomic count: records cross threads), like QString's.
//
// It reads like the std::optional<QString> it replaces: has_value(), value_or(), *, ->, comparison with
// a QString or an absent value, and it converts to std::optional<QString> where one is asked for.
class PackedText
{
public:
    PackedText() noexcept = default;
    PackedText(std::nullopt_t) noexcept { }
    PackedText(const QString &s)
        : m_b(make(s))
    { }
    PackedText(const std::optional<QString> &s)
        : m_b(s ? make(*s) : nullptr)
    { }
    // A present text from its UTF-8 bytes.
    static PackedText fromUtf8(std::string_view utf8)
    {
        PackedText t;
        t.m_b = make(utf8);
        return t;
    }

    PackedText(const PackedText &o) noexcept
        : m_b(o.m_b)
    {
        retain();
    }
    PackedText(PackedText &&o) noexcept
        : m_b(std::exchange(o.m_b, nullptr))
    { }
    PackedText &operator=(const PackedText &o) noexcept
    {
        if (m_b != o.m_b) {
            o.retain();
            release();
            m_b = o.m_b;
        }
        return *this;
    }
    PackedText &operator=(PackedText &&o) noexcept
    {
        if (this != &o) {
            release();
            m_b = std::exchange(o.m_b, nullptr);
        }
        return *this;
    }
    ~PackedText() { release(); }

    [[nodiscard]] bool has_value() const noexcept { return m_b != nullptr; }
    explicit operator bool() const noexcept { return m_b != nullptr; }
    void reset() noexcept
    {
        release();
        m_b = nullptr;
    }

    // The text, or a null QString when absent.
    [[nodiscard]] QString toString() const
    {
        return m_b ? QString::fromUtf8(m_b->bytes, qsizetype(m_b->size)) : QString();
    }
    [[nodiscard]] QString value_or(const QString &fallback) const { return m_b ? toString() : fallback; }
    [[nodiscard]] QString value() const
    {
        if (!m_b) throw std::bad_optional_access();
        return toString();
    }
    [[nodiscard]] QString operator*() const { return toString(); }
    struct Arrow
    {
        QString text;
        const QString *operator->() const { return &text; }
    };
    [[nodiscard]] Arrow operator->() const { return { toString() }; }
    operator std::optional<QString>() const
    {
        return m_b ? std::optional<QString>(toString()) : std::nullopt;
    }

    // The UTF-8 bytes (empty when absent).
    [[nodiscard]] std::string_view utf8() const
    {
        return m_b ? std::string_view(m_b->bytes, m_b->size) : std::string_view();
    }
    // Absent or "".
    [[nodiscard]] bool isEmpty() const noexcept { return !m_b || m_b->size == 0; }

    friend bool operator==(const PackedText &a, const PackedText &b)
    {
        return a.m_b == b.m_b || (a.m_b && b.m_b && a.utf8() == b.utf8());
    }
    friend bool operator==(const PackedText &a, std::nullopt_t) { return !a.m_b; }
    // An absent text equals no text, as an empty std::optional<QString> does.
    friend bool operator==(const PackedText &a, const QString &b)
    {
        return a.m_b && QAnyStringView::equal(QUtf8StringView(a.utf8()), QStringView(b));
    }
    friend bool operator==(const PackedText &a, const std::optional<QString> &b)
    {
        return b ? a == *b : !a.m_b;
    }

private:
    struct Block
    {
        std::atomic<std::uint32_t> ref;
        std::uint32_t size;
        char bytes[1];
    };
    static Block *make(const QString &s);
    static Block *make(std::string_view utf8);
    // Shared by every present "" and never counted, so that empty texts cost no allocation.
    static Block s_empty;
    void retain() const noexcept
    {
        if (m_b && m_b != &s_empty) m_b->ref.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept
    {
        if (m_b && m_b != &s_empty && m_b->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(m_b);
    }
    static void destroy(Block *b) noexcept;

    Block *m_b = nullptr;
};
inline constinit PackedText::Block PackedText::s_empty { { 1 }, 0, { 0 } };
static_assert(sizeof(PackedText) == sizeof(void *));

// The text of a record field that is a QString in some records and packed in others (templates over
// the record kinds).
inline const QString &plainText(const QString &s)
{
    return s;
}
inline QString plainText(const PackedText &t)
{
    return t.toString();
}
