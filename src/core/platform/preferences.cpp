/*
 * Keeps typed preferences in one INI file behind a shared instance. Reads fall back to the default
 * carried by the preference itself, while both set() overloads go through write(), which syncs at
 * once and reopens the store after an error. writeMissingDefaults() and keys() walk the tables in
 * Pref, so a preference left out of those tables is skipped by both.
 */
#include "platform/preferences.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString &chosenFile()
{
    static QString file;
    return file;
}

QString defaultFile()
{
    const QString dir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                            .filePath(QStringLiteral("zentora"));
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("preferences.ini"));
}

} // namespace

Preferences &Preferences::instance()
{
    static Preferences prefs;
    return prefs;
}

void Preferences::setFileName(const QString &path)
{
    // Set before instance() is called: on first use the constructor opens this path, and would
    // otherwise open the default file.
    chosenFile() = path;
    instance().open(path);
}

Preferences::Preferences()
{
    open(chosenFile());
}

void Preferences::open(const QString &path)
{
    m_settings = std::make_unique<QSettings>(path.isEmpty() ? defaultFile() : path, QSettings::IniFormat);
}

QString Preferences::fileName() const
{
    return m_settings->fileName();
}

bool Preferences::containsKey(const char *key) const
{
    return m_settings->contains(QLatin1String(key));
}

int Preferences::value(IntPreference pref) const
{
    bool ok = false;
    // A missing key and a text that is no integer both leave `ok` false: "12" reads as 12, "abc"
    // as the fallback.
    const int i = m_settings->value(QLatin1String(pref.key)).toInt(&ok);
    return ok ? i : pref.fallback;
}

QString Preferences::value(TextPreference pref) const
{
    const QVariant v = m_settings->value(QLatin1String(pref.key));
    // Only a missing key gives the default; a stored empty text stays empty.
    return v.isValid() ? v.toString() : QString::fromUtf8(pref.fallback);
}

bool Preferences::set(IntPreference pref, int value)
{
    return write(pref.key, value);
}

bool Preferences::set(TextPreference pref, const QString &value)
{
    return write(pref.key, value);
}

bool Preferences::write(const char *key, const QVariant &value)
{
    m_settings->setValue(QLatin1String(key), value);
    // setValue() only changes memory; status() can report a write failure only after the sync.
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError) return true;
    // QSettings keeps its first error for good: start afresh from what the file holds, so that the next
    // write is judged on its own.
    open(m_settings->fileName());
    return false;
}

bool Preferences::writeMissingDefaults()
{
    bool ok = true;
    for (const IntPreference &p : Pref::kInts) {
        // set() stands left of `&& ok` so that it still runs after an earlier failure; the other
        // way round, one failed key would skip the rest.
        if (!contains(p)) ok = set(p, p.fallback) && ok;
    }
    for (const TextPreference &p : Pref::kTexts) {
        if (!contains(p)) ok = set(p, QString::fromUtf8(p.fallback)) && ok;
    }
    return ok;
}

QStringList Preferences::keys()
{
    QStringList out;
    for (const IntPreference &p : Pref::kInts)
        out << QLatin1String(p.key);
    for (const TextPreference &p : Pref::kTexts)
        out << QLatin1String(p.key);
    return out;
}
