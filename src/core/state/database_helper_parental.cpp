// Parental locks: the statements are catalogue/'s; here they meet the lists and the message bar.
#include "catalogue/parental_locks.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "state/kind_lists.h"

#include <QLoggingCategory>

namespace {

const QString kLockNotSaved = QStringLiteral("Could not save the lock");

template<typename Category> QList<Category> lockable(const QList<Category> &categories)
{
    QList<Category> out;
    for (const Category &c : categories) {
        const QString id = c.categoryId.value_or(QString());
        if (id != Catalogue::kAll && id != Catalogue::kRecent && id != Catalogue::kFav) out.append(c);
    }
    return out;
}

} // namespace

QList<LiveCategory> DbHelper::liveCatoriesForParental() const
{
    return lockable(liveCategories);
}

QList<MovieCategory> DbHelper::movieCatoriesForParental() const
{
    return lockable(movieCategories);
}

QList<SeriesCategory> DbHelper::seriesCatoriesForParental() const
{
    return lockable(seriesCategories);
}

// The lists change before the write: the switch moves and every list hides (or shows) the category's
// rows at once, and the user-interface thread only walks the loaded rows; the statements run on the
// connection's worker. Should the write fail, the lists go back, so no lock is shown that is not stored.
template<typename Item, typename Category> QCoro::Task<bool> DbHelper::hideUnhide(Category category)
{
    const QString id = category.categoryId.value_or(QString());
    QString account = category.userid.value_or(QString());
    if (account.isEmpty())
        account = GlobalMethodsVarialbles::instance().userInfo.recordid.value_or(QString());
    bool locked = category.isLocked == 0;
    for (const Category &c : lockable(KindLists<Item>::categories(*this))) {
        if (c.categoryId.value_or(QString()) == id) {
            locked = c.isLocked == 0;
            break;
        }
    }
    const auto apply = [this, account, id](bool value) {
        ParentalLocks::mirror(
            KindLists<Item>::items(*this), KindLists<Item>::categories(*this), account, id, value);
        KindLists<Item>::changed(*this);
        Q_EMIT notified();
    };
    apply(locked);
    QPointer<DbHelper> self(this);
    try {
        co_await ParentalLocks::write<Item>(db(), account, id, locked);
    } catch (const std::exception &e) {
        if (self) apply(!locked);
        GlobalMethodsVarialbles::instance().reportWriteFailure(kLockNotSaved, QString::fromUtf8(e.what()));
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> DbHelper::liveHideUnhide(LiveCategory category)
{
    return hideUnhide<LiveChannel>(std::move(category));
}

QCoro::Task<bool> DbHelper::movieHideUnhide(MovieCategory category)
{
    return hideUnhide<MovieModel>(std::move(category));
}

QCoro::Task<bool> DbHelper::seriesHideUnhide(SeriesCategory category)
{
    return hideUnhide<SeriesModel>(std::move(category));
}
