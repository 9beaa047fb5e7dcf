#pragma once

#include "records/model.h"

#include <QAbstractListModel>
#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>

class DbHelper;

// The stored accounts as rows of the user list. The password is not offered to the view.
class UserListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { UserNameRole = Qt::UserRole + 1, RecordIdRole, LoggedInRole };
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setUsers(QList<UserInfo> users);
    void removeUser(int row);
    [[nodiscard]] const QList<UserInfo> &users() const { return m_users; }

private:
    QList<UserInfo> m_users;
};

// Every stored account: open one (verified with its server), delete one, or add another.
class UserListScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *users READ users CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit UserListScreen(QObject *parent = nullptr);
    ~UserListScreen() override;

    [[nodiscard]] QAbstractItemModel *users() { return &m_model; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] int count() const { return m_model.rowCount(); }

    // Reads the accounts, then the server rows (done when first shown).
    Q_INVOKABLE void loadUsers();
    // Opens the account of the row: check with its server, make it the active account, show the dashboard.
    Q_INVOKABLE void itemClick(int row);
    // The confirmed "DELETE" of the row's account; with the last one gone the login screen follows.
    Q_INVOKABLE void deleteUser(int row);

    QCoro::Task<void> load();
    QCoro::Task<bool> open(int row);

Q_SIGNALS:
    void loadingChanged();
    void countChanged();
    void usersLoaded();
    void openFinished(bool ok, const QString &message);
    void deleted(int remaining);

private:
    QCoro::Task<void> removeAccount(QString key, bool last);

    std::shared_ptr<DbHelper> m_db;
    UserListModel m_model;
    QList<ServerInfo> m_servers;
    bool m_loading = false;
    bool m_opening = false;
};
