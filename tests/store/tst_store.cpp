#include "constants.h"
#include "dbquery.h"
#include "faketransport.h"
#include "objectstore.h"
#include "schema.h"
#include "serverfixture.h"
#include "servicerecords.h"
#include "storelocation.h"
#include "teststore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace vorandel;
using vdserver::Server;
using vdserver::StoreLocation;

namespace {
const QString Photo = QStringLiteral("PT_PHOTO");

// All that a store keeps and a restart must give back, in a form that can be compared.
struct Contents
{
    QHash<QString, OBJECT_HASH> tables;
    QHash<QString, QString> settings;
    VDHash<int, SCHEDULE_DATA> schedules;
    QStringList accounts;
    QList<SYSLOG_DATA> syslog;
    QHash<TYPE_ID, QHash<QString, QByteArray>> photos;
    QHash<TYPE_ID, QVector<TEMPLATE_DATA>> templates;
};

Contents contents(ServerFixture& f)
{
    Contents kept;
    kept.tables = f.snapshot();
    kept.settings = f.server.dbSettings();
    kept.syslog = f.server.syslogEntries();
    kept.schedules = f.server.schedules();
    for (const vdserver::Account& account : f.server.accounts())
        kept.accounts << QStringLiteral("%1 %2 %3 %4").arg(account.uid).arg(account.login, account.displayName,
                                                             account.roles.join(QLatin1Char(',')));
    QList<BLOB_DATA_RESQUEST> photos;
    for (const ObjectInfo& worker : f.objects(SUBJECT_DATANAME)) {
        photos << BLOB_DATA_RESQUEST{worker.uid, Photo, {}};
        kept.templates.insert(worker.uid, f.server.templates(worker.uid));
    }
    readPayload(f.data(QStringLiteral("getBlobDataChange"), photos), kept.photos);
    return kept;
}

// What differs between two, for the message of a failed comparison; empty when nothing does.
QString difference(const Contents& before, const Contents& after)
{
    for (auto table = before.tables.cbegin(); table != before.tables.cend(); ++table) {
        const OBJECT_HASH& then = table.value();
        const OBJECT_HASH now = after.tables.value(table.key());
        for (auto object = then.cbegin(); object != then.cend(); ++object) {
            if (now.value(object.key()) != object.value())
                return QStringLiteral("%1 %2 differs or is gone").arg(table.key()).arg(object.key());
        }
        if (now.size() != then.size())
            return QStringLiteral("%1 has %2 objects instead of %3").arg(table.key()).arg(now.size()).arg(then.size());
    }
    if (after.settings != before.settings)
        return QStringLiteral("settings");
    if (after.schedules != before.schedules)
        return QStringLiteral("schedules");
    if (after.accounts != before.accounts)
        return QStringLiteral("accounts: ") + after.accounts.join(QLatin1String("; "));
    if (after.syslog != before.syslog)
        return QStringLiteral("the system log has %1 entries instead of %2").arg(after.syslog.size()).arg(before.syslog.size());
    if (after.photos != before.photos)
        return QStringLiteral("photos");
    if (after.templates != before.templates)
        return QStringLiteral("templates");
    return {};
}

// An SQLite file as it lies on the disk, with whatever lies beside it.
QByteArray fileState(const QString& path)
{
    QFile file(path);
    QByteArray state = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("(none)");
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (QFile::exists(path + QLatin1String(suffix)))
            state += QByteArray("\nand ") + suffix;
    }
    return state;
}

// Kills the process of PostgreSQL that serves the server's connection to this store: the one
// that holds the store's lock.
bool killStoreConnection(const TestStore& store)
{
    QString error;
    const std::optional<QStringList> killed = store.execute(
        {"SELECT pg_terminate_backend(pid) FROM pg_locks WHERE locktype = 'advisory' AND classid = 30276 "
         "AND objid = hashtext(current_schema())::oid AND pid <> pg_backend_pid()"},
        &error);
    if (!killed || killed->value(0) != QLatin1String("true")) {
        qWarning().noquote() << "no connection killed:" << error << (killed ? killed->join(',') : QString());
        return false;
    }
    return true;
}

// The answer to an asynchronous database query: its status and its text or first cell.
QPair<int, QString> askDatabase(ServerFixture& f, const QString& statement)
{
    DbQuery query;
    query.queries = QStringList{statement};
    f.pushed.clear();
    if (f.send(QStringLiteral("db.async"), ServerFixture::payload(QStringLiteral("probe"), QStringLiteral("q"), query))
            .status
        != Command::StatusOk)
        return {0, QStringLiteral("not taken")};
    QElapsedTimer waiting;
    waiting.start();
    while (f.pushed.isEmpty() && !waiting.hasExpired(5000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (f.pushed.isEmpty())
        return {0, QStringLiteral("no answer")};
    QString queryId;
    int status = 0;
    QString error;
    QList<DbResult> results;
    readPayload(f.pushed.first(), queryId, status, error, results);
    const bool rows = !results.isEmpty() && results.first().rowCount > 0;
    return {status, status == Command::StatusOk ? (rows ? results.first().cell(0, 0).toString() : QString()) : error};
}
}  // namespace

class TestStorage : public QObject
{
    Q_OBJECT

private slots:
    void locations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parts");  // engine|host|port|user|password|database|options, or the error

        QTest::newRow("a file") << "passes.sqlite"
                                << "sqlite|||||" + QDir::current().absoluteFilePath("passes.sqlite") + "|";
        QTest::newRow("everything") << "postgresql://ann:s%40cret@db.site:6432/passes"
                                    << "postgresql|db.site|6432|ann|s@cret|passes|";
        QTest::newRow("a socket folder and options")
            << "postgresql:///passes?host=/run/postgresql&port=5433&options=-csearch_path%3Dvd&connect_timeout=2"
            << "postgresql|/run/postgresql|5433|||passes|connect_timeout=2,options=-csearch_path=vd";
        QTest::newRow("a port out of range") << "postgresql://db.site:70000/passes" << "'70000'";
        QTest::newRow("a timeout that is a word") << "postgresql://db.site/passes?connect_timeout=soon"
                                                  << "connect_timeout";
        QTest::newRow("nothing") << " " << "file name";
    }

    void locations()
    {
        QFETCH(QString, text);
        QFETCH(QString, parts);

        QString error;
        const std::optional<StoreLocation> location = StoreLocation::parse(text, &error);
        if (!location) {
            QVERIFY2(error.contains(parts), qPrintable(error));
            return;
        }
        QStringList options;
        const QMap<QString, QString> given = location->options();
        for (auto it = given.cbegin(); it != given.cend(); ++it)
            options << it.key() + QLatin1Char('=') + it.value();
        const bool sqlite = location->engine() == StoreLocation::Engine::SQLite;
        const QStringList found{sqlite ? "sqlite" : "postgresql", location->host(),
                                sqlite ? QString() : QString::number(location->port()), location->user(),
                                location->password(), sqlite ? location->path() : location->databaseName(),
                                options.join(QLatin1Char(','))};
        QCOMPARE(found.join(QLatin1Char('|')), parts);
        // A password never shows.
        QVERIFY(location->password().isEmpty() || !location->displayName().contains(location->password()));
    }

    // A day at the desk, then a restart: everything is there as it was, and uids go on.
    void keepsEverythingAcrossARestart()
    {
        ServerFixture f;
        const TYPE_ID request = raise(f, Visitor);
        QCOMPARE(decide(f, request, "petrov", "petrov", INHERIT_CONFIRMED_LIST_PASS_REQUEST).status,
                 int(Command::StatusOk));
        const TYPE_ID worker = hire(f, {{"PT_SURNAME", "Лебедева"}, {Photo, "89504e470d0a1a0a"}});
        QCOMPARE(f.data(QStringLiteral("updateWorkerCards"), worker, QList<ObjectInfo>{card(9001), card(9002)},
                        QList<ObjectInfo>(), true)
                     .status,
                 int(Command::StatusOk));
        const ACCESS_CHANGES grant{worker, f.objects(POLICY_DATANAME).first().uid, true, false, 7};
        QCOMPARE(f.data(QStringLiteral("changeUserAccess"), QList<ACCESS_CHANGES>{grant}).status,
                 int(Command::StatusOk));
        // Others are removed and dismissed; Лебедева, whom the checks below look at, must stay.
        const QList<ObjectInfo> seeded = f.objects(SUBJECT_DATANAME);
        const auto carded = std::find_if(seeded.cbegin(), seeded.cend(),
                                         [&](const ObjectInfo& w) { return w.uid != worker && w.inherits.contains(INHERIT_CARD); });
        QCOMPARE(f.data(QStringLiteral("removeObject"), record(carded->uid, db::orgstructure::WORKER)).status,
                 int(Command::StatusOk));
        const auto cardless = std::find_if(seeded.cbegin(), seeded.cend(),
                                           [&](const ObjectInfo& w) { return w.uid != worker && !w.inherits.contains(INHERIT_CARD); });
        QCOMPARE(f.data(QStringLiteral("dismissWorker"), cardless->uid, QDate(2026, 3, 1)).status,
                 int(Command::StatusOk));
        const SYSLOG_DATA entry{7, "1", "Заявка подтверждена", QDateTime(QDate(2026, 2, 27), QTime(9, 30, 15, 250))};
        QCOMPARE(f.data(QStringLiteral("syslog"), entry).status, int(Command::StatusOk));
        QVERIFY(f.server.setDbSetting(db::database::PASS_REQUEST_SEQUENCE, QStringLiteral("З-${num}")));
        const ObjectInfo refused = record(0, db::misc::PASS_REQUEST, {{db::pass_request::CONFIRM_LIST, "999999"}});
        QCOMPARE(f.data(QStringLiteral("addObject"), refused).status, int(Command::StatusFailed));
        // The last uid handed out belongs to nobody any more.
        const TYPE_ID gone = hire(f);
        QCOMPARE(f.data(QStringLiteral("removeObject"), record(gone, db::orgstructure::WORKER)).status,
                 int(Command::StatusOk));

        const Contents before = contents(f);
        QVERIFY(before.photos.value(worker).value(Photo) == "89504e470d0a1a0a");
        QVERIFY2(f.reopen(), qPrintable(f.server.errorString()));
        const QString differs = difference(before, contents(f));
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        QVERIFY(hire(f) > gone);
    }

    // What a transaction changed in memory goes with it when the database refuses to keep it.
    void aFailedCommitUndoesEverything()
    {
        TestStore store;
        auto objects = std::make_unique<vdserver::ObjectStore>();
        QVERIFY2(objects->open(store.location()), qPrintable(objects->errorString()));
        const auto worker = [&](const QString& surname) {
            ObjectInfo record;
            record.uid = objects->newUid();
            record.type = db::orgstructure::WORKER;
            record.parameters.insert(QStringLiteral("PT_SURNAME"), surname);
            return record;
        };
        objects->begin();
        const ObjectInfo kept = worker(QStringLiteral("Орлова"));
        objects->put(kept);
        objects->setSetting(QStringLiteral("PT_DEFAULT_DEPARTMENT"), QStringLiteral("1"));
        QVERIFY(objects->commit());
        objects->takeChanges();
        const OBJECT_HASH before = *objects->objects(SUBJECT_DATANAME);

        objects->begin();
        ObjectInfo changed = kept;
        changed.parameters.insert(QStringLiteral("PT_NAME"), QStringLiteral("Анна"));
        objects->put(changed);
        objects->put(worker(QStringLiteral("Белов")));
        objects->setSetting(QStringLiteral("PT_DEFAULT_DEPARTMENT"), QStringLiteral("2"));
        objects->remove(kept.uid);
        // A blob of an object that does not exist: the database refuses it at the commit.
        objects->setBlob(999999, Photo, "0123");
        QVERIFY(!objects->commit());
        QVERIFY(!objects->errorString().isEmpty());
        QVERIFY(*objects->objects(SUBJECT_DATANAME) == before);
        QCOMPARE(objects->settings().value(QStringLiteral("PT_DEFAULT_DEPARTMENT")), QStringLiteral("1"));
        const vdserver::ObjectChanges changes = objects->takeChanges();
        QVERIFY(changes.changed.isEmpty() && changes.removed.isEmpty());

        objects = std::make_unique<vdserver::ObjectStore>();
        QVERIFY(objects->open(store.location()));
        QVERIFY(*objects->objects(SUBJECT_DATANAME) == before);
        QCOMPARE(objects->settings().value(QStringLiteral("PT_DEFAULT_DEPARTMENT")), QStringLiteral("1"));
    }

    // A PostgreSQL server that ends the store's connection (restarted, or the connection's
    // process killed) costs the server no more than the query that met the loss, refused whole:
    // it connects again, and what it kept before and after is there.
    void aLostConnectionIsMadeAgain_data()
    {
        QTest::addColumn<bool>("quiet");  // whether the server had a moment's rest after the loss
        QTest::newRow("while quiet") << true;
        QTest::newRow("while busy") << false;
    }

    void aLostConnectionIsMadeAgain()
    {
        QFETCH(bool, quiet);
        if (!TestStore::onPostgres())
            QSKIP("An SQLite file has no connection to lose.");
        ServerFixture f;
        const TYPE_ID before = raise(f, Visitor);
        QVERIFY(before != 0);
        QVERIFY(killStoreConnection(f.store));
        if (quiet)
            QTest::qWait(1100);
        TYPE_ID after = raise(f, Visitor);
        if (!quiet && after == 0)
            after = raise(f, Visitor);
        QVERIFY(after != 0);
        QVERIFY2(f.reopen(), qPrintable(f.server.errorString()));
        QVERIFY(f.object(PASS_REQUEST_DATANAME, before).isValid());
        QVERIFY(f.object(PASS_REQUEST_DATANAME, after).isValid());
    }

    // A commit that met the loss may have been kept or not, and the server can't tell which: it
    // reads the store afresh and tells the consoles what differs from what they were told.
    void aCommitLostWithItsConnectionReadsTheStoreAfresh()
    {
        if (!TestStore::onPostgres())
            QSKIP("An SQLite file has no connection to lose.");
        ServerFixture f;
        const TYPE_ID gone = raise(f, Visitor);
        QVERIFY(gone != 0);
        // The connection ends in the middle of the next commit.
        QString error;
        QVERIFY2(f.store.execute({"CREATE FUNCTION end_connection() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                  "BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END $$",
                                  "CREATE CONSTRAINT TRIGGER end_connection AFTER INSERT ON objects DEFERRABLE "
                                  "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION end_connection()"},
                                 &error),
                 qPrintable(error));
        QCOMPARE(raise(f, Visitor), TYPE_ID(0));
        // Meanwhile the store has changed behind the server's back.
        QVERIFY2(f.store.execute({"DROP TRIGGER end_connection ON objects",
                                  QStringLiteral("DELETE FROM objects WHERE uid = %1").arg(gone)},
                                 &error),
                 qPrintable(error));

        QSignalSpy removed(&f.server, &Server::objectsRemoved);
        const TYPE_ID next = raise(f, Visitor);
        QVERIFY(next != 0);
        QTRY_COMPARE(removed.count(), 1);
        QCOMPARE(removed.first().at(1).value<QList<TYPE_ID>>(), QList<TYPE_ID>{gone});
        QVERIFY(!f.object(PASS_REQUEST_DATANAME, gone).isValid());
        QVERIFY(f.object(PASS_REQUEST_DATANAME, next).isValid());
    }

    void refusesWhatIsNotItsStore_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");

        QTest::newRow("another program's tables") << "foreign" << "tables of another program";
        QTest::newRow("a store of a newer build") << "newer" << "newer build";
        QTest::newRow("a store in use") << "in use" << "in use";
        if (!TestStore::onPostgres()) {
            QTest::newRow("a file that is not a database") << "text" << "is not a database";
            QTest::newRow("a folder that is not there") << "no folder" << "Cannot open";
        }
    }

    // The message names the store, and the store is left as it was.
    void refusesWhatIsNotItsStore()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);

        TestStore store;
        StoreLocation location = store.location();
        std::unique_ptr<Server> holder;
        if (kind == QLatin1String("foreign")) {
            QVERIFY(store.execute({"CREATE TABLE people (name TEXT)", "INSERT INTO people VALUES ('Ян')"}));
        } else if (kind == QLatin1String("newer")) {
            QVERIFY(Server().open(location));
            QVERIFY(store.execute({QStringLiteral("INSERT INTO schema_migrations (version, applied) VALUES (%1, 'later')")
                                       .arg(vdserver::Schema::latestVersion() + 1)}));
        } else if (kind == QLatin1String("in use")) {
            holder = std::make_unique<Server>();
            QVERIFY(holder->open(location));
        } else if (kind == QLatin1String("text")) {
            QFile file(location.path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Пропуск на завтра: Иванов И. И.\n");
        } else if (kind == QLatin1String("no folder")) {
            location = StoreLocation::file(QFileInfo(location.path()).dir().filePath("no/such/folder/store.sqlite"));
        }
        const bool onFile = !TestStore::onPostgres() && !holder;
        const QByteArray file = onFile ? fileState(location.path()) : QByteArray();
        const QString tables = QStringLiteral("SELECT table_name FROM information_schema.tables "
                                              "WHERE table_schema = current_schema() ORDER BY 1");
        const auto schema = TestStore::onPostgres() ? store.execute({tables}) : std::nullopt;

        Server server;
        QVERIFY(!server.open(location));
        QVERIFY2(server.errorString().contains(says), qPrintable(server.errorString()));
        QVERIFY2(server.errorString().contains(location.displayName()), qPrintable(server.errorString()));
        if (onFile)
            QCOMPARE(fileState(location.path()), file);
        if (schema)
            QCOMPARE(store.execute({tables}).value_or(QStringList()), *schema);
    }

    // Every version that a store may have been left at by an older build opens, and ends at the
    // newest.
    void upgradesAStoreOfAnOlderBuild_data()
    {
        QTest::addColumn<int>("version");
        for (int version = 0; version < vdserver::Schema::latestVersion(); ++version)
            QTest::addRow("version %d", version) << version;
    }

    void upgradesAStoreOfAnOlderBuild()
    {
        QFETCH(int, version);

        TestStore store;
        QStringList older;
        const auto engine = store.location().engine();
        for (const vdserver::Schema::Migration& migration : vdserver::Schema::after(0, engine)) {
            if (migration.version > version)
                break;
            older << migration.statements
                  << QStringLiteral("INSERT INTO schema_migrations (version, applied) VALUES (%1, 'then')")
                         .arg(migration.version);
        }
        if (!older.isEmpty())
            QVERIFY(store.execute(older));

        Server server;
        QVERIFY2(server.open(store.location()), qPrintable(server.errorString()));
        QVERIFY(server.isNewStore());  // it holds no objects yet: the console will seed it
        QStringList all;
        for (int applied = 1; applied <= vdserver::Schema::latestVersion(); ++applied)
            all << QString::number(applied);
        server.open(StoreLocation());  // lets go of it
        QCOMPARE(store.execute({"SELECT version FROM schema_migrations ORDER BY version"}).value_or(QStringList()), all);
    }

    void unreachablePostgresIsNamed_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("named");

        QTest::newRow("no route") << "postgresql://vd@10.255.255.1:5432/passes?connect_timeout=1"
                                  << "10.255.255.1:5432";
        QTest::newRow("no socket") << "postgresql://vd@/passes?host=/nonexistent/folder&port=5999"
                                   << "/nonexistent/folder:5999";
    }

    // A clear message with the address, soon, not a hang.
    void unreachablePostgresIsNamed()
    {
        QFETCH(QString, address);
        QFETCH(QString, named);

        QString error;
        const std::optional<StoreLocation> location = StoreLocation::parse(address, &error);
        QVERIFY2(location, qPrintable(error));
        Server server;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!server.open(*location));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(server.errorString().contains(named), qPrintable(server.errorString()));
    }

    void databaseQueries_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("answer");  // the first cell, or what the error says

        const bool postgres = TestStore::onPostgres();
        QTest::newRow("a count") << "SELECT count(*) FROM objects WHERE type = 'OT_USER'"
                                 << (postgres ? 1 : 2) << (postgres ? "12" : "unsupported statement");
        QTest::newRow("a change") << "DELETE FROM objects" << 2 << (postgres ? "read-only" : "unsupported statement");
    }

    // On PostgreSQL the console's statements run as they stand, and can't change the store.
    void databaseQueries()
    {
        QFETCH(QString, statement);
        QFETCH(int, status);
        QFETCH(QString, answer);

        ServerFixture f;
        const auto before = f.snapshot();
        const QPair<int, QString> result = askDatabase(f, statement);
        QCOMPARE(result.first, status);
        QVERIFY2(result.second.contains(answer), qPrintable(result.second));
        QVERIFY(f.reopen());
        QVERIFY(f.snapshot() == before);
    }
};

VD_STORE_TEST_MAIN(TestStorage)
#include "tst_store.moc"
