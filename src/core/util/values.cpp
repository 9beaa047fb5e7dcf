/*
 * Reads loosely typed JSON values and database cells as text, integers or reals. Both text readers
 * send doubles through numberText(), so a number looks the same from either source. Absent or
 * unreadable values become nullopt, except in rowReal(), which gives 0.0.
 */
#include "util/values.h"

#include <QLocale>

#include <cmath>

namespace Values {

QString numberText(double value)
{
    // Below 9.0e15, just under 2^53, a double holds whole numbers exactly, so 8.0 prints as "8"
    // without loss. The finite check keeps infinity away from the integer cast.
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 9.0e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<QString> jsonText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        return numberText(v.toDouble());
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return std::nullopt;
    }
}

std::optional<qint64> jsonInt(const QJsonValue &v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        // A whole number beyond 64 bits is no id or count a server means: not read (and not converted,
        // which would be undefined).
        constexpr double kLimit = 9223372036854775808.0; // 2^63
        // The lower bound is inclusive and the upper is not, because -2^63 fits in a qint64 and
        // 2^63 does not.
        if (std::isfinite(d) && std::floor(d) == d && d >= -kLimit && d < kLimit) return qint64(d);
        return std::nullopt;
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 i = v.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(i) : std::nullopt;
    }
    return std::nullopt;
}

QString jsonTextOr(const QJsonValue &v, const QString &fallback)
{
    // An empty string is a value and is kept; null, arrays and objects give the fallback.
    return jsonText(v).value_or(fallback);
}

std::optional<QString> rowText(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return std::nullopt;
    if (v.typeId() == QMetaType::Double) return numberText(v.toDouble());
    return v.toString();
}

std::optional<qint64> rowInt(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return std::nullopt;
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    if (ok) return i;
    // The text "12.0" fails as an integer above but is whole as a real, so it gives 12; the text
    // "7.5" counts as absent.
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok && std::floor(d) == d) return qint64(d);
    return std::nullopt;
}

double rowReal(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return 0.0;
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? d : 0.0;
}

} // namespace Values
