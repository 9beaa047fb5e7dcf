#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

// The key-value preference store (an INI file in the user's config folder). Integer and text values.
class Prefs
{
public:
    // The store of this user; tests may point it elsewhere with setFileName before first use.
    static Prefs &instance();
    static void setFileName(const QString &path);

    [[nodiscard]] bool containsKey(const QString &key) const;
    [[nodiscard]] std::optional<int> getInt(const QString &key) const;
    [[nodiscard]] std::optional<QString> getString(const QString &key) const;
    // Writes are flushed to disk before returning ("write and wait").
    void setInt(const QString &key, int value);
    void setString(const QString &key, const QString &value);
    void remove(const QString &key);
    [[nodiscard]] QString fileName() const;

private:
    Prefs();
    std::unique_ptr<QSettings> m_settings;
};
