/*
 * Turns a JSON array of questions into a psql script that inserts or updates them in
 * public.questions. catalogScript parses the text and passes each element to row, which checks it
 * and returns one line of COPY data; copyField escapes the free text in that line. The first bad
 * question ends the run with a CatalogError, so a script comes out only when every question
 * passes. Nothing here talks to the database: the result is a string to be fed to psql.
 */
#include "backend/gateway/Catalog.h"

#include <nlohmann/json.hpp>

#include <set>

namespace brevanto::backend {
namespace {

// Member order of "translations" is the question's language order.
using ojson = nlohmann::ordered_json;

// Matching is exact and case-sensitive. These names hold no tab, newline or backslash, which is
// why row can write the subject without copyField.
const std::set<std::string> kSubjects = {
    "AIR_LAW", "AIRCRAFT_GENERAL_KNOWLEDGE", "FLIGHT_PLANNING", "HUMAN_PERFORMANCE", "METEOROLOGY",
    "NAVIGATION", "OPERATIONAL_PROCEDURES", "PRINCIPLES_OF_FLIGHT", "COMMUNICATION"};

// One field of COPY's text format.
std::string copyField(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      // Doubling the backslash keeps JSON escapes intact: a newline inside a translation is dumped
      // as \n in two characters, goes out as \\n, and COPY reads it back as \n.
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

// The index counts from 0, so the first question is "question 0". Since this never returns,
// callers can use a value straight after the check that guards it.
[[noreturn]] void bad(std::size_t index, const std::string& id, const std::string& why) {
  throw CatalogError("question " + std::to_string(index) + (id.empty() ? "" : " (id " + id + ")") + ": " + why);
}

std::string row(const ojson& q, std::size_t i) {
  if (!q.is_object()) bad(i, "", "not an object");
  auto idIt = q.find("id");
  if (idIt == q.end() || !idIt->is_string() || idIt->get<std::string>().empty()) bad(i, "", "\"id\" must be a text");
  const std::string id = idIt->get<std::string>();
  auto need = [&](const char* key) -> const ojson& {
    auto it = q.find(key);
    if (it == q.end()) bad(i, id, std::string("\"") + key + "\" is missing");
    return *it;
  };
  const ojson& subject = need("subject");
  if (!subject.is_string() || !kSubjects.count(subject.get<std::string>())) bad(i, id, "unknown \"subject\"");
  const ojson& correct = need("correctIndex");
  if (!correct.is_number_integer() || correct.get<long long>() < 0 || correct.get<long long>() > 3)
    bad(i, id, "\"correctIndex\" must be 0..3");
  const ojson& translations = need("translations");
  if (!translations.is_object() || translations.empty()) bad(i, id, "\"translations\" needs at least one language");
  for (const auto& [lang, text] : translations.items()) {
    if (!text.is_object() || !text.contains("q") || !text["q"].is_string() || !text.contains("options") ||
        !text["options"].is_array())
      bad(i, id, "translation " + lang + " needs \"q\" and \"options\"");
    for (const auto& o : text["options"])
      if (!o.is_string()) bad(i, id, "translation " + lang + " has an option that is not a text");
  }
  ojson licenses = ojson::array();
  if (auto it = q.find("licenses"); it != q.end()) {
    if (!it->is_array()) bad(i, id, "\"licenses\" must be a list of texts");
    for (const auto& l : *it)
      if (!l.is_string()) bad(i, id, "\"licenses\" must be a list of texts");
    licenses = *it;
  }
  // \N unescaped is COPY's mark for NULL. A reference whose text really is \N leaves copyField as
  // \\N, so the two stay distinct.
  std::string imageRef = "\\N";
  if (auto it = q.find("imageRef"); it != q.end() && !it->is_null()) {
    if (!it->is_string()) bad(i, id, "\"imageRef\" must be a text or null");
    imageRef = copyField(it->get<std::string>());
  }
  long long difficulty = 1;
  if (auto it = q.find("difficulty"); it != q.end()) {
    if (!it->is_number_integer() || it->get<long long>() < 1 || it->get<long long>() > 3)
      bad(i, id, "\"difficulty\" must be 1..3");
    difficulty = it->get<long long>();
  }
  bool isFree = true;
  if (auto it = q.find("isFree"); it != q.end()) {
    if (!it->is_boolean()) bad(i, id, "\"isFree\" must be true or false");
    isFree = it->get<bool>();
  }
  std::string explanation;
  if (auto it = q.find("explanation"); it != q.end()) {
    if (!it->is_string()) bad(i, id, "\"explanation\" must be a text");
    explanation = it->get<std::string>();
  }
  // The order of fields must match the column list of the COPY statement in catalogScript.
  return copyField(id) + '\t' + subject.get<std::string>() + '\t' + std::to_string(correct.get<long long>()) + '\t' +
         copyField(translations.dump()) + '\t' + copyField(licenses.dump()) + '\t' + imageRef + '\t' +
         copyField(explanation) + '\t' + std::to_string(difficulty) + '\t' + (isFree ? "t" : "f") + '\n';
}

}  // namespace

std::string catalogScript(const std::string& seedJson) {
  // With exceptions turned off, a syntax error yields a discarded value, which the next line turns
  // into a CatalogError.
  ojson doc = ojson::parse(seedJson, nullptr, false);
  if (doc.is_discarded()) throw CatalogError("not valid JSON");
  if (!doc.is_array()) throw CatalogError("the catalogue must be a JSON array of questions");
  std::string rows;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < doc.size(); ++i) {
    std::string r = row(doc[i], i);
    // The first question with a given id wins. A repeat is still validated but left out, because
    // ON CONFLICT DO UPDATE fails if one statement touches the same row twice.
    if (seen.insert(doc[i]["id"].get<std::string>()).second) rows += r;
  }
  // ON_ERROR_STOP makes psql quit at the first error, before COMMIT, so the table changes
  // completely or not at all. The role and the temporary table both end with the transaction.
  return "\\set ON_ERROR_STOP on\n"
         "BEGIN;\n"
         "SET LOCAL ROLE brevanto_owner;\n"
         "CREATE TEMP TABLE catalog_in (LIKE public.questions) ON COMMIT DROP;\n"
         "COPY catalog_in (id, subject_id, correct_index, translations, licenses, image_ref, explanation, "
         "difficulty, is_free) FROM STDIN;\n" +
         rows +
         "\\.\n"
         "INSERT INTO public.questions SELECT * FROM catalog_in\n"
         "  ON CONFLICT (id) DO UPDATE SET subject_id = EXCLUDED.subject_id, correct_index = EXCLUDED.correct_index,\n"
         "    translations = EXCLUDED.translations, licenses = EXCLUDED.licenses, image_ref = EXCLUDED.image_ref,\n"
         "    explanation = EXCLUDED.explanation, difficulty = EXCLUDED.difficulty, is_free = EXCLUDED.is_free;\n"
         "COMMIT;\n";
}

}  // namespace brevanto::backend
