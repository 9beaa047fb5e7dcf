#pragma once

#include "catalogue/vod_info.h"
#include "records/model.h"
#include "state/database_helper.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

// The movie information screen's state and steps: the details request (fetched once per opening and
// kept only while the screen lives), the play or resume choice, and the favourite button.
//
// The movie is the row of the loaded list with its key (its category and stream id), looked up at each
// use: the player and the hearts change that row while this screen waits under them.
class MovieInformationScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(DbHelper *db READ db WRITE setDb NOTIFY dbChanged)
    Q_PROPERTY(QString movieCategoryId READ movieCategoryId WRITE setMovieCategoryId NOTIFY movieChanged)
    Q_PROPERTY(double streamId READ streamIdValue WRITE setStreamIdValue NOTIFY movieChanged)
    Q_PROPERTY(QString name READ name NOTIFY movieChanged)
    Q_PROPERTY(bool resumable READ resumable NOTIFY movieChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY detailsChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY detailsChanged)
    Q_PROPERTY(QString poster READ poster NOTIFY detailsChanged)
    Q_PROPERTY(QString backdrop READ backdrop NOTIFY detailsChanged)
    Q_PROPERTY(QString director READ director NOTIFY detailsChanged)
    Q_PROPERTY(QString releaseDate READ releaseDate NOTIFY detailsChanged)
    Q_PROPERTY(QString duration READ duration NOTIFY detailsChanged)
    Q_PROPERTY(QString genre READ genre NOTIFY detailsChanged)
    Q_PROPERTY(QString cast READ cast NOTIFY detailsChanged)
    Q_PROPERTY(QString rating READ rating NOTIFY detailsChanged)
    Q_PROPERTY(QString plot READ plot NOTIFY detailsChanged)

public:
    static inline const QString kDetailsFailed = QStringLiteral("Could not load the movie details");

    explicit MovieInformationScreen(QObject *parent = nullptr);
    ~MovieInformationScreen() override;

    [[nodiscard]] DbHelper *db() const { return m_db; }
    void setDb(DbHelper *db);
    [[nodiscard]] QString movieCategoryId() const { return m_categoryId; }
    void setMovieCategoryId(const QString &id);
    [[nodiscard]] qint64 streamId() const { return m_streamId; }
    void setStreamId(qint64 id);
    [[nodiscard]] double streamIdValue() const { return double(m_streamId); }
    void setStreamIdValue(double id) { setStreamId(qint64(id)); }

    // The movie's row as it is now; none once it left the loaded list.
    [[nodiscard]] std::optional<MovieModel> movie() const;
    [[nodiscard]] QString name() const;
    // "RESUME" rather than "PLAY": the movie has a stored position.
    [[nodiscard]] bool resumable() const;

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] const VodInfo &details() const { return m_details; }
    [[nodiscard]] QString poster() const { return m_details.poster; }
    [[nodiscard]] QString backdrop() const { return m_details.backdrop; }
    [[nodiscard]] QString director() const { return m_details.director; }
    [[nodiscard]] QString releaseDate() const { return m_details.releaseDate; }
    [[nodiscard]] QString duration() const { return m_details.duration; }
    [[nodiscard]] QString genre() const { return m_details.genre; }
    [[nodiscard]] QString cast() const { return m_details.cast; }
    [[nodiscard]] QString rating() const { return m_details.rating; }
    [[nodiscard]] QString plot() const { return m_details.plot; }

    // ---- Steps ------------------------------------------------------------------------------------------
    // The details request under the loader; once per screen.
    Q_INVOKABLE void start();
    QCoro::Task<void> fetch();
    // The play button: the position shown goes to 0 before the player starts (it resumes by itself).
    Q_INVOKABLE void play();
    Q_INVOKABLE void toggleFavourite();
    QCoro::Task<void> toggleFavouriteTask();
    // The screen is left: a reply that arrives later changes nothing.
    Q_INVOKABLE void leave();

Q_SIGNALS:
    void dbChanged();
    void movieChanged();
    void detailsChanged();
    // The view pushes the player (play()).
    void playRequested();

private:
    QPointer<DbHelper> m_db;
    QString m_categoryId;
    qint64 m_streamId = 0;
    VodInfo m_details;
    bool m_loading = false;
    bool m_failed = false;
    bool m_started = false;
    bool m_left = false;
    QMetaObject::Connection m_dbConnection;
};
