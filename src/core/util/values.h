#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <optional>

// Readers for values from servers and database rows.
//
// Real servers are loose about types (ids as numbers or texts, "N/A" for counts, ports as texts), so a
// text field accepts a number (its plain text form) and an integer field accepts a text holding a decimal
// integer. A value that cannot be read as the field's type counts as absent.
namespace Values {

// Plain text form: 8 -> "8", 7.5 -> "7.5", a text stays as it is.
QString numberText(double value);

std::optional<QString> jsonText(const QJsonValue &v);
std::optional<qint64> jsonInt(const QJsonValue &v);
QString jsonTextOr(const QJsonValue &v, const QString &fallback);

std::optional<QString> rowText(const QVariant &v);
std::optional<qint64> rowInt(const QVariant &v);
// Reals are read back from the stored value's text form.
double rowReal(const QVariant &v);

inline QVariant opt(const std::optional<QString> &v)
{
    return v ? QVariant(*v) : QVariant();
}
inline QVariant opt(const std::optional<qint64> &v)
{
    return v ? QVariant(qlonglong(*v)) : QVariant();
}

} // namespace Values
