// What every section's window test does around its own steps: the process prepared as the program
// prepares itself, the options (--server, --size, --out), a demo server of its own when none is given,
// the shipped window, the login to the demo account, the checks with their log lines, and the pictures
// for make screenshots.
#pragma once

#include "ui_harness.h"

#include <QCoreApplication>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class DbHelper;
class DemoServer;

class SectionWalk
{
public:
    // Before the application object.
    static void prepare();

    // `section` names the log lines and the pictures ("movies" gives 1280x720_movies_01_screen.png).
    explicit SectionWalk(QString section);
    ~SectionWalk();

    // After the application object: the engine and the registrations, the options, the server and the
    // window. False (said on the log) when any of it failed.
    bool open(const QCoreApplication &app);
    // Logs in to the demo account from the login screen; true once the dashboard shows.
    bool loginAsDemo();

    void check(bool ok, const QString &what);
    static bool waitFor(const std::function<bool()> &cond, int ms);
    [[nodiscard]] QString textOf(const QString &objectName) const;
    // A list's count, -1 when it is not there.
    [[nodiscard]] int countOf(const QString &objectName) const;
    // The delegate at a row of a list (ListBlock or view), or null.
    [[nodiscard]] QQuickItem *rowItem(const QString &list, int row) const;
    // With --out: the window as it is now, as the next picture of the section.
    void save(const QString &name);
    // Ends the process with the checks' result.
    [[noreturn]] void finish();

    UiHarness ui;
    DbHelper *db = nullptr;
    QString server;
    QSize size;
    QString outDir;
    int failures = 0;

private:
    QString m_section;
    std::unique_ptr<DemoServer> m_ownServer;
    int m_shot = 0;
};
