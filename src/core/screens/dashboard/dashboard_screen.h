#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "screens/common/section_download.h"
#include "state/database_helper.h"

// The home screen of the active account: opens the sections, downloading a section's catalogue again
// first when its interval has passed, shows the account's facts and runs the clock.
class DashboardScreen : public QObject
{
    Q_OBJECT
    // The shared state whose dateTime the clock renews every second.
    Q_PROPERTY(DbHelper *clockTarget READ clockTarget WRITE setClockTarget NOTIFY clockTargetChanged)
    Q_PROPERTY(QString makerAddress READ makerAddress CONSTANT)
    Q_PROPERTY(QString expiryText READ expiryText NOTIFY accountTextsChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)

public:
    using Section = SectionDownload::Section;
    using DbInUse = SectionDownload::DbInUse;

    explicit DashboardScreen(QObject *parent = nullptr);
    ~DashboardScreen() override;

    [[nodiscard]] DbHelper *clockTarget() const { return m_clockTarget; }
    void setClockTarget(DbHelper *db);
    [[nodiscard]] static QString makerAddress();
    [[nodiscard]] QString expiryText() const;
    [[nodiscard]] bool downloading() const { return m_downloading; }

    // A tile: "live", "movies", "series" or "catchup". Opens the section at once while its catalogue is
    // fresh enough, else downloads it first.
    Q_INVOKABLE void sectionTap(const QString &section);
    Q_INVOKABLE void downloadLiveTvFromApi(bool openCatchup);
    Q_INVOKABLE void downloadMoviesFromApi();
    Q_INVOKABLE void downloadSeriesFromApi();
    Q_INVOKABLE void openMakerPage();

    // Downloads the section's catalogue on dashboardDb under the loader; true when it was stored.
    QCoro::Task<bool> download(Section section);

    static QString sectionName(Section section);
    static std::optional<Section> sectionFromName(const QString &name);

Q_SIGNALS:
    void clockTargetChanged();
    void accountTextsChanged();
    void downloadingChanged();
    // The section may be shown now (its screen is pushed by the view).
    void openSection(const QString &section);
    void downloadFinished(const QString &section, bool ok);

private:
    void tick();

    QPointer<DbHelper> m_clockTarget;
    QTimer m_clock;
    bool m_downloading = false;
};
