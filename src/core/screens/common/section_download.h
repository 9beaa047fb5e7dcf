#pragma once

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

#include "state/database_helper.h"

// A section's catalogue downloaded at the user's request (a dashboard tile whose interval has passed, or
// "UPDATE NOW" in the settings), on the dashboard's own database instance (dashboardDb).
namespace SectionDownload {

// The sections; catch-up shares the live-TV catalogue and its values.
enum class Section { Live, Movies, Series, Catchup };
// "live", "movies", "series", "catchup".
QString name(Section section);
std::optional<Section> fromName(const QString &text);

// Under the loader: 1 from the section's download stamps the account's last update (in memory and, not
// waited for, in its row); anything else shows "Internal server error!!!". True when stored.
QCoro::Task<bool> fetch(Section section);

// While one of these exists the instance stays alive when a new dashboard replaces dashboardDb, so a
// download running on it never loses its database.
class DbInUse
{
public:
    explicit DbInUse(DbHelper *db);
    ~DbInUse();
    DbInUse(const DbInUse &) = delete;
    DbInUse &operator=(const DbInUse &) = delete;

private:
    QPointer<DbHelper> m_db;
};

// A dashboardDb replaced by a new one: deleted now, or when its last use ends.
void retire(DbHelper *db);

} // namespace SectionDownload
