#include "core/db/SqliteDriver.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "core/db/SqlError.h"

namespace palomir::trainer::db {

// ---- SqlRow -------------------------------------------------------------

int SqlRow::columnCount() const { return sqlite3_column_count(stmt_); }
bool SqlRow::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

void SqlRow::nullColumn(int column) const {
    const char* name = sqlite3_column_name(stmt_, column);
    throw SqlError("Required column '" + std::string(name ? name : "?") + "' is NULL in " + std::string(label_));
}

std::int64_t SqlRow::int64(int column) const {
    if (isNull(column)) nullColumn(column);
    return sqlite3_column_int64(stmt_, column);
}

std::string SqlRow::text(int column) const {
    if (isNull(column)) nullColumn(column);
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string_view SqlRow::textView(int column) const {
    if (isNull(column)) nullColumn(column);
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string_view SqlRow::blobView(int column) const {
    if (isNull(column)) nullColumn(column);
    auto p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::int64_t> SqlRow::optInt64(int column) const {
    if (isNull(column)) return std::nullopt;
    return sqlite3_column_int64(stmt_, column);
}

std::optional<std::string> SqlRow::optText(int column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
}

// ---- write lock -------------------------------------------------------------

void FairRecursiveMutex::lock() {
    std::unique_lock lock(mutex_);
    const auto self = std::this_thread::get_id();
    if (depth_ > 0 && owner_ == self) {
        ++depth_;
        return;
    }
    const std::uint64_t ticket = nextTicket_++;
    turn_.wait(lock, [&] { return serving_ == ticket; });
    owner_ = self;
    depth_ = 1;
}

void FairRecursiveMutex::unlock() {
    std::lock_guard lock(mutex_);
    if (--depth_ > 0) return;
    owner_ = std::thread::id{};
    ++serving_;
    turn_.notify_all();
}

// ---- connections ----------------------------------------------------------

struct SqliteDriver::Connection {
    sqlite3* db = nullptr;
    std::unordered_map<int, sqlite3_stmt*> cache;
    // Tables the statement being prepared writes (one bit each), and what
    // each cached statement writes, both kept on the write connection only.
    std::uint64_t preparing = 0;
    std::unordered_map<sqlite3_stmt*, std::uint64_t> writes;

    ~Connection() {
        for (auto& [id, stmt] : cache) sqlite3_finalize(stmt);
        if (db) sqlite3_close_v2(db);
    }

    std::string path;

    [[noreturn]] void fail() const { raise(sqlite3_errmsg(db), sqlite3_extended_errcode(db)); }
    [[noreturn]] void raise(const std::string& message, int code) const {
        const int primary = code & 0xff;
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) throw DatabaseCorruptError(path, message, code);
        throw SqlError(message, code);
    }

    void exec(const char* sql) const {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string message = err ? err : sqlite3_errmsg(db);
            sqlite3_free(err);
            raise(message, sqlite3_extended_errcode(db));
        }
    }
};

namespace {

// The read connection maps the whole file, up to SQLite's largest mapping.
constexpr const char* kMapFile = "PRAGMA mmap_size=2147418112";

std::thread::id me() { return std::this_thread::get_id(); }

// Resets a statement when the step loop ends, also by a failure.
struct StatementGuard {
    sqlite3_stmt* stmt;
    bool owned;
    ~StatementGuard() {
        if (owned) {
            sqlite3_finalize(stmt);
        } else {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    }
};

}  // namespace

SqliteDriver::SqliteDriver(std::string path, std::shared_ptr<const SqlSchema> schema, int busyTimeoutMs)
    : path_(std::move(path)), schema_(std::move(schema)), busyTimeoutMs_(busyTimeoutMs) {}

SqliteDriver::~SqliteDriver() { closeConnections(); }

void SqliteDriver::closeConnections() {
    readerMaps_ = false;
    readerPages_ = ReadPages::Copied;
    reader_.reset();
    writer_.reset();
}

bool SqliteDriver::ownsWrite() const { return writeOwner_.load() == me(); }
bool SqliteDriver::ownsRead() const { return readOwner_.load() == me(); }
bool SqliteDriver::inTransaction() const { return ownsWrite(); }

void SqliteDriver::open() { ensureOpen(); }

void SqliteDriver::ensureOpen() {
    if (ready_.load(std::memory_order_acquire)) return;
    if (openingThread_.load() == me()) return;  // the schema's own statements while opening
    std::lock_guard lock(openMutex_);
    if (ready_.load()) return;
    openingThread_ = me();
    try {
        openLocked();
    } catch (...) {
        openingThread_ = std::thread::id{};
        closeConnections();
        throw;
    }
    openingThread_ = std::thread::id{};
    ready_.store(true, std::memory_order_release);
}

namespace {

// True for an existing file not (or not plainly) in WAL mode: bytes 18 and
// 19 of a database header are 2 once it is.
bool rewrittenByOpening(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char header[20] = {};
    in.read(header, sizeof header);
    const auto got = in.gcount();
    if (got == 0) return false;  // empty: a new database
    static const char magic[] = "SQLite format 3";
    const bool sqlite = got == sizeof header && std::memcmp(header, magic, sizeof magic) == 0;
    return !sqlite || header[18] != 2 || header[19] != 2;
}

// Why the app could not save into the file, when it could not: the file, or
// the folder that takes its journal, is not writable to this user. SQLite
// would open such a file for reading alone, or fail with "unable to open
// database file", and every save would fail later.
std::optional<std::string> unwritable(const std::string& path) {
    if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0) return std::nullopt;
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int error = 0;
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) error = errno;
    else if (::access(folder.c_str(), W_OK) != 0) error = errno;
    // A missing folder fails at opening, naming the file.
    if (error == 0 || error == ENOENT) return std::nullopt;
    return "the file or its folder is read-only for Brevanto (" + std::string(std::strerror(error)) +
           "), so nothing could be saved";
}

}  // namespace

std::unique_ptr<SqliteDriver::Connection> SqliteDriver::connect(int flags) const {
    auto c = std::make_unique<Connection>();
    c->path = path_;
    int rc = sqlite3_open_v2(path_.c_str(), &c->db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = c->db ? sqlite3_errmsg(c->db) : sqlite3_errstr(rc);
        throw DatabaseOpenError(path_, message, rc);
    }
    sqlite3_extended_result_codes(c->db, 1);
    sqlite3_busy_timeout(c->db, busyTimeoutMs_);
    return c;
}

void SqliteDriver::openLocked() {
    auto openConnection = [&](int flags) { return connect(flags); };
    auto wrap = [&](auto&& step) {
        try {
            step();
        } catch (const DatabaseOpenError&) {
            throw;
        } catch (const DatabaseCorruptError& e) {
            throw DatabaseOpenError(path_, e.reason(), e.code());
        } catch (const SqlError& e) {
            throw DatabaseOpenError(path_, e.what(), e.code());
        } catch (const std::exception& e) {
            throw DatabaseOpenError(path_, e.what());
        }
    };

    // An existing file that opening would rewrite (the switch to WAL writes
    // its header) is checked on a read-only connection first; a damaged one
    // is then opened read-only, with writes stopped, and left as it was. A
    // file in WAL already is not rewritten by opening: the check after the
    // start finds its faults, and the start does not wait for it.
    if (auto why = unwritable(path_)) throw DatabaseOpenError(path_, *why);
    std::optional<std::string> damage;
    if (rewrittenByOpening(path_)) {
        auto probe = openConnection(SQLITE_OPEN_READONLY);
        try {
            damage = checkOn(*probe);
        } catch (const DatabaseCorruptError& e) {
            // Not a database at all (no SQLite header): refused as before.
            if ((e.code() & 0xff) == SQLITE_NOTADB) throw DatabaseOpenError(path_, e.reason(), e.code());
            damage = e.reason();
        } catch (const SqlError&) {
            // Locked, or a journal that only a writer can roll back: no
            // verdict here; the check after opening still runs.
        }
        std::lock_guard lock(stopMutex_);
        openCheck_ = damage.value_or(std::string());
    }
    if (damage) {
        writer_ = openConnection(SQLITE_OPEN_READONLY);
        sqlite3_set_authorizer(writer_->db, &SqliteDriver::authorize, this);
        stopWrites(*damage);
        reader_ = openConnection(SQLITE_OPEN_READONLY);
        wrap([&] { reader_->exec("PRAGMA query_only=1"); });
        return;
    }

    writer_ = openConnection(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (sqlite3_db_readonly(writer_->db, "main") == 1)
        throw DatabaseOpenError(path_, "the file is read-only for Brevanto, so nothing could be saved");
    // Told at every prepare which tables a statement writes, whatever the
    // caller; stamps of those tables are what caches of their rows check.
    sqlite3_set_authorizer(writer_->db, &SqliteDriver::authorize, this);
    const std::int64_t wanted = schema_->version();
    auto readVersion = [&] {
        std::int64_t found = 0;
        RowHandler read = [&](const SqlRow& r) { found = r.int64(0); };
        run(*writer_, kNoCache, "user_version", "PRAGMA user_version", {}, &read);
        if (found > wanted) {
            throw DatabaseOpenError(path_, "Database version " + std::to_string(found) +
                                               " newer than config version " + std::to_string(wanted));
        }
        return found;
    };
    // Refuse a newer file before anything (even the journal mode) touches it.
    wrap([&] { readVersion(); });
    wrap([&] {
        writer_->exec("PRAGMA journal_mode=WAL");
        writer_->exec("PRAGMA foreign_keys=OFF");
        writer_->exec("PRAGMA recursive_triggers=OFF");
        writer_->exec("PRAGMA cache_size=-65536");
    });

    // Version check and creation in one write transaction, so two processes
    // opening a new file cannot both create the schema.
    {
        std::unique_lock wl(writeMutex_);
        writeOwner_ = me();
        writeDepth_ = 1;
        rollbackOnly_ = false;
        auto clear = [&] {
            writeDepth_ = 0;
            writeOwner_ = std::thread::id{};
            pendingTables_.clear();
            settleWrites();
        };
        try {
            wrap([&] {
                writer_->exec("BEGIN IMMEDIATE");
                try {
                    const std::int64_t found = readVersion();
                    if (found != wanted) {
                        if (found == 0) schema_->create(*this);
                        else schema_->migrate(*this, found, wanted, {});
                        writer_->exec(("PRAGMA user_version = " + std::to_string(wanted)).c_str());
                    }
                    writer_->exec("COMMIT");
                } catch (...) {
                    if (!sqlite3_get_autocommit(writer_->db)) sqlite3_exec(writer_->db, "ROLLBACK", nullptr, nullptr, nullptr);
                    throw;
                }
            });
        } catch (...) {
            clear();
            throw;
        }
        clear();
    }
    schema_->opened(*this);

    reader_ = openConnection(SQLITE_OPEN_READWRITE);
    wrap([&] {
        reader_->exec("PRAGMA query_only=1");
        // The statistics screen walks several history indexes (the answer
        // count alone reads one of about 100 MB at 3M answers); a cache that
        // holds them all keeps the next opening from re-reading each page.
        // It only grows as far as the reads go.
        reader_->exec("PRAGMA cache_size=-262144");
        // Pages come straight from the mapped file: a write by the other
        // connection makes SQLite drop this connection's whole cache at the
        // next read, and the next statistics opening would copy every page in again.
        reader_->exec(kMapFile);
    });
    readerMaps_ = true;
    readerPages_ = ReadPages::Mapped;
}

int SqliteDriver::authorize(void* self, int action, const char* a, const char* b, const char*, const char*) {
    const char* table = nullptr;
    switch (action) {
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
        case SQLITE_DROP_TABLE:
        case SQLITE_DROP_TEMP_TABLE:
            table = a;
            break;
        case SQLITE_ALTER_TABLE:
            table = b;
            break;
        default:
            return SQLITE_OK;
    }
    auto* driver = static_cast<SqliteDriver*>(self);
    if (table && driver->writer_) driver->writer_->preparing |= driver->tableBit(table);
    return SQLITE_OK;
}

// Called under writeMutex_ (the authorizer runs inside the writer's prepares).
std::uint64_t SqliteDriver::tableBit(const char* table) {
    constexpr std::size_t shared = 63;  // past that many tables, one bit for the rest
    for (std::size_t i = 0; i < writtenTables_.size(); ++i)
        if (sqlite3_stricmp(writtenTables_[i].c_str(), table) == 0) return std::uint64_t{1} << i;
    if (writtenTables_.size() >= shared) return std::uint64_t{1} << shared;
    writtenTables_.emplace_back(table);
    return std::uint64_t{1} << (writtenTables_.size() - 1);
}

// Counts the tables written once the write connection is back outside a
// transaction, committed or rolled back alike.
void SqliteDriver::settleWrites() {
    if (!writer_) return;
    touched_ |= std::exchange(writer_->preparing, 0);
    if (!touched_ || !sqlite3_get_autocommit(writer_->db)) return;
    for (std::size_t bit = 0; bit < tableWrites_.size(); ++bit)
        if (touched_ >> bit & 1) ++tableWrites_[bit];
    touched_ = 0;
}

std::optional<TableStamp> SqliteDriver::tableStamp(std::string_view table) {
    ensureOpen();
    if (ownsWrite()) return std::nullopt;
    std::lock_guard lock(writeMutex_);
    settleWrites();
    TableStamp stamp;
    const std::string name(table);
    bool found = false;
    for (std::size_t i = 0; i < writtenTables_.size() && !found; ++i) {
        if (sqlite3_stricmp(writtenTables_[i].c_str(), name.c_str()) != 0) continue;
        stamp.writes = tableWrites_[i];
        found = true;
    }
    if (!found && writtenTables_.size() >= tableWrites_.size() - 1) stamp.writes = tableWrites_.back();
    // Changes only when another connection commits; this driver's own
    // commits are counted above.
    RowHandler read = [&](const SqlRow& r) { stamp.others = r.int64(0); };
    run(*writer_, kDataVersion, "data_version", "PRAGMA data_version", {}, &read);
    return stamp;
}

std::int64_t SqliteDriver::run(Connection& c, int id, std::string_view label, std::string_view sql,
                               const SqlParams& params, const RowHandler* onRow) {
    const bool tracked = &c == writer_.get();
    std::uint64_t writes = 0;
    sqlite3_stmt* stmt = nullptr;
    bool owned = true;
    if (id != kNoCache) {
        auto it = c.cache.find(id);
        if (it != c.cache.end() && !sqlite3_stmt_busy(it->second)) {
            stmt = it->second;
            owned = false;
            if (tracked) {
                auto w = c.writes.find(stmt);
                if (w != c.writes.end()) writes = w->second;
            }
        }
    }
    if (!stmt) {
        if (tracked) touched_ |= std::exchange(c.preparing, 0);
        if (sqlite3_prepare_v3(c.db, sql.data(), static_cast<int>(sql.size()),
                               id != kNoCache ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr) != SQLITE_OK) {
            c.preparing = 0;
            c.fail();
        }
        writes = std::exchange(c.preparing, 0);
        if (id != kNoCache && !c.cache.count(id)) {
            c.cache.emplace(id, stmt);
            if (writes) c.writes.emplace(stmt, writes);
            owned = false;
        }
    }
    // Counted before the first step: a statement that fails half-way may
    // still have written inside the enclosing transaction.
    if (tracked) touched_ |= writes;
    StatementGuard guard{stmt, owned};
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != static_cast<int>(params.size())) {
        throw SqlError(std::string(label) + ": expected " + std::to_string(expected) + " parameters, got " +
                       std::to_string(params.size()));
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        int rc = SQLITE_OK;
        if (auto v = std::get_if<std::int64_t>(&params[i])) {
            rc = sqlite3_bind_int64(stmt, index, *v);
        } else if (auto s = std::get_if<std::string>(&params[i])) {
            rc = sqlite3_bind_text(stmt, index, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
        } else if (auto r = std::get_if<SqlTextRef>(&params[i])) {
            // An empty view may have no address, which would bind NULL.
            rc = sqlite3_bind_text(stmt, index, r->text.data() ? r->text.data() : "", static_cast<int>(r->text.size()),
                                   SQLITE_STATIC);
        } else if (auto b = std::get_if<SqlBlobRef>(&params[i])) {
            rc = sqlite3_bind_blob64(stmt, index, b->bytes.data() ? b->bytes.data() : "",
                                     static_cast<sqlite3_uint64>(b->bytes.size()), SQLITE_STATIC);
        } else {
            rc = sqlite3_bind_null(stmt, index);
        }
        if (rc != SQLITE_OK) c.fail();
    }
    SqlRow row(stmt, label);
    for (;;) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            if (onRow) (*onRow)(row);
            continue;
        }
        if (rc == SQLITE_DONE) break;
        c.fail();
    }
    return sqlite3_changes64(c.db);
}

void SqliteDriver::refuseIfStopped() const {
    if (!writesStopped_.load()) return;
    std::lock_guard lock(stopMutex_);
    throw DatabaseCorruptError(path_, "writes stopped: " + stopReason_, SQLITE_CORRUPT);
}

void SqliteDriver::stopWrites(const std::string& reason) {
    std::lock_guard lock(stopMutex_);
    stopReason_ = reason;
    writesStopped_ = true;
}

namespace {

// What PRAGMA quick_check said: none when the file is sound.
std::optional<std::string> checkVerdict(const std::vector<std::string>& lines) {
    if (lines.size() == 1 && lines[0] == "ok") return std::nullopt;
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : "; ") + l;
    return out.empty() ? std::string("quick check gave no answer") : out;
}

}  // namespace

std::optional<std::string> SqliteDriver::checkOn(Connection& c) {
    std::vector<std::string> lines;
    RowHandler read = [&](const SqlRow& row) {
        if (lines.size() < 3) lines.push_back(row.optText(0).value_or(""));
    };
    run(c, kNoCache, "quickCheck", "PRAGMA quick_check", {}, &read);
    return checkVerdict(lines);
}

namespace {

// Creates the schema and nothing else (no indexes or extras of opening).
class CreateOnly final : public SqlSchema {
public:
    explicit CreateOnly(std::shared_ptr<const SqlSchema> schema) : schema_(std::move(schema)) {}
    std::int64_t version() const override { return schema_->version(); }
    void create(SqliteDriver& driver) const override { schema_->create(driver); }
    void migrate(SqliteDriver&, std::int64_t, std::int64_t, const std::vector<AfterVersion>&) const override {}

private:
    std::shared_ptr<const SqlSchema> schema_;
};

}  // namespace

// A file of the current version lacking a table or column its version
// promises was changed outside the app: every read or write of it would fail
// on its own. The tables a new file gets, made in memory, are the measure.
std::optional<std::string> SqliteDriver::missingFromSchema(Connection& c) {
    if (!schema_) return std::nullopt;
    SqliteDriver reference(":memory:", std::make_shared<CreateOnly>(schema_), 0);
    std::vector<std::pair<std::string, std::vector<std::string>>> tables;
    reference.transaction([&] {
        reference.query(kNoCache, "schemaTables",
                        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
                        {}, [&](const SqlRow& r) { tables.push_back({r.text(0), {}}); });
        for (auto& [table, columns] : tables)
            reference.query(kNoCache, "schemaColumns", "SELECT name FROM pragma_table_info(?)", {table},
                            [&](const SqlRow& r) { columns.push_back(r.text(0)); });
    });
    std::vector<std::string> missing;
    for (const auto& [table, wanted] : tables) {
        std::unordered_set<std::string> found;
        RowHandler read = [&](const SqlRow& r) { found.insert(r.text(0)); };
        run(c, kNoCache, "fileColumns", "SELECT name FROM pragma_table_info(?)", {table}, &read);
        if (found.empty()) {
            missing.push_back("table " + table);
            continue;
        }
        for (const auto& column : wanted)
            if (!found.count(column)) missing.push_back("column " + table + "." + column);
    }
    if (missing.empty()) return std::nullopt;
    std::string out = "missing from the file: ";
    for (std::size_t i = 0; i < missing.size(); ++i) out += (i ? ", " : "") + missing[i];
    return out;
}

std::optional<std::string> SqliteDriver::quickCheck() {
    try {
        ensureOpen();
        bool checked = false;
        {
            // The check made on opening the file is the first answer.
            std::lock_guard lock(stopMutex_);
            if (auto first = std::exchange(openCheck_, std::nullopt)) {
                if (!first->empty()) return *first;
                checked = true;
            }
        }
        // The check reads every page once. On the reading connection they
        // would stay in its large cache (megabytes kept for nothing while
        // the app idles); a connection of its own with a small cache keeps
        // only a few, and closes with them.
        auto probe = connect(SQLITE_OPEN_READONLY);
        probe->exec("PRAGMA cache_size=-256");
        if (!checked)
            if (auto damage = checkOn(*probe)) return damage;
        return missingFromSchema(*probe);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

std::int64_t SqliteDriver::execute(int id, std::string_view sql, const SqlParams& params,
                                   const std::vector<std::string>& tables) {
    ensureOpen();
    refuseIfStopped();
    std::int64_t changed;
    {
        std::lock_guard lock(writeMutex_);
        try {
            changed = run(*writer_, id, "statement", sql, params, nullptr);
        } catch (...) {
            settleWrites();
            throw;
        }
        if (writeDepth_ > 0) {
            pendingTables_.insert(tables.begin(), tables.end());
            return changed;
        }
        settleWrites();
    }
    notifyListeners(tables);
    return changed;
}

void SqliteDriver::executeScript(std::string_view sql) {
    ensureOpen();
    refuseIfStopped();
    std::lock_guard lock(writeMutex_);
    struct Settle {
        SqliteDriver& d;
        ~Settle() { d.settleWrites(); }
    } settle{*this};
    const char* p = sql.data();
    const char* end = sql.data() + sql.size();
    while (p < end) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(writer_->db, p, static_cast<int>(end - p), &stmt, &tail) != SQLITE_OK) writer_->fail();
        touched_ |= std::exchange(writer_->preparing, 0);
        p = tail;
        if (!stmt) continue;  // blank or comment
        StatementGuard guard{stmt, true};
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) writer_->fail();
    }
}

void SqliteDriver::query(int id, std::string_view label, std::string_view sql, const SqlParams& params,
                         const RowHandler& onRow) {
    ensureOpen();
    if (ownsWrite()) {
        std::lock_guard lock(writeMutex_);
        run(*writer_, id, label, sql, params, &onRow);
        return;
    }
    std::lock_guard lock(readMutex_);
    run(*reader_, id, label, sql, params, &onRow);
}

void SqliteDriver::transaction(const std::function<void()>& body, bool noEnclosing) {
    ensureOpen();
    refuseIfStopped();
    if (ownsWrite()) {
        if (noEnclosing) throw std::logic_error("A transaction is already open");
        ++writeDepth_;
        try {
            body();
        } catch (...) {
            --writeDepth_;
            rollbackOnly_ = true;
            throw;
        }
        --writeDepth_;
        return;
    }

    std::unique_lock lock(writeMutex_);
    writer_->exec("BEGIN IMMEDIATE");
    writeOwner_ = me();
    writeDepth_ = 1;
    rollbackOnly_ = false;
    pendingTables_.clear();
    auto finish = [&] {
        writeDepth_ = 0;
        writeOwner_ = std::thread::id{};
    };
    auto rollback = [&] {
        if (!sqlite3_get_autocommit(writer_->db)) sqlite3_exec(writer_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        pendingTables_.clear();
        settleWrites();
        finish();
    };
    try {
        body();
    } catch (...) {
        rollback();
        throw;
    }
    if (rollbackOnly_) {
        // A joined transaction failed and its caller went on: committing would
        // store half of the work.
        rollback();
        throw std::logic_error("Transaction rolled back: a joined transaction failed");
    }
    try {
        writer_->exec("COMMIT");
    } catch (...) {
        rollback();
        throw;
    }
    std::vector<std::string> tables(pendingTables_.begin(), pendingTables_.end());
    pendingTables_.clear();
    settleWrites();
    finish();
    lock.unlock();
    notifyListeners(tables);
}

void SqliteDriver::readTransaction(const std::function<void()>& body, ReadPages pages) {
    ensureOpen();
    if (ownsWrite()) {
        body();
        return;
    }
    if (ownsRead()) {
        ++readDepth_;
        try {
            body();
        } catch (...) {
            --readDepth_;
            throw;
        }
        --readDepth_;
        return;
    }
    std::lock_guard lock(readMutex_);
    if (readerMaps_ && pages != readerPages_) {
        reader_->exec(pages == ReadPages::Mapped ? kMapFile : "PRAGMA mmap_size=0");
        readerPages_ = pages;
    }
    reader_->exec("BEGIN");
    readOwner_ = me();
    readDepth_ = 1;
    auto finish = [&] {
        readDepth_ = 0;
        readOwner_ = std::thread::id{};
    };
    try {
        body();
    } catch (...) {
        sqlite3_exec(reader_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        finish();
        throw;
    }
    finish();
    reader_->exec("COMMIT");
}

void SqliteDriver::addListener(const std::vector<std::string>& tables, const std::shared_ptr<QueryListener>& listener) {
    std::lock_guard lock(listenersMutex_);
    for (auto& t : tables) listeners_[t].push_back(listener);
}

void SqliteDriver::removeListener(const std::vector<std::string>& tables,
                                  const std::shared_ptr<QueryListener>& listener) {
    std::lock_guard lock(listenersMutex_);
    for (auto& t : tables) {
        auto it = listeners_.find(t);
        if (it == listeners_.end()) continue;
        auto& v = it->second;
        for (auto i = v.begin(); i != v.end(); ++i) {
            if (*i == listener) {
                v.erase(i);
                break;
            }
        }
        if (v.empty()) listeners_.erase(it);
    }
}

void SqliteDriver::notifyListeners(const std::vector<std::string>& tables) {
    if (tables.empty()) return;
    std::vector<std::shared_ptr<QueryListener>> told;
    {
        std::lock_guard lock(listenersMutex_);
        std::unordered_set<QueryListener*> seen;
        for (auto& t : tables) {
            auto it = listeners_.find(t);
            if (it == listeners_.end()) continue;
            for (auto& l : it->second) {
                if (seen.insert(l.get()).second) told.push_back(l);
            }
        }
    }
    for (auto& l : told) l->queryResultsChanged();
}

std::int64_t SqliteDriver::userVersion() {
    std::int64_t v = 0;
    query(kNoCache, "user_version", "PRAGMA user_version", {}, [&](const SqlRow& r) { v = r.int64(0); });
    return v;
}

}  // namespace palomir::trainer::db
