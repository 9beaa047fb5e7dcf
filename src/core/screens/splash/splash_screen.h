#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>

class DbHelper;

// The first screen of every run: prepares the preference store and routes to the login screen, the
// user list or the dashboard.
class SplashScreen : public QObject
{
    Q_OBJECT

public:
    // Codes passed between the routing steps.
    enum Code {
        NoAccount = 999999, // login screen
        NoUsableAccount = 0, // user list
        Valid = 1, // dashboard
        GoOn = 100, // step done, no page change
    };
    Q_ENUM(Code)

    explicit SplashScreen(QObject *parent = nullptr);
    ~SplashScreen() override;

    // What the screen does when first shown: prepare the preferences, then route once the current
    // frame is done.
    Q_INVOKABLE void start();

    // Writes the missing preference keys with their defaults and reads the app-wide copies.
    static void startupApp();

    // The routing steps, each giving a code.
    QCoro::Task<int> getUsers();
    QCoro::Task<int> getServers();
    QCoro::Task<int> validateUser();
    // 999999: login screen, 0: user list, 1: dashboard, anything else: nothing.
    static void goToPage(int code);

    // The whole routing; ends with routed() (or routingFailed() when the accounts could not be read).
    QCoro::Task<int> route();

Q_SIGNALS:
    void routed(int code);
    void routingFailed(const QString &message);

private:
    std::shared_ptr<DbHelper> m_db;
};
