// Loading a seed catalogue into the stand-in's question table.
#include "backend/gateway/Catalog.h"
#include "tests/backend/TestSupport.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <set>

namespace {

using namespace brevanto::testing;
using brevanto::backend::CatalogError;
using brevanto::backend::catalogScript;

// A printf pattern whose two %s take the id and the English text. Both go in raw, so a caller
// passes text already escaped for JSON. EN stands before DE, which the check on language order
// relies on.
const char* kGood = R"({"id":"%s","subject":"METEOROLOGY","correctIndex":2,
  "translations":{"EN":{"q":"%s","options":["a","b","c","d"]},"DE":{"q":"de","options":["a","b","c","d"]}}})";

// The filled pattern has to fit in 1023 characters, since snprintf cuts off the rest and a cut
// document no longer parses.
std::string question(const std::string& id, const std::string& text = "q") {
  char buf[1024];
  std::snprintf(buf, sizeof buf, kGood, id.c_str(), text.c_str());
  return buf;
}

// The unnamed stream is destroyed at the end of its statement, which flushes and closes the file
// before another process is given the path. Removing the file is left to the caller.
std::string writeTemp(const std::string& text) {
  std::string path = "/tmp/brevanto-catalog-" + uniqueSuffix() + ".json";
  std::ofstream(path) << text;
  return path;
}

// The result is the raw status from std::system, so callers compare it with 0 and nothing else.
// The command passes through a shell, which is why paths in it are put in single quotes.
int run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

TEST(CatalogLoad, BrokenDocumentsAreRefusedWhole) {
  const std::string good = question("c1");
  struct Case { const char* what; std::string doc; };
  const Case cases[] = {
      {"not JSON", "[" + good},
      {"not an array", good},
      {"no id", R"([{"subject":"AIR_LAW","correctIndex":0,"translations":{"DE":{"q":"x","options":[]}}}])"},
      {"unknown subject", R"([{"id":"x","subject":"air_law","correctIndex":0,"translations":{"DE":{"q":"x","options":[]}}}])"},
      {"index 4", R"([{"id":"x","subject":"AIR_LAW","correctIndex":4,"translations":{"DE":{"q":"x","options":[]}}}])"},
      {"no translation", R"([{"id":"x","subject":"AIR_LAW","correctIndex":0,"translations":{}}])"},
      {"option not text", R"([{"id":"x","subject":"AIR_LAW","correctIndex":0,"translations":{"DE":{"q":"x","options":[1]}}}])"},
      {"difficulty 0", R"([{"id":"x","subject":"AIR_LAW","correctIndex":0,"difficulty":0,"translations":{"DE":{"q":"x","options":[]}}}])"},
      {"null explanation", R"([{"id":"x","subject":"AIR_LAW","correctIndex":0,"explanation":null,"translations":{"DE":{"q":"x","options":[]}}}])"},
      {"image not text", R"([{"id":"x","subject":"AIR_LAW","correctIndex":0,"imageRef":3,"translations":{"DE":{"q":"x","options":[]}}}])"},
  };
  for (const auto& c : cases) {
    // A complete array followed by a comma and more text is not one JSON value, so the valid
    // question in front must not get through on its own.
    EXPECT_THROW(catalogScript("[" + good + "]," + c.doc).size(), CatalogError) << c.what;
    EXPECT_THROW(catalogScript(c.doc), CatalogError) << c.what;
  }
  // The counterpart to the refusals: the same good question passes once it stands in a closed
  // array, and an empty array is a valid catalogue.
  EXPECT_NO_THROW(catalogScript("[" + good + "]"));
  EXPECT_NO_THROW(catalogScript("[]"));
}

// Texts with the characters COPY treats specially arrive unchanged, the
// language order stays, an id given twice keeps its first question, and a
// broken file loaded later changes nothing.
TEST(CatalogLoad, LoadCatalogUpsertsIntoTheQuestionTable) {
  const std::string id = "load-" + uniqueSuffix();
  // In this raw string the backslashes belong to JSON. Once parsed, the text holds a real tab, a
  // real newline, one backslash and plain quotes. In COPY's text format a tab separates columns, a
  // newline ends a row and a backslash starts an escape.
  const std::string tricky = R"(tab\there \\ back\nslash \"quoted\" Ü)";
  const std::string doc = "[" + question(id, tricky) + "," + question(id, "second") + "," +
                          R"({"id":")" + id + R"(-img","subject":"NAVIGATION","correctIndex":0,"imageRef":"charts/vfr 1.png",
                          "isFree":false,"difficulty":3,"licenses":["PPL_A"],"explanation":"e",
                          "translations":{"DE":{"q":"Karte","options":["1","2","3","4"]}}}])";
  const std::string file = writeTemp(doc);
  const std::string tool = std::string(BREVANTO_SOURCE_DIR) + "/tools/backend";
  ASSERT_EQ(run("'" + tool + "' load-catalog '" + file + "' --dir '" + backend().dir + "' --bin '" +
                BREVANTO_BACKEND_BIN + "'"),
            0);

  auto sql = backend().sql();
  EXPECT_EQ(sql->value("SELECT translations->'EN'->>'q' FROM public.questions WHERE id = $1", {id}),
            "tab\there \\ back\nslash \"quoted\" Ü");
  // Six characters are exactly the opening brace, the quoted EN and the colon. Storage that sorted
  // its keys would begin with DE.
  EXPECT_EQ(sql->value("SELECT translations::text FROM public.questions WHERE id = $1", {id}).substr(0, 6),
            R"({"EN":)");
  // concat_ws leaves out nulls, so a column that was not filled shortens the result and fails the
  // comparison. It prints a boolean as f, while the cast to text below gives the whole word.
  EXPECT_EQ(sql->value("SELECT concat_ws('|', image_ref, is_free, difficulty, licenses::text, explanation) "
                       "FROM public.questions WHERE id = $1",
                       {id + "-img"}),
            "charts/vfr 1.png|f|3|[\"PPL_A\"]|e");
  // The question built from the pattern has no isFree, so this is the value a question gets by
  // default.
  EXPECT_EQ(sql->value("SELECT is_free::text FROM public.questions WHERE id = $1", {id}), "true");

  // The first question is well formed and reuses the loaded id; only the second, with a number as
  // id, is broken. The old text must survive, so the refusal has to cover the whole file.
  const std::string broken = writeTemp("[" + question(id, "changed") + ",{\"id\":1}]");
  EXPECT_NE(run("'" + tool + "' load-catalog '" + broken + "' --dir '" + backend().dir + "' --bin '" + BREVANTO_BACKEND_BIN + "'"), 0);
  EXPECT_EQ(sql->value("SELECT translations->'EN'->>'q' FROM public.questions WHERE id = $1", {id}),
            "tab\there \\ back\nslash \"quoted\" Ü");
  // The built-in catalogue came in with the set-up.
  EXPECT_GT(std::stoi(sql->value("SELECT count(*) FROM public.questions")), 900);
  std::remove(file.c_str());
  std::remove(broken.c_str());
}

// A new set-up serves the full catalogue: after the seed, the questions only
// the backend has, each with its picture in the public storage, byte for byte.
TEST(CatalogLoad, ANewSetUpServesThePictureQuestionsAndTheirPictures) {
  const std::string root = std::string(BREVANTO_SOURCE_DIR) + "/backend/catalog";
  const json file = json::parse(readFile(root + "/questions.json"));
  // Keeps the loops below from passing on an empty or nearly empty file.
  ASSERT_GE(file.size(), 80u);

  Account a = signUp();
  Reply cat = a.api.post("/rest/v1/rpc/fetch_full_catalog", {{"p_device_id", "device-1"}});
  ASSERT_EQ(cat.status, 200) << cat.text;
  std::map<std::string, json> served;
  // Indexed by id, so the comparison does not depend on the order of rows in the reply.
  for (auto& row : cat.body) served[row["id"].get<std::string>()] = row;

  std::set<std::string> pictures;
  for (const auto& q : file) {
    const std::string id = q["id"];
    // Must stop the test here, because operator[] on the map would insert a null entry for a
    // missing id.
    ASSERT_TRUE(served.count(id)) << id;
    const json& row = served[id];
    EXPECT_EQ(row["image_ref"], q["imageRef"]) << id;
    EXPECT_EQ(row["translations"], q["translations"]) << id;
    EXPECT_EQ(row["correct_index"], q["correctIndex"]) << id;
    EXPECT_EQ(row["explanation"], q["explanation"]) << id;
    pictures.insert(q["imageRef"].get<std::string>());
  }
  for (const auto& name : pictures) {
    // Sent with an empty header list, so the pictures have to be readable without the account's
    // token.
    Reply r = a.api.bare("GET", "/storage/v1/object/public/question-images/" + name, "", {});
    ASSERT_EQ(r.status, 200) << name;
    EXPECT_EQ(r.header("Content-Type"), "image/png") << name;
    // Compared inside EXPECT_TRUE so that a mismatch prints the name and not the bytes of both
    // images.
    EXPECT_TRUE(r.text == readFile(root + "/question-images/" + name)) << name;
  }
}

}  // namespace
