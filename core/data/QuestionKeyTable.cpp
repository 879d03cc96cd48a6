#include "core/data/QuestionKeyTable.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <deque>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

#include "core/db/EmbeddedSql.h"
#include "core/db/PalomirDatabaseQueries.h"
#include "core/db/SqlError.h"
#include "core/domain/Errors.h"
#include "core/domain/LicenseCatalog.h"
#include "core/util/Trim.h"

namespace palomir::trainer::data {

namespace {

template <class F>
bool anyElement(std::string_view stored, F pred) {
    for (;;) {
        auto comma = stored.find(',');
        auto piece = trim(stored.substr(0, comma));
        if (!piece.empty() && pred(piece)) return true;
        if (comma == std::string_view::npos) return false;
        stored.remove_prefix(comma + 1);
    }
}

bool anyRadio(std::string_view stored) {
    return anyElement(stored, [](std::string_view p) {
        for (auto r : domain::LicenseCatalog::RADIO)
            if (p == r) return true;
        return false;
    });
}

std::string_view sql(std::string_view file) {
    auto text = db::embeddedSql(file);
    if (!text) throw db::SqlError("Missing statement " + std::string(file));
    return *text;
}

// The run a row lies in, of runs given by their first rows (the first at 0).
std::size_t runOf(std::span<const std::uint32_t> firstRows, std::uint32_t row) {
    return static_cast<std::size_t>(std::upper_bound(firstRows.begin(), firstRows.end(), row) - firstRows.begin()) - 1;
}

[[noreturn]] void unknownSubject(const std::string& stored) {
    throw domain::ArgumentError("Unknown subjectId in DB: " + stored);
}

constexpr std::size_t STOP_CHECK_ROWS = 256;
// "BVKEYS" and the layout's version, read as a little-endian word. A copy
// of another version is not read, and the next catalogue write replaces it.
constexpr std::uint64_t MAGIC = 0x0200'5359'454B'5642ULL;
static_assert(std::endian::native == std::endian::little, "the stored copy is read in place");

// An id's value when it is a decimal number written as its value is, so
// that the value gives back the same text: no sign, no leading zero.
std::optional<std::uint32_t> decimalId(std::string_view id) {
    if (id.empty() || id.size() > 10 || (id[0] == '0' && id.size() > 1)) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : id) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

// The subjects in position order, as the stored copy names them: a copy
// taken by a build with other subjects is not read as this one's.
const std::string& subjectNames() {
    static const std::string names = [] {
        std::string out;
        for (auto s : domain::subjectEntries()) out.append(domain::storageId(s)).push_back(',');
        return out;
    }();
    return names;
}

std::uint64_t rotl(std::uint64_t v, int r) { return v << r | v >> (64 - r); }

// A 64-bit digest of the stored copy, four lanes wide so it runs at memory
// speed: a damaged byte must not pass for a question's subject or licence.
std::uint64_t digest(std::span<const std::uint64_t> w, std::uint64_t seed = 0) {
    constexpr std::uint64_t P1 = 0x9E3779B185EBCA87ULL, P2 = 0xC2B2AE3D27D4EB4FULL, P3 = 0x165667B19E3779F9ULL;
    std::uint64_t a[4] = {seed + P1 + P2, seed + P2, seed, seed - P1};
    std::size_t i = 0;
    for (; i + 4 <= w.size(); i += 4)
        for (int k = 0; k < 4; ++k) a[k] = rotl(a[k] + w[i + k] * P2, 31) * P1;
    std::uint64_t h = rotl(a[0], 1) + rotl(a[1], 7) + rotl(a[2], 12) + rotl(a[3], 18) + w.size();
    for (; i < w.size(); ++i) h = rotl(h ^ (rotl(w[i] * P2, 31) * P1), 27) * P1 + P3;
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    return h ^ (h >> 32);
}

}  // namespace

bool licenseListContains(std::string_view stored, std::string_view license) {
    return anyElement(stored, [&](std::string_view p) { return p == license; });
}

bool QuestionKey::hasLicense(std::string_view license) const { return licenseListContains(licenses, license); }
bool QuestionKey::withoutRadioLicense() const { return !anyRadio(licenses); }

// Where each part lies in the block, in bytes, every part starting on a word.
// Header words: magic, rows, lists, rowid runs, id count, list bytes,
// subject-name bytes, form, digest of what follows the header. The form
// holds the width of a list index (1, 2 or 4 bytes: the fewest that index
// every list) and how ids are held: as text (the id count its bytes), as
// one number a row (none counted), or as runs of consecutive numbers (the
// count of runs), as a catalogue numbered in table order has them.
struct QuestionKeyTable::Layout {
    static constexpr std::size_t HEADER = 9;
    static constexpr std::uint64_t NUMERIC_IDS = 0x100, ID_RUNS = 0x200;
    std::uint64_t n = 0, lists = 0, runs = 0, idCount = 0, listBytes = 0, nameBytes = 0, form = 0;
    std::uint64_t subjects = 0, listOf = 0, ids = 0, idChars = 0, idRunRow = 0, idRunValue = 0, runRowid = 0,
                  runRow = 0, listEnd = 0, listChars = 0, names = 0, end = 0;

    static Layout of(const std::uint64_t* header) {
        return Layout{header[1], header[2], header[3], header[4], header[5], header[6], header[7]};
    }
    static unsigned widthFor(std::uint64_t lists) { return lists <= 0x100 ? 1 : lists <= 0x10000 ? 2 : 4; }
    unsigned listWidth() const { return static_cast<unsigned>(form & 0xff); }
    bool numericIds() const { return (form & NUMERIC_IDS) != 0; }
    bool idRuns() const { return (form & ID_RUNS) != 0; }
    static std::uint64_t up(std::uint64_t bytes) { return (bytes + 7) / 8 * 8; }
    // False when a count is beyond what a table can hold or the form is not one written.
    bool lay() {
        constexpr std::uint64_t most = std::numeric_limits<std::uint32_t>::max();
        for (auto c : {n, lists, runs, idCount, listBytes, nameBytes})
            if (c > most) return false;
        const auto idForm = form & ~std::uint64_t{0xff};
        if ((idForm != 0 && idForm != NUMERIC_IDS && idForm != (NUMERIC_IDS | ID_RUNS)) ||
            listWidth() != widthFor(lists) || (numericIds() && !idRuns() && idCount) ||
            (idRuns() && (idCount > n || (idCount == 0) != (n == 0))))
            return false;
        std::uint64_t at = HEADER * 8;
        auto part = [&](std::uint64_t bytes) {
            const auto begin = at;
            at += up(bytes);
            return begin;
        };
        subjects = part(n);
        listOf = part(listWidth() * n);
        ids = part(idRuns() ? 0 : 4 * n);
        idChars = part(numericIds() ? 0 : idCount);
        idRunRow = part(idRuns() ? 4 * idCount : 0);
        idRunValue = part(idRuns() ? 4 * idCount : 0);
        runRowid = part(8 * runs);
        runRow = part(4 * runs);
        listEnd = part(4 * lists);
        listChars = part(listBytes);
        names = part(nameBytes);
        end = at;
        return true;
    }
};

bool QuestionKeyTable::place(std::size_t words) {
    if (words < Layout::HEADER) return false;
    const std::uint64_t* w = words_.get();
    auto l = Layout::of(w);
    if (w[0] != MAGIC || !l.lay() || l.end != words * 8) return false;
    const char* base = reinterpret_cast<const char*>(w);
    auto at = [&](std::uint64_t offset) { return base + offset; };
    if (std::string_view(at(l.names), l.nameBytes) != subjectNames()) return false;
    n_ = l.n;
    subjects_ = reinterpret_cast<const std::uint8_t*>(at(l.subjects));
    listOf_ = at(l.listOf);
    listWidth_ = l.listWidth();
    if (l.idRuns()) {
        idRunRow_ = {reinterpret_cast<const std::uint32_t*>(at(l.idRunRow)), l.idCount};
        idRunValue_ = {reinterpret_cast<const std::uint32_t*>(at(l.idRunValue)), l.idCount};
    } else if (l.numericIds()) {
        idNumber_ = reinterpret_cast<const std::uint32_t*>(at(l.ids));
    } else {
        idEnd_ = reinterpret_cast<const std::uint32_t*>(at(l.ids));
        idChars_ = at(l.idChars);
    }
    runRowid_ = {reinterpret_cast<const std::int64_t*>(at(l.runRowid)), l.runs};
    runRow_ = {reinterpret_cast<const std::uint32_t*>(at(l.runRow)), l.runs};
    // Every index is checked against what it points into, so no block,
    // however damaged, reads outside itself. Loops without branches: they
    // run over every row of the first start.
    std::uint8_t topSubject = 0;
    for (std::size_t r = 0; r < n_; ++r) topSubject = std::max(topSubject, subjects_[r]);
    const std::uint64_t topList = withLists([&](const auto* listOf) {
        std::remove_cv_t<std::remove_pointer_t<decltype(listOf)>> top = 0;
        for (std::size_t r = 0; r < n_; ++r) top = std::max(top, listOf[r]);
        return static_cast<std::uint64_t>(top);
    });
    if (n_ && (topSubject >= domain::SUBJECT_COUNT || topList >= l.lists)) return false;
    if (idEnd_) {
        bool sound = true;
        std::uint32_t last = 0;
        for (std::size_t r = 0; r < n_; ++r) {
            sound &= idEnd_[r] >= last;
            last = idEnd_[r];
        }
        if (!sound || last != l.idCount) return false;
    }
    // Id runs: from row 0 up, each at least a row long.
    for (std::size_t k = 0; k < idRunRow_.size(); ++k)
        if (k == 0 ? idRunRow_[k] != 0 : idRunRow_[k] <= idRunRow_[k - 1] || idRunRow_[k] >= n_) return false;
    // Runs: rows from 0 up, rowids rising without overlap.
    for (std::size_t k = 0; k < l.runs; ++k) {
        const std::uint64_t next = k + 1 < l.runs ? runRow_[k + 1] : n_;
        if ((k == 0 ? runRow_[k] != 0 : runRow_[k] <= runRow_[k - 1]) || next <= runRow_[k]) return false;
        if (k && (runRowid_[k] <= runRowid_[k - 1] ||
                  static_cast<std::uint64_t>(runRowid_[k]) - static_cast<std::uint64_t>(runRowid_[k - 1]) <
                      runRow_[k] - runRow_[k - 1]))
            return false;
    }
    if ((n_ > 0) != (l.runs > 0)) return false;
    const auto* listEnd = reinterpret_cast<const std::uint32_t*>(at(l.listEnd));
    const char* listChars = at(l.listChars);
    lists_.clear();
    listWithoutRadio_.clear();
    for (std::uint32_t k = 0, begin = 0; k < l.lists; begin = listEnd[k++]) {
        if (listEnd[k] < begin || listEnd[k] > l.listBytes) return false;
        lists_.emplace_back(listChars + begin, listEnd[k] - begin);
        listWithoutRadio_.push_back(anyRadio(lists_.back()) ? 0 : 1);
    }
    return true;
}

std::uint64_t QuestionKeyTable::digestOf(std::span<const std::uint64_t> words) {
    // The header's counts are in it too: all but its own word.
    return digest(words.subspan(Layout::HEADER), digest(words.first(Layout::HEADER - 1)));
}

void QuestionKeyTable::group() const {
    std::array<std::uint32_t, domain::SUBJECT_COUNT + 1> start{};
    auto unknown = unknownRows_.begin();
    for (std::size_t r = 0; r < n_; ++r) {
        if (unknown != unknownRows_.end() && *unknown == r) {
            ++unknown;
            continue;
        }
        ++start[subjects_[r] + 1];
    }
    for (std::size_t s = 0; s < domain::SUBJECT_COUNT; ++s) start[s + 1] += start[s];
    subjectRows_.resize(start.back());
    auto fill = start;
    unknown = unknownRows_.begin();
    for (std::size_t r = 0; r < n_; ++r) {
        if (unknown != unknownRows_.end() && *unknown == r) {
            ++unknown;
            continue;
        }
        subjectRows_[fill[subjects_[r]]++] = static_cast<Row>(r);
    }
    for (std::size_t s = 0; s < domain::SUBJECT_COUNT; ++s)
        bySubject_[s] = {subjectRows_.data() + start[s], subjectRows_.data() + start[s + 1]};
}

std::string_view QuestionKeyTable::bytes() const {
    return {reinterpret_cast<const char*>(words_.get()), wordCount_ * 8};
}

std::shared_ptr<const QuestionKeyTable> QuestionKeyTable::read(db::SqliteDriver& driver,
                                                               std::optional<domain::Subject> only,
                                                               const std::atomic<bool>* stop) {
    return readRows(driver, only, stop);
}

std::shared_ptr<QuestionKeyTable> QuestionKeyTable::readRows(db::SqliteDriver& driver,
                                                             std::optional<domain::Subject> only,
                                                             const std::atomic<bool>* stop) {
    // Read as the covering index hands the rows over, then put in the
    // table's (rowid) order, the one the repositories read: rounds shuffle it.
    struct Read {
        std::int64_t rowid;
        std::uint32_t idBegin, idLength, list;
        int subject;  // -1: unknown, its stored text in `unknown`
    };
    std::vector<Read> read;
    std::string chars;
    std::deque<std::string> lists;  // stable, so the index can hold views of them
    std::unordered_map<std::string_view, std::uint32_t> listIndex;
    std::vector<std::string> unknown;
    // Rows come grouped by subject from the index: the last lookups are reused.
    std::string lastSubjectId;
    std::optional<domain::Subject> lastSubject;
    const auto file = only ? "QuestionKeys_bySubject.sql" : "QuestionKeys_all.sql";
    db::SqlParams params;
    if (only) params.emplace_back(std::string(domain::storageId(*only)));
    driver.query(db::SqliteDriver::kNoCache, file, sql(file), params, [&](const db::SqlRow& r) {
        if (stop && read.size() % STOP_CHECK_ROWS == 0 && stop->load(std::memory_order_relaxed)) throw Stopped{};
        const auto subjectId = r.textView(2);
        if (read.empty() || subjectId != lastSubjectId) {
            lastSubjectId = subjectId;
            lastSubject = domain::subjectFromStorageId(subjectId);
        }
        const auto subject = lastSubject;
        const auto id = r.textView(1);
        const auto licenses = r.textView(3);
        auto it = listIndex.find(licenses);
        if (it == listIndex.end()) {
            lists.emplace_back(licenses);
            it = listIndex.emplace(lists.back(), static_cast<std::uint32_t>(lists.size() - 1)).first;
        }
        int s = -1;
        if (subject) {
            s = domain::position(*subject);
        } else {
            s = -1 - static_cast<int>(unknown.size());
            unknown.emplace_back(subjectId);
        }
        read.push_back(Read{r.int64(0), static_cast<std::uint32_t>(chars.size()), static_cast<std::uint32_t>(id.size()),
                            it->second, s});
        chars.append(id);
    });
    const auto byRowid = [](const Read& a, const Read& b) { return a.rowid < b.rowid; };
    if (!std::is_sorted(read.begin(), read.end(), byRowid)) {
        // Rowids are distinct and, unless many rows were deleted, about as
        // many as the rows: each row is put straight at its place.
        const auto [low, high] = std::minmax_element(read.begin(), read.end(), byRowid);
        const auto span = static_cast<std::uint64_t>(high->rowid) - static_cast<std::uint64_t>(low->rowid) + 1;
        if (span <= 4 * static_cast<std::uint64_t>(read.size())) {
            const std::int64_t first = low->rowid;
            std::vector<std::uint32_t> at(span, std::numeric_limits<std::uint32_t>::max());
            for (std::size_t k = 0; k < read.size(); ++k)
                at[static_cast<std::size_t>(read[k].rowid - first)] = static_cast<std::uint32_t>(k);
            std::vector<Read> sorted;
            sorted.reserve(read.size());
            for (auto k : at)
                if (k != std::numeric_limits<std::uint32_t>::max()) sorted.push_back(read[k]);
            read = std::move(sorted);
        } else {
            std::sort(read.begin(), read.end(), byRowid);
        }
    }

    // Counted first, then written once into the block.
    Layout l{};
    l.n = read.size();
    for (std::size_t k = 0; k < read.size(); ++k)
        if (k == 0 || read[k].rowid != read[k - 1].rowid + 1) ++l.runs;
    l.lists = lists.size();
    // Ids held as numbers when every one is a decimal number, as the
    // catalogue's are; else as text.
    std::vector<std::uint32_t> numbers;
    numbers.reserve(read.size());
    for (const auto& k : read) {
        const auto number = decimalId(std::string_view(chars).substr(k.idBegin, k.idLength));
        if (!number) break;
        numbers.push_back(*number);
    }
    const bool numeric = numbers.size() == read.size();
    std::uint64_t idRuns = 0;
    if (numeric)
        for (std::size_t k = 0; k < numbers.size(); ++k)
            if (k == 0 || numbers[k] != std::uint64_t{numbers[k - 1]} + 1) ++idRuns;
    // A run takes two numbers: held as runs when that is no more than one a row.
    const bool runs = numeric && read.size() && idRuns * 2 <= read.size();
    l.idCount = runs ? idRuns : numeric ? 0 : chars.size();
    l.form = Layout::widthFor(l.lists) | (numeric ? Layout::NUMERIC_IDS : 0) | (runs ? Layout::ID_RUNS : 0);
    for (const auto& s : lists) l.listBytes += s.size();
    l.nameBytes = subjectNames().size();
    if (!l.lay()) throw db::SqlError("Too many questions for the round-start keys");

    auto t = std::make_shared<QuestionKeyTable>();
    t->whole_ = !only;
    t->wordCount_ = l.end / 8;
    t->words_ = std::make_unique<std::uint64_t[]>(t->wordCount_);
    std::uint64_t* w = t->words_.get();
    for (std::uint64_t v : {MAGIC, l.n, l.lists, l.runs, l.idCount, l.listBytes, l.nameBytes, l.form}) *w++ = v;
    char* base = reinterpret_cast<char*>(t->words_.get());
    auto* subjects = reinterpret_cast<std::uint8_t*>(base + l.subjects);
    auto* ids = reinterpret_cast<std::uint32_t*>(base + l.ids);
    auto* idRunRow = reinterpret_cast<std::uint32_t*>(base + l.idRunRow);
    auto* idRunValue = reinterpret_cast<std::uint32_t*>(base + l.idRunValue);
    auto* runRowid = reinterpret_cast<std::int64_t*>(base + l.runRowid);
    auto* runRow = reinterpret_cast<std::uint32_t*>(base + l.runRow);
    char* idChars = base + l.idChars;
    const auto putList = [&, width = l.listWidth(), listOf = base + l.listOf](std::size_t row, std::uint32_t list) {
        std::memcpy(listOf + row * width, &list, width);  // the low bytes
    };
    std::uint32_t idAt = 0, run = 0, idRun = 0;
    for (std::size_t row = 0; row < read.size(); ++row) {
        const auto& k = read[row];
        if (row == 0 || k.rowid != read[row - 1].rowid + 1) {
            runRowid[run] = k.rowid;
            runRow[run++] = static_cast<std::uint32_t>(row);
        }
        if (runs) {
            if (row == 0 || numbers[row] != std::uint64_t{numbers[row - 1]} + 1) {
                idRunRow[idRun] = static_cast<std::uint32_t>(row);
                idRunValue[idRun++] = numbers[row];
            }
        } else if (numeric) {
            ids[row] = numbers[row];
        } else {
            std::memcpy(idChars + idAt, chars.data() + k.idBegin, k.idLength);
            idAt += k.idLength;
            ids[row] = idAt;
        }
        putList(row, k.list);
        if (k.subject >= 0) {
            subjects[row] = static_cast<std::uint8_t>(k.subject);
        } else {
            // Kept out of every subject, so only reads of all rows fail on it.
            subjects[row] = 0;
            t->unknownRows_.push_back(static_cast<Row>(row));
            if (!t->unknownSubject_) t->unknownSubject_ = unknown[static_cast<std::size_t>(-1 - k.subject)];
        }
    }
    auto* listEnd = reinterpret_cast<std::uint32_t*>(base + l.listEnd);
    std::uint32_t listAt = 0;
    for (std::size_t k = 0; k < lists.size(); ++k) {
        std::memcpy(base + l.listChars + listAt, lists[k].data(), lists[k].size());
        listAt += static_cast<std::uint32_t>(lists[k].size());
        listEnd[k] = listAt;
    }
    std::memcpy(base + l.names, subjectNames().data(), l.nameBytes);
    if (!t->place(t->wordCount_)) throw std::logic_error("Round-start keys packed unsoundly");
    return t;
}

namespace {
bool copyKept(db::SqliteDriver& driver) {
    bool kept = false;
    driver.query(db::SqliteDriver::kNoCache, "snapshotKept", sql("QuestionKeys_snapshotKept.sql"), {},
                 [&](const db::SqlRow& r) { kept = r.int64(0) != 0; });
    return kept;
}
}  // namespace

std::shared_ptr<const QuestionKeyTable> QuestionKeyTable::stored(db::SqliteDriver& driver) {
    // A file whose opening could not add the table has no copy.
    if (!copyKept(driver)) return nullptr;
    auto t = std::make_shared<QuestionKeyTable>();
    std::int64_t next = 1;
    std::size_t at = 0, bytes = 0;
    bool sound = true;
    driver.query(db::SqliteDriver::kNoCache, "keyParts", sql("QuestionKeys_parts.sql"), {}, [&](const db::SqlRow& r) {
        if (!sound) return;
        const auto part = r.blobView(1);
        if (r.int64(0) != next++) sound = false;
        if (sound && !t->words_) {
            // The header, at the start of the first part, gives the size of
            // the whole; no more than the parts can hold is taken for it.
            std::uint64_t h[Layout::HEADER];
            if (part.size() < sizeof h) {
                sound = false;
                return;
            }
            std::memcpy(h, part.data(), sizeof h);
            auto l = Layout::of(h);
            const auto parts = static_cast<std::uint64_t>(r.int64(2));
            sound = h[0] == MAGIC && l.lay() && l.end <= parts * part.size();
            if (!sound) return;
            bytes = l.end;
            t->wordCount_ = bytes / 8;
            t->words_ = std::make_unique_for_overwrite<std::uint64_t[]>(t->wordCount_);
        }
        if (!sound || part.size() > bytes - at) {
            sound = false;
            return;
        }
        std::memcpy(reinterpret_cast<char*>(t->words_.get()) + at, part.data(), part.size());
        at += part.size();
    });
    if (!sound || !t->words_ || at != bytes) return nullptr;
    const std::span<const std::uint64_t> words(t->words_.get(), t->wordCount_);
    if (digestOf(words) != words[Layout::HEADER - 1] || !t->place(t->wordCount_)) return nullptr;
    // Checked at both ends against the table: rows renumbered by a rewrite
    // of the file (which runs no triggers) would move the last rowid.
    if (t->n_) {
        const auto text = sql("QuestionKeys_idOfRowid.sql");
        for (Row row : {Row{0}, static_cast<Row>(t->n_ - 1)}) {
            const auto k = runOf(t->runRow_, row);
            const std::int64_t rowid = t->runRowid_[k] + (row - t->runRow_[k]);
            bool same = false;
            driver.query(db::SqliteDriver::kNoCache, "idOfRowid", text, {rowid},
                         [&](const db::SqlRow& r) { same = r.textView(0) == t->id(row); });
            if (!same) return nullptr;
        }
    }
    return t;
}

void QuestionKeyTable::store(db::SqliteDriver& driver) {
    if (!copyKept(driver)) return;
    // The triggers drop the copy at the first changed row: still there, it holds.
    // A copy of another layout's version holds nothing this build reads: replaced.
    bool held = false;
    const auto magic = std::string_view(reinterpret_cast<const char*>(&MAGIC), sizeof MAGIC);
    driver.query(db::SqliteDriver::kNoCache, "snapshotHeld", sql("QuestionKeys_snapshotHeld.sql"),
                 {db::SqlBlobRef{magic}}, [&](const db::SqlRow& r) { held = r.int64(0) != 0; });
    if (held) return;
    driver.execute(db::SqliteDriver::kNoCache, sql("QuestionKeys_dropCopy.sql"), {});
    auto t = readRows(driver, std::nullopt, nullptr);
    // Such a table fails every start that reads it all; its rows are read each time.
    if (t->unknownSubject_) return;
    const std::span<std::uint64_t> words(t->words_.get(), t->wordCount_);
    words[Layout::HEADER - 1] = digestOf(words);
    // Stored in parts that each fit in a page: read back, a part is taken
    // straight from the mapped file, where one value spilling over pages is
    // read a page at a time by a system call each.
    std::int64_t pageSize = 4096;
    driver.query(db::SqliteDriver::kNoCache, "page_size", "PRAGMA page_size", {},
                 [&](const db::SqlRow& r) { pageSize = r.int64(0); });
    const auto part = static_cast<std::size_t>(std::max<std::int64_t>(pageSize - 128, 256)) / 8 * 8;
    const auto all = t->bytes();
    const auto text = sql("QuestionKeys_storePart.sql");
    for (std::size_t k = 0; k * part < all.size(); ++k)
        driver.execute(static_cast<int>(db::Stmt::questionKeysStorePart), text,
                       {static_cast<std::int64_t>(k + 1), db::SqlBlobRef{all.substr(k * part, part)}});
}

std::string QuestionKeyTable::id(Row row) const {
    if (idNumber_ || !idRunRow_.empty()) {
        std::uint64_t number = 0;
        if (idNumber_) {
            number = idNumber_[row];
        } else {
            const auto k = runOf(idRunRow_, row);
            number = std::uint64_t{idRunValue_[k]} + (row - idRunRow_[k]);
        }
        char text[20];
        const auto end = std::to_chars(text, text + sizeof text, number).ptr;
        return std::string(text, end);
    }
    const std::uint32_t begin = row ? idEnd_[row - 1] : 0;
    return std::string(idChars_ + begin, idEnd_[row] - begin);
}

std::string_view QuestionKeyTable::licenses(Row row) const {
    return withLists([&](const auto* listOf) { return lists_[listOf[row]]; });
}

std::span<const QuestionKeyTable::Row> QuestionKeyTable::rowsOf(domain::Subject subject) const {
    std::call_once(grouped_, [this] { group(); });
    return bySubject_[static_cast<std::size_t>(domain::position(subject))];
}

void QuestionKeyTable::checkWhole() const {
    if (!whole_) throw std::logic_error("Keys of one subject read as all keys");
    if (unknownSubject_) unknownSubject(*unknownSubject_);
}

std::vector<QuestionKeyTable::Row> QuestionKeyTable::allRows() const {
    checkWhole();
    std::vector<Row> rows(size());
    std::iota(rows.begin(), rows.end(), Row{0});
    return rows;
}

std::vector<char> QuestionKeyTable::listsWith(std::string_view license) const {
    std::vector<char> out(lists_.size());
    for (std::size_t i = 0; i < lists_.size(); ++i) out[i] = licenseListContains(lists_[i], license) ? 1 : 0;
    return out;
}

// Both walk a million rows at the first start on new keys: no branch on
// the test, so the kept rows are written whatever it gives.
std::size_t QuestionKeyTable::countWhere(std::optional<domain::Subject> subject, const std::vector<char>& lists) const {
    if (!subject) checkWhole();
    return withLists([&](const auto* listOf) {
        std::size_t kept = 0;
        if (subject) {
            for (Row r : rowsOf(*subject)) kept += static_cast<std::size_t>(lists[listOf[r]] != 0);
            return kept;
        }
        for (std::size_t r = 0; r < n_; ++r) kept += static_cast<std::size_t>(lists[listOf[r]] != 0);
        return kept;
    });
}

std::vector<QuestionKeyTable::Row> QuestionKeyTable::rowsWhere(std::optional<domain::Subject> subject,
                                                               const std::vector<char>& lists,
                                                               std::optional<std::size_t> count) const {
    std::vector<Row> out((count ? *count : countWhere(subject, lists)) + 1);
    std::size_t k = 0;
    withLists([&](const auto* listOf) {
        if (subject) {
            for (Row r : rowsOf(*subject)) {
                out[k] = r;
                k += static_cast<std::size_t>(lists[listOf[r]] != 0);
            }
        } else {
            for (Row r = 0; r < n_; ++r) {
                out[k] = r;
                k += static_cast<std::size_t>(lists[listOf[r]] != 0);
            }
        }
    });
    out.resize(k);
    return out;
}

std::optional<QuestionKeyTable::Row> QuestionKeyTable::rowOfRowid(std::int64_t rowid) const {
    auto it = std::upper_bound(runRowid_.begin(), runRowid_.end(), rowid);
    if (it == runRowid_.begin()) return std::nullopt;
    const auto k = static_cast<std::size_t>(it - runRowid_.begin()) - 1;
    const std::uint64_t length = (k + 1 < runRow_.size() ? runRow_[k + 1] : n_) - runRow_[k];
    const auto offset = static_cast<std::uint64_t>(rowid - runRowid_[k]);
    if (offset >= length) return std::nullopt;
    return static_cast<Row>(runRow_[k] + offset);
}

QuestionKey QuestionKeyTable::key(Row row) const {
    return QuestionKey{std::string(id(row)), subject(row), std::string(licenses(row))};
}

std::shared_ptr<const std::vector<QuestionKeyTable::Row>> QuestionKeyTable::memo(
    const std::string& key, const std::function<std::vector<Row>()>& build) const {
    {
        std::lock_guard lock(memoMutex_);
        for (const auto& [k, rows] : memo_)
            if (k == key) return rows;
    }
    auto rows = std::make_shared<const std::vector<Row>>(build());
    std::lock_guard lock(memoMutex_);
    // A few licences and subjects are asked for in practice; at a million
    // rows each list is megabytes, so only the latest few stay.
    constexpr std::size_t kKept = 6;
    if (memo_.size() >= kKept) memo_.erase(memo_.begin());
    memo_.emplace_back(key, rows);
    return rows;
}

}  // namespace palomir::trainer::data
