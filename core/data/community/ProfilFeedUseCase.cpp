/*
 * Builds a profile feed by chaining asynchronous steps: list the own comments, look up each
 * distinct question in turn, fetch the subject activity, then assemble. One Build object holds the
 * inputs, the intermediate results and the promise, and the callbacks keep it alive through a
 * shared pointer. A step starts only from the completion of the one before, so its fields are used
 * without a lock. Failed comment or activity requests count as empty lists, while a failed
 * question lookup ends the chain with an error.
 */
#include "core/data/community/ProfilFeedUseCase.h"

#include <map>

#include "core/util/TextForm.h"

namespace palomir::trainer::usecase {

std::string FeedKommentar::toString() const {
    return textform::Fields("FeedKommentar")
        .add("id", id)
        .add("questionId", questionId)
        .add("text", text)
        .add("frageText", frageText)
        .add("fach", fach)
        .add("zeitpunkt", zeitpunkt)
        .str();
}

std::string FeedFrage::toString() const {
    return textform::Fields("FeedFrage")
        .add("questionId", questionId)
        .add("text", text)
        .add("fach", fach)
        .add("meineKommentare", meineKommentare)
        .str();
}

std::string FeedThema::toString() const {
    return textform::Fields("FeedThema")
        .add("fach", fach)
        .add("kommentare", kommentare)
        .add("piloten", piloten)
        .add("letzteAktivitaet", letzteAktivitaet)
        .str();
}

std::string ProfilFeed::toString() const {
    return textform::Fields("ProfilFeed").add("kommentare", kommentare).add("fragen", fragen).add("themen", themen).str();
}

std::size_t ProfilFeed::hash() const { return hashing::all(kommentare, fragen, themen); }

namespace {

using data::community::CommunityRepository;
using data::community::MyCommentRow;
using data::community::SubjectActivityRow;

// Both stay empty when the lookup finds no question; the comment is still shown, just without
// question text and subject.
struct Found {
    std::optional<std::string> text;
    std::optional<domain::Subject> fach;
};

// One feed being built: each step starts the next from its completion, so
// no pool thread waits for another.
struct Build : std::enable_shared_from_this<Build> {
    std::shared_ptr<CommunityRepository> community;
    std::shared_ptr<data::QuestionRepository> questions;
    std::string sprache;
    async::Promise<ProfilFeed> promise;

    std::vector<MyCommentRow> comments;
    std::vector<std::string> ids;  // distinct, in order of first occurrence
    std::map<std::string, Found> found;

    void start(std::int32_t limit) {
        auto self = shared_from_this();
        async::Future<std::vector<MyCommentRow>> listed;
        // The call itself may throw before there is a future. That is turned into a ready empty
        // list, so both kinds of failure take the same path below.
        try {
            listed = community->listMyComments(limit);
        } catch (...) {
            listed = async::readyFuture(std::vector<MyCommentRow>{});
        }
        listed.onComplete([self](const async::Outcome<std::vector<MyCommentRow>>& o) {
            // The repository gives an empty list for its own failures.
            if (o.ok()) self->comments = o.value();
            // emplace reports true only for a new key, so comments on q1, q2, q1 give ids q1, q2.
            // It also creates an entry for every commented question, which assemble relies on.
            for (const auto& c : self->comments)
                if (self->found.emplace(c.questionId, Found{}).second) self->ids.push_back(c.questionId);
            self->lookUp(0);
        });
    }

    void lookUp(std::size_t index) {
        // Also the way out when there are no comments: the activity is still fetched.
        if (index >= ids.size()) return activity();
        auto self = shared_from_this();
        async::Future<std::optional<domain::Question>> lookup;
        try {
            lookup = questions->byId(ids[index]);
        } catch (...) {
            // Unlike the two requests, a lookup that throws settles the promise and starts no
            // further step.
            return promise.setError(std::current_exception());
        }
        lookup.onComplete([self, index](const async::Outcome<std::optional<domain::Question>>& o) {
            if (!o.ok()) return self->promise.setError(o.error());
            // Without a question the empty entry from start stays in place.
            if (const auto& q = o.value()) self->found[self->ids[index]] = Found{q->pick(self->sprache).q, q->subject()};
            self->lookUp(index + 1);
        });
    }

    void activity() {
        auto self = shared_from_this();
        async::Future<std::vector<SubjectActivityRow>> rows;
        try {
            rows = community->subjectActivity();
        } catch (...) {
            rows = async::readyFuture(std::vector<SubjectActivityRow>{});
        }
        rows.onComplete([self](const async::Outcome<std::vector<SubjectActivityRow>>& o) {
            self->promise.fulfil([&] { return self->assemble(o.ok() ? o.value() : std::vector<SubjectActivityRow>{}); });
        });
    }

    ProfilFeed assemble(const std::vector<SubjectActivityRow>& rows) const {
        ProfilFeed feed;
        feed.kommentare.reserve(comments.size());
        for (const auto& c : comments) {
            // at() finds an entry because start added one for every comment's question.
            const Found& f = found.at(c.questionId);
            feed.kommentare.push_back(FeedKommentar{c.id, c.questionId, c.body, f.text, f.fach, c.createdAt});
        }
        feed.fragen.reserve(ids.size());
        for (const auto& id : ids) {
            std::int32_t count = 0;
            // Counts within the fetched comments only: with q1, q2, q1 the count for q1 is 2, and
            // comments beyond the limit do not show up.
            for (const auto& c : comments)
                if (c.questionId == id) ++count;
            const Found& f = found.at(id);
            feed.fragen.push_back(FeedFrage{id, f.text, f.fach, count});
        }
        for (const auto& row : rows) {
            auto subject = domain::subjectFromStorageId(row.subjectId);
            // A subject id this program does not know is skipped, not treated as an error.
            if (!subject) continue;
            feed.themen.push_back(FeedThema{*subject, row.comments, row.participants, row.lastActivity});
        }
        return feed;
    }
};

}  // namespace

async::Future<ProfilFeed> ProfilFeedUseCase::invoke(std::string sprache, std::int32_t limit) {
    if (!community_) return async::readyFuture(ProfilFeed{});
    // Has to be owned by a shared_ptr before start runs, since shared_from_this throws otherwise.
    // After invoke returns, the pending callback holds the object.
    auto build = std::make_shared<Build>();
    build->community = community_;
    build->questions = questions_;
    build->sprache = std::move(sprache);
    auto future = build->promise.future();
    build->start(limit);
    return future;
}

}  // namespace palomir::trainer::usecase
