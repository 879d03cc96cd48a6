/*
 * Stores the queue as one JSON document and reads it back. Saving encodes the whole list, writes
 * it to a temporary file, syncs that, renames it over the real one and syncs the folder; each step
 * relies on the one before. Loading takes entries one by one, so it can return good answers along
 * with a problem. The object holds only the path and takes no lock, and saves share one temporary
 * name, so two saves to the same path must not overlap.
 */
#include "core/data/sync/AnswerQueueFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/util/Json.h"

namespace palomir::trainer::data::sync {

namespace {

// Reads errno, so call it right after the failed call, before another one can overwrite it.
std::runtime_error systemError(const std::string& what, const std::string& path) {
    return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// Closes the descriptor on every way out.
struct Fd {
    // Negative means nothing to close. A copy would close the same descriptor twice, so hand on
    // the plain number, as save does with writeAll.
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

void writeAll(int fd, const std::string& data, const std::string& path) {
    std::size_t done = 0;
    // A write may take fewer bytes than asked: if 4096 of 10000 go out, the next round starts at
    // offset 4096 with 5904 left.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw systemError("cannot write", path);
        }
        done += std::size_t(n);
    }
}

// A rename or an unlink lasts only once the folder itself is synced.
void syncFolder(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has an empty parent path and lies in the current folder.
    Fd dir{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) throw systemError("cannot open folder", folder);
    if (::fsync(dir.fd) != 0) throw systemError("cannot sync folder", folder);
}

}  // namespace

AnswerQueueFile::AnswerQueueFile(std::string path) : path_(std::move(path)) {}

// Keeps the order of the answers. load requires these same keys, so a change of shape must be made
// in both.
std::string AnswerQueueFile::encode(const std::vector<QueuedAnswer>& answers) {
    Json list = Json::array();
    for (const auto& a : answers) {
        Json entry = Json::object();
        entry["account"] = a.accountId;
        entry["event"] = AnswerEvent::toJson(a.event);
        list.push_back(std::move(entry));
    }
    Json root = Json::object();
    root["format"] = kFormat;
    root["answers"] = std::move(list);
    return dumpJson(root);
}

AnswerQueueFile::Loaded AnswerQueueFile::load() const {
    Loaded out;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return out;
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> problems;
    try {
        const Json root = parseJson(text.str());
        JsonObjectReader file(root, "answer queue");
        file.require({"format", "answers"});
        if (file.int32("format") != kFormat) throw JsonError("answer queue: unknown format");
        const Json& list = json::expectArray(file.at("answers"), file.path("answers"));
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string where = "answer queue.answers[" + std::to_string(i) + "]";
            // The inner try confines a bad entry to itself: if the second of three fails, the
            // first and third are still returned.
            try {
                JsonObjectReader r(list[i], where);
                r.require({"account", "event"});
                std::string account = r.string("account");
                if (account.empty()) throw JsonError(where + ".account: empty");
                out.answers.push_back({std::move(account), AnswerEvent::fromJson(r.at("event"))});
            } catch (const std::exception& e) {
                problems.push_back(e.what());
            }
        }
    } catch (const std::exception& e) {
        problems.push_back(e.what());
    }
    if (problems.empty()) return out;

    out.problem = problems.front();
    // Three problems give the first one's text plus " (and 2 more)".
    if (problems.size() > 1) out.problem += " (and " + std::to_string(problems.size() - 1) + " more)";
    // The unreadable file stays beside the new one, so nothing in it is lost.
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // The stamp counts whole seconds, so a second load within the same one reuses the name, which
    // overwrite_existing permits.
    out.keptAs = path_ + ".broken-" + std::to_string(stamp);
    std::error_code ec;
    std::filesystem::copy_file(path_, out.keptAs, std::filesystem::copy_options::overwrite_existing, ec);
    // An empty keptAs beside a filled problem tells the caller that no copy was made.
    if (ec) out.keptAs.clear();
    return out;
}

void AnswerQueueFile::save(const std::vector<QueuedAnswer>& answers) const {
    if (answers.empty()) {
        if (::unlink(path_.c_str()) != 0) {
            // A file already gone is the state an empty queue wants.
            if (errno == ENOENT) return;
            throw systemError("cannot remove", path_);
        }
        syncFolder(path_);
        return;
    }
    const std::string tmp = path_ + ".tmp";
    {
        // O_TRUNC clears what an interrupted save left behind; mode 0600 lets only the owner read
        // a newly created file.
        Fd f{::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
        if (f.fd < 0) throw systemError("cannot create", tmp);
        writeAll(f.fd, encode(answers), tmp);
        // Must come before the rename, or a crash could leave the real name on contents that never
        // reached the disk.
        if (::fsync(f.fd) != 0) throw systemError("cannot sync", tmp);
    }
    if (::rename(tmp.c_str(), path_.c_str()) != 0) throw systemError("cannot replace", path_);
    syncFolder(path_);
}

}  // namespace palomir::trainer::data::sync
