#pragma once
// The station's records in a database through QtSql: an SQLite file, or a PostgreSQL server
// given by a connection URI as libpq writes it (postgresql://user[:password]@host[:port]/dbname,
// with ?host=/socket/folder for a Unix socket). One schema for both, created on first use and
// versioned. Connections belong to the thread that opened them: each thread that uses a
// StationDb gets its own, and ends it with CloseThread().

#include "station/StationRecord.h"

#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

#include <optional>

namespace relvane {

struct DbTarget {
    enum Kind { SQLite, PostgreSQL } kind = SQLite;
    QString path;  // SQLite
    QString host, user, password, dbname, options;  // PostgreSQL
    int port = -1;

    // For messages: the SQLite path or the URI without its password.
    QString Display() const;
};

// "$XDG_DATA_HOME/relvane/station.sqlite" (or ~/.local/share/relvane/station.sqlite).
QString DefaultStationDatabase();

// Empty text: the default SQLite file. "postgresql://" or "postgres://": a server. Anything
// else: an SQLite file's path. Nothing (and *error) for a URI that cannot be read.
std::optional<DbTarget> ParseDbTarget(const QString& text, QString* error);

inline constexpr int STATION_SCHEMA_VERSION = 1;

class StationDb {
public:
    explicit StationDb(DbTarget target);
    ~StationDb();
    StationDb(const StationDb&) = delete;
    StationDb& operator=(const StationDb&) = delete;

    const DbTarget& Target() const { return target_; }

    // Opens (or re-opens) this thread's connection and makes sure the schema is there. False
    // with *error when the database cannot be reached or its schema is newer than this program.
    bool Open(QString* error);
    // Ends this thread's connection.
    void CloseThread();

    // Writes the run and its steps in one transaction; a run already there (by its id) is
    // left as it is, so writing one twice stores it once. outbox: also mark it to be sent on
    // (in the same transaction, so a killed station never keeps a record it forgets to send).
    bool Insert(const ModuleRecord& record, QString* error, bool outbox = false);
    bool Contains(const QString& runId, QString* error);

    // The serial numbers: reserved ones are never handed out again.
    // The next number of the counter that starts at start: one past the highest it gave, or
    // start itself.
    std::optional<qint64> CounterNext(qint64 start, QString* error);
    // True (and *by describes it) when the serial is reserved or recorded already.
    std::optional<bool> SerialTaken(qint64 serial, QString* by, QString* error);
    // True (and *by describes it) when a run that passed has this serial.
    std::optional<bool> SerialPassed(qint64 serial, QString* by, QString* error);
    // Reserves one; false when it is taken already (or on an error, with *error).
    bool ReserveSerial(qint64 serial, std::optional<qint64> counter, const QString& runId, QString* error);

    // Runs whose start is at or after since (all when invalid), oldest first.
    std::optional<QList<ModuleRecord>> Records(const QDateTime& since, QString* error);

    // The spool of a station whose records go to a server: runs and serials still to send.
    bool AddToOutbox(const QString& runId, QString* error);
    std::optional<QStringList> Outbox(QString* error);
    bool RemoveFromOutbox(const QString& runId, QString* error);
    std::optional<ModuleRecord> Record(const QString& runId, QString* error);

private:
    QString ConnectionName() const;
    bool Migrate(QString* error);

    DbTarget target_;
    QString base_;
    QMutex mutex_;
    QSet<QString> opened_;
};

}  // namespace relvane
