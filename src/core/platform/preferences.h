#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

// A preference key with the type of its value and the default written when it is missing.
struct IntPreference
{
    const char *key;
    int fallback;
};
struct TextPreference
{
    const char *key;
    const char *fallback;
};

// Every preference of the program. The store is an INI file of these keys, integers and texts as they
// are: installations of earlier versions read the same.
namespace Pref {
inline constexpr IntPreference SortLive { "SORTLIVE", 0 };
inline constexpr IntPreference SortMovie { "SORTMOVIE", 0 };
inline constexpr IntPreference SortSeries { "SORTSERIES", 0 };
// Created and read at start-up for older readers; no screen uses it.
inline constexpr IntPreference SortCatchup { "SORTCATCHUP", 0 };
// The parental-control PIN; empty means none set.
inline constexpr TextPreference ParentalPin { "PARENTALPIN", "" };
// The automatic-update interval as the settings show it.
inline constexpr TextPreference DataUpdate { "DATAUPDATE", "1 DAY" };
// "HH" for the 24-hour clock, "hh" for the 12-hour one.
inline constexpr TextPreference TimeFormat { "TIMEFORMAT", "HH" };

inline constexpr IntPreference kInts[] = { SortLive, SortMovie, SortSeries, SortCatchup };
inline constexpr TextPreference kTexts[] = { ParentalPin, DataUpdate, TimeFormat };
} // namespace Pref

// The key-value preference store (an INI file in the user's config folder).
class Preferences
{
public:
    // The store of this user.
    static Preferences &instance();
    // Points the store at another file (tests); the next read comes from it.
    static void setFileName(const QString &path);
    [[nodiscard]] QString fileName() const;

    // The stored value; the default when the key is missing or its value is not of the key's type.
    [[nodiscard]] int value(IntPreference pref) const;
    [[nodiscard]] QString value(TextPreference pref) const;
    [[nodiscard]] bool contains(IntPreference pref) const { return containsKey(pref.key); }
    [[nodiscard]] bool contains(TextPreference pref) const { return containsKey(pref.key); }

    // Writes the value and flushes it to disk before returning; false when the file could not be
    // written (the value then holds only until the store is read again).
    [[nodiscard]] bool set(IntPreference pref, int value);
    [[nodiscard]] bool set(TextPreference pref, const QString &value);
    // Writes the default of every missing key (a first run); false when the file could not be written.
    [[nodiscard]] bool writeMissingDefaults();

    // The keys of every preference, in the order of the table.
    static QStringList keys();

private:
    Preferences();
    [[nodiscard]] bool containsKey(const char *key) const;
    [[nodiscard]] bool write(const char *key, const QVariant &value);
    void open(const QString &path);
    std::unique_ptr<QSettings> m_settings;
};
