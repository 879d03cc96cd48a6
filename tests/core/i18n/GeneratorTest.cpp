// Runs the build's text table generator on small broken files: each must stop
// the build with a message that names the file and the problem.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// The tests run the real program from the build directory, so it has to be built before them.
const std::string kGenerator = std::string(BREVANTO_BINARY_DIR) + "/core/i18n/brevanto-i18n-gen";

// One plain text, one with a placeholder that stays, and one with "{site}", which the generator
// fills in. The broken files below are judged against these three keys.
const std::string kEn = R"({"common.back": "Back", "schools.hits": "{n} results", "login.forgot": "Open {site}"})";
const std::string kDe = R"({"common.back": "Zurück", "schools.hits": "{n} Treffer", "login.forgot": "Öffne {site}"})";

class Generator : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together give each test its own directory, so tests run in
        // parallel do not overwrite each other's files.
        dir_ = fs::temp_directory_path() / ("brevanto-i18n-gen-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps the bytes as given, which the broken UTF-8 case needs. The temporary
    // stream closes at the end of the statement, so the file is complete before the generator
    // starts.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }

    // Runs the generator over the named files; returns its exit code and output.
    std::pair<int, std::string> run(std::initializer_list<std::string> files) {
        // The quotes keep paths with blanks in one piece for the shell. The site given here is the
        // host that the first test looks for in the output.
        std::string cmd = "'" + kGenerator + "' --out '" + (dir_ / "out.cpp").string() + "' --site example.org";
        for (const auto& f : files) cmd += " '" + (dir_ / f).string() + "'";
        // `popen` reads standard output only; error messages are caught by sending standard error
        // the same way.
        cmd += " 2>&1";
        std::string output;
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return {-1, "popen failed"};
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) output += buf;
        // `pclose` returns a wait status, not the exit code. A generator killed by a signal gives
        // -1, so a crash cannot pass for the exit code 1 that the tests expect of a rejected file.
        int status = ::pclose(p);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
    }

    fs::path dir_;
};

TEST_F(Generator, WritesTablesForGoodFilesWithTheHostInPlace) {
    write("EN.json", kEn);
    write("DE.json", kDe);
    // Two of the three keys are missing and the run still succeeds: only German and English have
    // to be complete.
    write("FR.json", R"({"schools.hits": "{n} résultats"})");
    auto [code, output] = run({"DE.json", "EN.json", "FR.json"});
    ASSERT_EQ(code, 0) << output;
    std::ifstream in(dir_ / "out.cpp");
    std::string generated((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(generated.find("Open example.org"), std::string::npos);
    // "{site}" is replaced while generating, whereas "{n}" must survive into the tables to be
    // filled in later.
    EXPECT_EQ(generated.find("{site}"), std::string::npos);
    EXPECT_NE(generated.find("{n} results"), std::string::npos);
}

TEST_F(Generator, RejectsBrokenFilesNamingFileAndProblem) {
    struct Case {
        const char* name;
        std::string fr;       // content of FR.json (the file under test)
        const char* message;  // part of the expected message
    };
    // As French may leave out keys, one entry is enough for each flaw. The UTF-8 case is no raw
    // string, so that `\xC3` becomes a real byte, the start of a character that never ends. In the
    // line break case the raw string passes `\n` on to the JSON parser, which makes valid JSON
    // with a break inside the text.
    const Case cases[] = {
        {"malformed", R"({"common.back": "Retour",})", "not valid JSON"},
        {"truncated", R"({"common.back": "Ret)", "not valid JSON"},
        {"bad utf8", "{\"common.back\": \"Retour \xC3\"}", "not valid JSON"},
        {"array", R"(["common.back", "Retour"])", "one JSON object"},
        {"number", R"({"common.back": 3})", "must be a string, found number"},
        {"nested", R"({"common.back": {"fr": "Retour"}})", "must be a string, found object"},
        {"empty text", R"({"common.back": ""})", "the text is empty"},
        {"blank end", R"({"common.back": "Retour "})", "begins or ends with a blank"},
        {"line break", R"({"common.back": "Re\ntour"})", "line break"},
        {"duplicate", R"({"common.back": "Retour", "common.back": "Arrière"})", "appears more than once"},
        {"unknown key", R"({"common.forward": "Avant"})", "is not a key of the English table"},
        {"key syntax", R"({"back": "Retour"})", "not a dotted key"},
        {"key too deep", R"({"a.b.c.d.e": "x"})", "not a dotted key"},
        {"lost placeholder", R"({"schools.hits": "résultats"})", "(here: none; English: {n})"},
        {"wrong placeholder", R"({"schools.hits": "{count} résultats"})", "(here: {count}; English: {n})"},
        {"stray brace", R"({"schools.hits": "{n} résultats}"})", "stray brace"},
        {"equals key", R"({"common.back": "common.back"})", "equals its key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("EN.json", kEn);
        write("DE.json", kDe);
        write("FR.json", c.fr);
        auto [code, output] = run({"DE.json", "EN.json", "FR.json"});
        EXPECT_EQ(code, 1) << output;
        // The message has to start with the path of the French file, so blaming one of the two
        // good files would fail here.
        EXPECT_NE(output.find((dir_ / "FR.json").string() + ": error: "), std::string::npos) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(dir_ / "out.cpp"));
    }
}

TEST_F(Generator, RequiresCompleteGermanAndEnglishTables) {
    write("EN.json", kEn);
    // Leaves out "login.forgot", a gap that is allowed in French but stops the build in German.
    write("DE.json", R"({"common.back": "Zurück", "schools.hits": "{n} Treffer"})");
    auto [code, output] = run({"DE.json", "EN.json"});
    EXPECT_EQ(code, 1);
    EXPECT_NE(output.find("DE.json: error: key \"login.forgot\" is missing"), std::string::npos) << output;

    auto [code2, output2] = run({"DE.json"});
    EXPECT_EQ(code2, 1);
    EXPECT_NE(output2.find("no English table"), std::string::npos) << output2;
}

TEST_F(Generator, RejectsMissingFilesAndBadNames) {
    write("EN.json", kEn);
    write("DE.json", kDe);
    write("fr.json", R"({"common.back": "Retour"})");
    // "XX.json" is never written, and "fr.json" exists but has a lower-case name. Both messages
    // are expected from one run, so the generator must not stop at the first bad file.
    auto [code, output] = run({"DE.json", "EN.json", "XX.json", "fr.json"});
    EXPECT_EQ(code, 1);
    EXPECT_NE(output.find("XX.json: error: cannot open"), std::string::npos) << output;
    EXPECT_NE(output.find("fr.json: error: the file name must be a language code"), std::string::npos) << output;
}

TEST_F(Generator, FailureRemovesEarlierTables) {
    write("EN.json", kEn);
    write("DE.json", kDe);
    ASSERT_EQ(run({"DE.json", "EN.json"}).first, 0);
    ASSERT_TRUE(fs::exists(dir_ / "out.cpp"));
    // Cut off after the colon. The tables of the good run above must go as well, or a later build
    // step could compile outdated texts without notice.
    write("DE.json", R"({"common.back": )");
    EXPECT_EQ(run({"DE.json", "EN.json"}).first, 1);
    EXPECT_FALSE(fs::exists(dir_ / "out.cpp"));
}

}  // namespace
