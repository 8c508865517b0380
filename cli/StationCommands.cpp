// relvane station: the end-of-line station over the station engine, and its report.

#include "cli/Commands.h"
#include "station/RecordStore.h"
#include "station/StationDb.h"
#include "station/StationEngine.h"
#include "station/StationJson.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

namespace relvane::cli {

namespace {

QString Seconds(qint64 ms) { return QStringLiteral("%1 s").arg(double(ms) / 1000.0, 0, 'f', 1); }

// The events as text lines: results on standard output, the rest on standard error.
void PrintEvent(Console& console, const StationEvent& e) {
    const QString who = QStringLiteral("[%1] ").arg(e.adapter);
    switch (e.kind) {
    case StationEvent::Waiting:
        console.Err(who + QStringLiteral("waiting for a module"));
        break;
    case StationEvent::ModuleStarted:
        console.Err(who + QStringLiteral("module answers, %1").arg(e.message));
        break;
    case StationEvent::StepStarted:
        console.Err(who + e.step + QStringLiteral("..."));
        break;
    case StationEvent::StepProgress:
        // A terminal gets every percent; a log every quarter.
        if (console.ErrIsTerminal()) console.ErrRaw(QStringLiteral("\r\x1b[K%1%2: %3%").arg(who, e.step).arg(e.percent));
        else if (e.percent % 25 == 0 && e.percent > 0 && e.percent < 100)
            console.Err(who + QStringLiteral("%1: %2%").arg(e.step).arg(e.percent));
        break;
    case StationEvent::StepEnded:
        if (console.ErrIsTerminal()) console.ErrRaw(QStringLiteral("\r\x1b[K"));
        console.Out(who + QStringLiteral("%1 %2 (%3) %4")
                              .arg(e.step, e.pass ? QStringLiteral("PASS") : QStringLiteral("FAIL"), Seconds(e.durationMs), e.message));
        break;
    case StationEvent::ModuleEnded: {
        const QString serial = e.serial ? QStringLiteral(", serial %1").arg(*e.serial) : QString();
        if (e.pass) console.Out(who + QStringLiteral("PASS%1").arg(serial));
        else console.Out(who + QStringLiteral("FAIL at %1: %2%3").arg(e.step, e.message, serial));
        break;
    }
    case StationEvent::Replace:
        console.Err(who + QStringLiteral("replace the module (the adapter's link lost and back), or press Enter"));
        break;
    case StationEvent::SerialNeeded:
        console.Err(who + QStringLiteral("type or scan the serial number, then Enter:"));
        break;
    case StationEvent::Message:
        console.Err((e.adapter.isEmpty() ? QString() : who) + e.message);
        break;
    case StationEvent::SlotEnded:
        break;
    }
}

int RunStationReport(Invocation& inv, const QStringList& args) {
    inv.name = QStringLiteral("station report");
    const QCommandLineOption since(QStringLiteral("since"), QStringLiteral("Only runs started on or after DATE (YYYY-MM-DD, or an ISO 8601 time)."),
                                   QStringLiteral("DATE"));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("text (default), csv or json."), QStringLiteral("FORMAT"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("The same as --format json."));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("The records: an SQLite file or postgresql://user[:password]@host[:port]/dbname "
                                               "(default: %1).").arg(DefaultStationDatabase()),
                                QStringLiteral("DATABASE"));
    if (auto done = Parse(inv, args, QStringLiteral("Lists the station's records, one module's run a line, oldest first."),
                          {since, format, json, db}, {}, 0, 0))
        return *done;
    QString fmt = inv.parser.isSet(format) ? inv.parser.value(format) : QStringLiteral("text");
    if (inv.parser.isSet(json)) fmt = QStringLiteral("json");
    if (fmt != QLatin1String("text") && fmt != QLatin1String("csv") && fmt != QLatin1String("json"))
        return UsageError(inv, QStringLiteral("--format takes text, csv or json, not \"%1\"").arg(fmt));
    QDateTime from;
    if (inv.parser.isSet(since)) {
        const QString text = inv.parser.value(since);
        const QDate date = QDate::fromString(text, Qt::ISODate);
        from = date.isValid() ? date.startOfDay() : QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!from.isValid()) return UsageError(inv, QStringLiteral("--since takes a date YYYY-MM-DD, not \"%1\"").arg(text));
    }
    QString error;
    const auto target = ParseDbTarget(inv.parser.value(db), &error);
    if (!target) return UsageError(inv, error);
    StationDb database(*target);
    if (target->kind == DbTarget::SQLite && !QFileInfo::exists(target->path)) {
        inv.console().Err(QStringLiteral("No records: %1 does not exist").arg(target->path));
        return EXIT_FAILED;
    }
    std::optional<QList<ModuleRecord>> records;
    if (database.Open(&error)) records = database.Records(from, &error);
    database.CloseThread();
    if (!records) {
        inv.console().Err(error);
        return EXIT_FAILED;
    }
    if (fmt == QLatin1String("json")) {
        QJsonArray all;
        for (const ModuleRecord& r : *records) all.append(RecordJson(r));
        inv.console().Out(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Indented)).trimmed());
    } else if (fmt == QLatin1String("csv")) {
        inv.console().Out(RecordCsvHeader());
        for (const ModuleRecord& r : *records) inv.console().Out(RecordCsvRow(r));
    } else {
        for (const ModuleRecord& r : *records) {
            QString line = QStringLiteral("%1  %2  %3  %4  %5")
                               .arg(r.started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                    r.serial ? QStringLiteral("%1").arg(*r.serial, 8, 10, QLatin1Char('0')) : QStringLiteral("--------"),
                                    r.pass ? QStringLiteral("PASS") : QStringLiteral("FAIL"), r.station, r.adapter);
            if (!r.pass) line += QStringLiteral("  %1: %2").arg(r.failedStep, r.reason);
            inv.console().Out(line);
        }
        const qsizetype passed = std::count_if(records->begin(), records->end(), [](const ModuleRecord& r) { return r.pass; });
        inv.console().Err(QStringLiteral("%1 run(s): %2 passed, %3 failed").arg(records->size()).arg(passed).arg(records->size() - passed));
    }
    return EXIT_OK;
}

}  // namespace

int RunStation(Invocation& inv, const QStringList& arguments) {
    QStringList args = arguments;
    if (!args.isEmpty() && args.first() == QLatin1String("report")) return RunStationReport(inv, args.mid(1));
    const QCommandLineOption op(QStringLiteral("operator"), QStringLiteral("The operator's name on every record."), QStringLiteral("NAME"));
    const QCommandLineOption station(QStringLiteral("station"), QStringLiteral("The station's name on every record."), QStringLiteral("NAME"));
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("End after N modules per adapter."), QStringLiteral("N"));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("Where the records go: an SQLite file or postgresql://user[:password]@host[:port]/dbname "
                                               "(default: the recipe's database=, else %1).").arg(DefaultStationDatabase()),
                                QStringLiteral("DATABASE"));
    const QCommandLineOption fast(QStringLiteral("fast-link"), QStringLiteral("The link writes each queued entry at once (as fast_link=1)."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Every event as a JSON line on standard output."));
    if (auto done = Parse(inv, args,
                          QStringLiteral("Runs the recipe on module after module, on each adapter named with -a (default: every "
                                         "adapter present) side by side, and records every run. Exit status 0 when every module "
                                         "passed, 1 when one failed, 2 for a bad recipe or usage. \"relvane station report\" lists "
                                         "the records."),
                          {op, station, count, db, fast, json}, QStringLiteral("RECIPE"), 1, 1))
        return *done;
    const auto modules = IntOption(inv, count, 0, 1);
    if (!modules) return EXIT_USAGE;
    QString error;
    const auto recipe = LoadRecipe(inv.positional.at(0), &error);
    if (!recipe) {
        inv.console().Err(error);
        return EXIT_USAGE;
    }
    const QString dbText = inv.parser.isSet(db) ? inv.parser.value(db) : recipe->database;
    const auto target = ParseDbTarget(dbText, &error);
    if (!target) return UsageError(inv, error);
    std::optional<DbTarget> remote;
    DbTarget local = *target;
    if (target->kind == DbTarget::PostgreSQL) {
        remote = *target;
        local = *ParseDbTarget(QString(), nullptr);
        local.path = QFileInfo(local.path).absolutePath() + QStringLiteral("/station-spool.sqlite");
    }
    RecordStore store(local, remote);
    QString warning;
    if (!store.Start(&error, &warning)) {
        inv.console().Err(QStringLiteral("The records cannot be kept: %1").arg(error));
        return EXIT_USAGE;
    }
    if (!warning.isEmpty()) inv.console().Err(warning);

    StationOptions options;
    options.recipe = *recipe;
    options.adapters = inv.parser.values(QStringLiteral("adapter"));
    options.operatorName = inv.parser.value(op);
    options.stationName = inv.parser.value(station);
    options.count = *modules;
    options.fastLink = recipe->fastLink || inv.parser.isSet(fast);
    StationEngine engine(inv.context.backend, store, options);
    const bool asJson = inv.parser.isSet(json);
    QEventLoop loop;
    QObject::connect(&engine, &StationEngine::stationEvent, &loop, [&](const StationEvent& e) {
        if (asJson) {
            if (e.kind != StationEvent::StepProgress || !inv.console().OutIsTerminal())
                inv.console().Out(QString::fromUtf8(EventJsonLine(e)));
        } else {
            PrintEvent(inv.console(), e);
        }
    });
    QObject::connect(&engine, &StationEngine::finished, &loop, &QEventLoop::quit);
    if (!engine.Start(&error)) {
        inv.console().Err(error);
        return error.startsWith(QLatin1String("no adapter")) ? EXIT_NO_ADAPTER : EXIT_USAGE;
    }
    // Ctrl+C: the running steps end as FAIL "stopped", recorded; then the station ends.
    QTimer interrupt;
    QObject::connect(&interrupt, &QTimer::timeout, [&] {
        if (inv.context.interrupted && inv.context.interrupted() && !engine.Stopping()) {
            inv.console().Err(QStringLiteral("Stopping: the running steps end as FAIL \"stopped\""));
            engine.Stop();
        }
    });
    interrupt.start(50);
    // Standard input: an empty line is Enter (the next module), a number the serial number asked for.
    std::unique_ptr<QSocketNotifier> input;
    QByteArray pending;
    if (inv.context.readStdin) {
        input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(input.get(), &QSocketNotifier::activated, [&] {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                input->setEnabled(false);  // end of input: only replugs go on
                return;
            }
            pending.append(buffer, qsizetype(n));
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QString line = QString::fromLocal8Bit(pending.left(end)).trimmed();
                pending.remove(0, end + 1);
                const QStringList asking = engine.AskingSerial();
                if (line.isEmpty()) {
                    engine.Next();
                    continue;
                }
                bool isNumber = false;
                const qint64 serial = line.toLongLong(&isNumber);
                if (asking.isEmpty())
                    inv.console().Err(QStringLiteral("No serial number is asked for; Enter alone goes on to the next module"));
                else if (!isNumber || serial < 0 || serial > kMaxSerial)
                    inv.console().Err(QStringLiteral("[%1] \"%2\" is no serial number (0 to %3)").arg(asking.first(), line).arg(kMaxSerial));
                else
                    engine.ProvideSerial(asking.first(), serial);
            }
        });
    }
    loop.exec();
    const int left = store.Pending();
    if (left > 0) inv.console().Err(QStringLiteral("%1 record(s) wait in %2 for the record server; the next station run sends them")
                                        .arg(left).arg(store.Local().path));
    store.CloseThread();
    inv.console().Err(QStringLiteral("Modules: %1 passed, %2 failed").arg(engine.Passed()).arg(engine.Failed()));
    return engine.ExitStatus();
}

}  // namespace relvane::cli
