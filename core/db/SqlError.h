#pragma once
#include <stdexcept>
#include <string>

namespace palomir::trainer::db {

// A failure of the database; the text is SQLite's message (or ours where the
// failure is ours, such as a NULL in a required column).
class SqlError : public std::runtime_error {
public:
    explicit SqlError(const std::string& message, int code = 1) : std::runtime_error(message), code_(code) {}
    // The SQLite result code (extended), 1 (SQLITE_ERROR) for our own failures.
    int code() const { return code_; }

private:
    int code_;
};

// The database file could not be opened: missing folder rights, not a
// database, corrupt, or written by a newer schema version. Names the file.
class DatabaseOpenError : public SqlError {
public:
    DatabaseOpenError(const std::string& path, const std::string& reason, int code = 1)
        : SqlError("Cannot open database " + path + ": " + reason, code), path_(path), reason_(reason) {}
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

// SQLite found the file damaged while reading or writing it. Names the file;
// nothing is repaired or deleted.
class DatabaseCorruptError : public SqlError {
public:
    DatabaseCorruptError(const std::string& path, const std::string& reason, int code)
        : SqlError("Database " + path + " is damaged: " + reason, code), path_(path), reason_(reason) {}
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

}  // namespace palomir::trainer::db
