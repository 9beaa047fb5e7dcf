#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>

class DbHelper;

// Adds an account: checks the typed fields, logs in with the server, stores the account and opens the
// dashboard.
class LoginScreen : public QObject
{
    Q_OBJECT
    // At least one account is stored: the upper panel then offers the user list.
    Q_PROPERTY(bool hasUsers READ hasUsers NOTIFY hasUsersChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit LoginScreen(QObject *parent = nullptr);
    ~LoginScreen() override;

    [[nodiscard]] bool hasUsers() const { return m_hasUsers; }
    [[nodiscard]] bool busy() const { return m_busy; }

    // Reads the stored accounts once, when the screen is first shown.
    Q_INVOKABLE void loadUsers();

    // The field checks in their order: the first failure's message, or "" when all pass.
    Q_INVOKABLE static QString checkFields(const QString &user, const QString &pass, const QString &server);

    // The "LOGIN" button: checks the fields (a failure is shown and nothing else happens), then sets
    // serverUrl and runs loginClick. Returns false when a check failed or a login is already running.
    Q_INVOKABLE bool login(const QString &user, const QString &pass, const QString &server);

    // Logs in against serverUrl with the trimmed credentials; ends with loginFinished().
    QCoro::Task<bool> loginClick(QString user, QString pass);

Q_SIGNALS:
    void hasUsersChanged();
    void busyChanged();
    void usersLoaded();
    void loginFinished(bool ok, const QString &message);

private:
    QCoro::Task<void> readUsers();
    void setBusy(bool busy);

    std::shared_ptr<DbHelper> m_db;
    bool m_hasUsers = false;
    bool m_busy = false;
};
