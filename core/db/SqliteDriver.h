#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/db/SqlSchema.h"
#include "core/db/SqlValue.h"

struct sqlite3;

namespace palomir::trainer::db {

// Told that the results of an observed read may have changed.
class QueryListener {
public:
    virtual ~QueryListener() = default;
    virtual void queryResultsChanged() = 0;
};

// The SQL layer over one SQLite file: a write connection that serialises all
// writes and transactions, and a query-only read connection beside it (WAL, so
// a read never waits for a write). The file is opened, created and versioned
// at the first statement. Safe to use from any thread.
// A recursive lock granted in arrival order, so a writer queued behind a long
// series of statements (a batched prune) gets its turn after the current one.
class FairRecursiveMutex {
public:
    void lock();
    void unlock();

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    std::uint64_t nextTicket_ = 0;
    std::uint64_t serving_ = 0;
    std::thread::id owner_{};
    int depth_ = 0;
};

// What a cache of one table's rows is checked against: two stamps of a
// table differ whenever its rows may have changed between them, by a write
// through this driver or by a commit of any other connection to the file.
struct TableStamp {
    std::uint64_t writes = 0;  // commits of this driver that wrote the table
    std::int64_t others = 0;   // SQLite's data version as the write connection sees it
    bool operator==(const TableStamp&) const = default;
};

class SqliteDriver {
public:
    using RowHandler = std::function<void(const SqlRow&)>;
    // Statements without a cache id are prepared for the one call only.
    static constexpr int kNoCache = -1;
    static constexpr int kDataVersion = -2;  // the one statement of the driver's own

    SqliteDriver(std::string path, std::shared_ptr<const SqlSchema> schema, int busyTimeoutMs = 5000);
    ~SqliteDriver();
    SqliteDriver(const SqliteDriver&) = delete;
    SqliteDriver& operator=(const SqliteDriver&) = delete;

    const std::string& path() const { return path_; }

    // Opens both connections and brings the file to the schema's version.
    // Idempotent; a failure (DatabaseOpenError) is raised again at the next try.
    void open();

    // Runs one writing statement; returns the number of rows it changed.
    // Listeners of `tables` are told after it, or after the outermost commit.
    std::int64_t execute(int id, std::string_view sql, const SqlParams& params,
                         const std::vector<std::string>& tables = {});
    // Runs every statement of a script in order, without parameters.
    void executeScript(std::string_view sql);
    // Runs a read; reads inside an open transaction of this thread see it.
    void query(int id, std::string_view label, std::string_view sql, const SqlParams& params,
               const RowHandler& onRow);

    // Runs `body` in one transaction. A transaction opened while one is open
    // on this thread joins it; only the outermost commits. A failure rolls the
    // outermost transaction back and is passed on.
    void transaction(const std::function<void()>& body, bool noEnclosing = false);
    template <class F>
    auto transactionWithResult(F body, bool noEnclosing = false) -> decltype(body()) {
        std::optional<decltype(body())> result;
        transaction([&] { result.emplace(body()); }, noEnclosing);
        return std::move(*result);
    }
    bool inTransaction() const;
    // Whether this thread has a read snapshot open (by readTransaction).
    bool inReadTransaction() const { return ownsRead(); }

    // How a snapshot's pages come in: mapped from the file, or copied. A
    // write by the other connection drops the read connection's pages at
    // its next snapshot either way, and a mapping is torn down with them, so
    // a read of a few scattered pages (a round start) is quicker copied and a
    // read of many (the statistics) mapped.
    enum class ReadPages { Mapped, Copied };

    // Runs `body` with its reads on one snapshot of the read connection (or
    // inside this thread's open write transaction); a snapshot opened inside
    // another keeps the outer one's pages.
    void readTransaction(const std::function<void()>& body, ReadPages pages = ReadPages::Mapped);

    void addListener(const std::vector<std::string>& tables, const std::shared_ptr<QueryListener>& listener);
    void removeListener(const std::vector<std::string>& tables, const std::shared_ptr<QueryListener>& listener);
    void notifyListeners(const std::vector<std::string>& tables);

    std::int64_t userVersion();

    // The table's stamp now; none on a thread with a write transaction open,
    // whose reads see rows not yet committed.
    std::optional<TableStamp> tableStamp(std::string_view table);

    // SQLite's quick check of the whole file on the read connection, then
    // the tables and columns the schema creates: none when it is sound and
    // whole, else what is wrong. Reads only. A file that opening
    // would rewrite (not in WAL yet) is checked before it is opened for
    // writing; the first call then answers with that check.
    std::optional<std::string> quickCheck();
    // From now on every write fails with DatabaseCorruptError before it
    // reaches the file, which stays as it is. Reads go on.
    void stopWrites(const std::string& reason);
    bool writesStopped() const { return writesStopped_.load(); }

private:
    struct Connection;

    void ensureOpen();
    void openLocked();
    std::unique_ptr<Connection> connect(int flags) const;
    std::optional<std::string> checkOn(Connection& c);
    std::optional<std::string> missingFromSchema(Connection& c);
    void closeConnections();
    bool ownsWrite() const;
    bool ownsRead() const;
    static int authorize(void* self, int action, const char* a, const char* b, const char*, const char*);
    std::uint64_t tableBit(const char* table);
    void settleWrites();
    std::int64_t run(Connection& c, int id, std::string_view label, std::string_view sql,
                     const SqlParams& params, const RowHandler* onRow);

    const std::string path_;
    const std::shared_ptr<const SqlSchema> schema_;
    const int busyTimeoutMs_;

    std::recursive_mutex openMutex_;
    std::atomic<bool> ready_{false};
    std::atomic<std::thread::id> openingThread_{};

    std::unique_ptr<Connection> writer_;
    std::unique_ptr<Connection> reader_;

    FairRecursiveMutex writeMutex_;
    std::atomic<std::thread::id> writeOwner_{};
    int writeDepth_ = 0;       // guarded by writeMutex_
    bool rollbackOnly_ = false;
    std::set<std::string> pendingTables_;
    // Tables written since the last commit or rollback, one bit each; the
    // names and counters are guarded by writeMutex_ for writers, the counters
    // are read under it too.
    std::uint64_t touched_ = 0;
    std::vector<std::string> writtenTables_;
    std::array<std::uint64_t, 64> tableWrites_{};

    std::recursive_mutex readMutex_;
    std::atomic<std::thread::id> readOwner_{};
    int readDepth_ = 0;
    // Whether the read connection may map the file, and how it takes its
    // pages now; guarded by readMutex_.
    bool readerMaps_ = false;
    ReadPages readerPages_ = ReadPages::Copied;

    std::atomic<bool> writesStopped_{false};
    mutable std::mutex stopMutex_;
    std::string stopReason_;
    // The check made on opening (empty text: it passed), until quickCheck takes it.
    std::optional<std::string> openCheck_;
    void refuseIfStopped() const;

    std::mutex listenersMutex_;
    std::map<std::string, std::vector<std::shared_ptr<QueryListener>>> listeners_;
};

}  // namespace palomir::trainer::db
