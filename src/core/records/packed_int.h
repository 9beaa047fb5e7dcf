#pragma once

#include <QtGlobal>

#include <limits>
#include <optional>
#include <stdexcept>

// An optional integer in 8 bytes: std::optional<qint64> takes 16 for its flag. Catalogue records carry
// several each, over hundreds of thousands of records. The one value it cannot hold, the smallest
// 64-bit integer, stands for "absent" (no server numbers its channels or ids with it).
//
// It reads like the std::optional<qint64> it replaces and converts to one where one is asked for.
class PackedInt
{
public:
    constexpr PackedInt() noexcept = default;
    constexpr PackedInt(std::nullopt_t) noexcept { }
    constexpr PackedInt(qint64 v) noexcept
        : m_v(v)
    { }
    constexpr PackedInt(const std::optional<qint64> &v) noexcept
        : m_v(v ? *v : kAbsent)
    { }

    [[nodiscard]] constexpr bool has_value() const noexcept { return m_v != kAbsent; }
    constexpr explicit operator bool() const noexcept { return has_value(); }
    constexpr void reset() noexcept { m_v = kAbsent; }
    [[nodiscard]] constexpr qint64 value_or(qint64 fallback) const noexcept
    {
        return has_value() ? m_v : fallback;
    }
    [[nodiscard]] qint64 value() const
    {
        if (!has_value()) throw std::bad_optional_access();
        return m_v;
    }
    [[nodiscard]] constexpr qint64 operator*() const noexcept { return m_v; }
    constexpr operator std::optional<qint64>() const noexcept
    {
        return has_value() ? std::optional<qint64>(m_v) : std::nullopt;
    }

    friend constexpr bool operator==(PackedInt a, PackedInt b) noexcept { return a.m_v == b.m_v; }
    friend constexpr bool operator==(PackedInt a, std::nullopt_t) noexcept { return !a.has_value(); }
    // An absent value equals no number, as an empty std::optional does.
    friend constexpr bool operator==(PackedInt a, qint64 b) noexcept { return a.has_value() && a.m_v == b; }
    friend constexpr bool operator==(PackedInt a, const std::optional<qint64> &b) noexcept
    {
        return a == PackedInt(b);
    }

private:
    static constexpr qint64 kAbsent = std::numeric_limits<qint64>::min();
    qint64 m_v = kAbsent;
};
static_assert(sizeof(PackedInt) == sizeof(qint64));
