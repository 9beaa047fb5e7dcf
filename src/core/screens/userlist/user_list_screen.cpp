/*
 * Holds the stored accounts as list rows and carries out loading, opening and deleting them. The
 * invokable methods start coroutines without waiting for them, and the outcome comes back through
 * signals. load also keeps the server rows that open later hands to AccountLogin::openStored, so
 * it has to finish before an account can be opened. The coroutines hold their own reference to the
 * database helper and a QPointer to the screen, because the screen may disappear while they wait.
 */
#include "screens/userlist/user_list_screen.h"

#include "screens/common/navigator.h"
#include "session/account_login.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "util/redact.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcUserList, "zentora.userlist")

int UserListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(m_users.size());
}

QVariant UserListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_users.size()) return {};
    const UserInfo &u = m_users.at(index.row());
    switch (role) {
    case UserNameRole:
    case Qt::DisplayRole:
        return u.username.value_or(QString());
    case RecordIdRole:
        return u.recordid.value_or(QString());
    case LoggedInRole:
        return u.isLogedin == 1;
    default:
        return {};
    }
}

QHash<int, QByteArray> UserListModel::roleNames() const
{
    return { { UserNameRole, "userName" }, { RecordIdRole, "recordId" }, { LoggedInRole, "loggedIn" } };
}

void UserListModel::setUsers(QList<UserInfo> users)
{
    beginResetModel();
    m_users = std::move(users);
    endResetModel();
}

void UserListModel::removeUser(int row)
{
    if (row < 0 || row >= m_users.size()) return;
    beginRemoveRows({}, row, row);
    m_users.removeAt(row);
    endRemoveRows();
}

UserListScreen::UserListScreen(QObject *parent)
    : QObject(parent)
    , m_db(std::make_shared<DbHelper>())
{ }

UserListScreen::~UserListScreen() = default;

void UserListScreen::loadUsers()
{
    load();
}

QCoro::Task<void> UserListScreen::load()
{
    QPointer<UserListScreen> self(this);
    auto db = m_db;
    m_loading = true;
    Q_EMIT loadingChanged();
    // Declared outside the try so that accounts already read are still shown when the read of the
    // server rows throws.
    QList<UserInfo> users;
    QList<ServerInfo> servers;
    try {
        users = co_await db->getUsersInfo();
        servers = co_await db->getServerInfo();
    } catch (const std::exception &e) {
        qCWarning(lcUserList).noquote()
            << "reading the accounts failed:" << Redact::text(QString::fromUtf8(e.what()));
    }
    if (!self) co_return;
    for (const UserInfo &u : std::as_const(users))
        Redact::addSecret(u.password.value_or(QString()));
    m_model.setUsers(users);
    // A failed read leaves the local list empty, and then the server rows of an earlier load are
    // kept. The model above takes whatever was read, even nothing.
    if (!servers.isEmpty()) m_servers = servers;
    m_loading = false;
    Q_EMIT loadingChanged();
    Q_EMIT countChanged();
    Q_EMIT usersLoaded();
}

void UserListScreen::itemClick(int row)
{
    open(row);
}

QCoro::Task<bool> UserListScreen::open(int row)
{
    // A second click while an account is being opened ends here with false and without
    // openFinished; that signal belongs to the first call.
    if (m_opening || row < 0 || row >= m_model.rowCount()) co_return false;
    QPointer<UserListScreen> self(this);
    auto db = m_db;
    // A copy, because the model can be reset or lose this row while the server is being asked.
    const UserInfo stored = m_model.users().at(row);
    m_opening = true;
    Navigator::instance().showLoader();
    AccountLogin::Result result;
    try {
        result = co_await AccountLogin::openStored(db->db(), stored, m_servers);
    } catch (const std::exception &e) {
        qCWarning(lcUserList).noquote()
            << "opening the account failed:" << Redact::text(QString::fromUtf8(e.what()));
        result = AccountLogin::Result { false, AccountLogin::kLoginFailed, {} };
    }
    // The loader, the page change and the snack bar go through singletons, so they are completed
    // even when this screen is gone.
    Navigator::instance().closeLoader();
    if (result.ok)
        Navigator::instance().replaceAll(Navigator::kDashboard);
    else
        GlobalMethodsVarialbles::instance().showSnackBar(result.message);
    if (self) {
        m_opening = false;
        Q_EMIT openFinished(result.ok, result.message);
    }
    co_return result.ok;
}

void UserListScreen::deleteUser(int row)
{
    if (row < 0 || row >= m_model.rowCount()) return;
    // The key has to be read before the row is removed, since afterwards the index means the next
    // account.
    const QString key = m_model.users().at(row).recordid.value_or(QString());
    m_model.removeUser(row);
    Q_EMIT countChanged();
    // The count is taken after the removal: deleting one of two rows leaves 1 and the list stays,
    // deleting the remaining one leaves 0 and the login screen follows.
    removeAccount(key, m_model.rowCount() == 0);
}

QCoro::Task<void> UserListScreen::removeAccount(QString key, bool last)
{
    QPointer<UserListScreen> self(this);
    auto db = m_db;
    // Counted before the await, because the model goes away with the screen.
    const int remaining = m_model.rowCount();
    // Not waited for: the list shows the row gone at once.
    db->deleteUser(key);
    if (last) {
        // The login screen reads the accounts on its own connection: let the delete land first, or it
        // would still offer the user list. A read on this connection runs after the delete.
        try {
            co_await db->getServerInfo();
        } catch (const std::exception &) { }
        // Reached even when the read above throws: it serves only to wait for its turn, and its
        // rows are not used.
        Navigator::instance().replaceAll(Navigator::kLogin);
    }
    if (self) Q_EMIT deleted(remaining);
}
