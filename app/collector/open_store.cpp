/*
 * Picks the store's kind from the address prefix and builds it. A null result comes with the
 * reason in `error`. An SQLite store is opened here, so a file that cannot be opened fails at
 * once; a ClickHouse address is taken apart and checked before the store is constructed.
 */
#include <charconv>

#include "app/collector/clickhouse_store.h"
#include "app/collector/event_store.h"
#include "app/collector/sqlite_store.h"

namespace app::collector {

std::unique_ptr<EventStore> OpenStore(const std::string& address, std::string& error) {
    if (address.starts_with("sqlite:")) {
        const std::string path = address.substr(7);
        if (path.empty()) {
            error = "sqlite: needs a file (sqlite:FILE)";
            return nullptr;
        }
        auto store = std::make_unique<SqliteStore>();
        if (!store->Open(path, error)) return nullptr;
        return store;
    }
    if (address.starts_with("clickhouse://")) {
        // HOST:PORT/DATABASE; the database a plain name, as it goes into
        // statements unquoted.
        const std::string rest = address.substr(13);
        // For "db:8123/stats" the colon is at 2 and the slash at 7, giving host "db", port 8123
        // and database "stats". A missing host, colon or slash leaves the port at 0, which is
        // refused below.
        const std::size_t colon = rest.rfind(':'), slash = rest.find('/');
        int port = 0;
        if (colon != std::string::npos && slash != std::string::npos && colon < slash && colon > 0) {
            const auto [end, ec] = std::from_chars(rest.data() + colon + 1, rest.data() + slash, port);
            // Digits must fill the whole span up to the slash: "81x3" stops at the x and is
            // refused, not read as 81.
            if (ec != std::errc() || end != rest.data() + slash) port = 0;
        }
        const std::string database = slash == std::string::npos ? "" : rest.substr(slash + 1);
        bool plain = !database.empty() && database.size() <= 64 && !std::isdigit(static_cast<unsigned char>(database[0]));
        for (const char c : database) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
        if (port < 1 || port > 65535 || !plain) {
            error = "a ClickHouse store is clickhouse://HOST:PORT/DATABASE (a port from 1 to 65535, a database of "
                    "letters, digits and _), not " + address;
            return nullptr;
        }
        return std::make_unique<ClickHouseStore>(rest.substr(0, colon), port, database);
    }
    error = "a store is sqlite:FILE or clickhouse://HOST:PORT/DATABASE, not " + address;
    return nullptr;
}

}  // namespace app::collector
