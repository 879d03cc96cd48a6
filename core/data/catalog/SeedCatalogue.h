#pragma once
// A seed catalogue ready to store, in document order: most questions already
// in their stored form with the texts viewed where they lie in the document,
// the unusual ones decoded whole.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/Entities.h"
#include "core/domain/Question.h"

namespace palomir::trainer::data {

struct SeedCatalogue {
    struct Entry {
        db::QuestionEntityView row;  // when `decoded` is negative
        std::int32_t decoded = -1;   // else the question's index in `decoded`
    };
    std::vector<Entry> entries;
    std::vector<domain::Question> decoded;
    // What the views point into: the document, and the texts that had to be
    // unescaped, joined or written anew. Deques all the way: growing one
    // never moves what it holds (a vector could copy the inner ones).
    std::shared_ptr<const void> document;
    std::deque<std::deque<std::string>> texts;

    std::size_t size() const { return entries.size(); }
    std::string_view idOf(const Entry& e) const {
        return e.decoded < 0 ? e.row.id : std::string_view(decoded[static_cast<std::size_t>(e.decoded)].id());
    }
};

}  // namespace palomir::trainer::data
