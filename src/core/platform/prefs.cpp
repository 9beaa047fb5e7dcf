/*
 * Keeps integer and text preferences under free-form keys in one INI file, behind a shared
 * instance. The file is chosen once, in the constructor, so setFileName() must come before the
 * first instance() call. Getters return an empty optional instead of a default, and each change is
 * synced to disk before the call returns.
 */
#include "platform/prefs.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString &overrideFile()
{
    static QString file;
    return file;
}
} // namespace

Prefs &Prefs::instance()
{
    static Prefs prefs;
    return prefs;
}

void Prefs::setFileName(const QString &path)
{
    overrideFile() = path;
}

Prefs::Prefs()
{
    QString file = overrideFile();
    if (file.isEmpty()) {
        const QString dir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                .filePath(QStringLiteral("zentora"));
        QDir().mkpath(dir);
        file = QDir(dir).filePath(QStringLiteral("preferences.ini"));
    }
    m_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
}

bool Prefs::containsKey(const QString &key) const
{
    return m_settings->contains(key);
}

std::optional<int> Prefs::getInt(const QString &key) const
{
    const QVariant v = m_settings->value(key);
    bool ok = false;
    const int i = v.toInt(&ok);
    // A missing key and a value that does not convert to an integer both give nullopt.
    return ok ? std::optional<int>(i) : std::nullopt;
}

std::optional<QString> Prefs::getString(const QString &key) const
{
    const QVariant v = m_settings->value(key);
    // Only a missing key is invalid; an empty stored text comes back as an empty string, not as
    // nullopt.
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

void Prefs::setInt(const QString &key, int value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}

void Prefs::setString(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}

void Prefs::remove(const QString &key)
{
    m_settings->remove(key);
    m_settings->sync();
}

QString Prefs::fileName() const
{
    return m_settings->fileName();
}
