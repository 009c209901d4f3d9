#pragma once

#include <QCoreApplication>
#include <QMap>
#include <QString>

#include <optional>

namespace vdserver {

// Where the server keeps its objects: an SQLite file, an SQLite database in memory, or a
// PostgreSQL database given as a URL:
//
//   postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME[?KEY=VALUE&...]
//
// Every part but the scheme may be left out, and then the client library's default applies (the
// local socket, port 5432, the login's name). The query takes the client library's connection
// parameters: "host=/run/postgresql" for a socket folder, "connect_timeout=10", "sslmode=require",
// "options=-csearch_path%3Dpasses" for a schema of its own. Values are percent-encoded.
class StoreLocation
{
    Q_DECLARE_TR_FUNCTIONS(StoreLocation)
public:
    enum class Engine { SQLite, PostgreSQL };

    // How long a connection to PostgreSQL may take before the server gives up, unless the URL
    // says otherwise.
    static constexpr int DefaultConnectTimeoutSeconds = 5;

    // An SQLite database in memory: gone with the server.
    StoreLocation() = default;
    static StoreLocation file(const QString& path);
    // A file name, or a URL that begins with "postgresql://" or "postgres://"; nullopt, with
    // `error` saying what is wrong, for a malformed URL.
    static std::optional<StoreLocation> parse(const QString& text, QString* error);

    Engine engine() const { return m_engine; }
    bool inMemory() const { return m_engine == Engine::SQLite && m_path.isEmpty(); }
    // The SQLite file; empty in memory.
    QString path() const { return m_path; }

    QString host() const { return m_host; }
    int port() const { return m_port; }  // -1: the default
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    QString databaseName() const { return m_databaseName; }
    // The other connection parameters, as the client library names them.
    QMap<QString, QString> options() const { return m_options; }
    int connectTimeoutSeconds() const;

    bool operator==(const StoreLocation& other) const;
    bool operator!=(const StoreLocation& other) const { return !(*this == other); }

    // For messages: the file, or the URL without its password.
    QString displayName() const;
    // Where the PostgreSQL server is: host and port, or the socket folder and port.
    QString address() const;

private:
    Engine m_engine = Engine::SQLite;
    QString m_path;
    QString m_host;
    int m_port = -1;
    QString m_user;
    QString m_password;
    QString m_databaseName;
    QMap<QString, QString> m_options;
};

}  // namespace vdserver
