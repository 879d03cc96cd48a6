/*
 * Builds throwaway topic data for tests of the topics screen and brings that screen to a state
 * where its layout can be measured. A test calls install() first, which writes its articles as
 * JSON to a temporary folder and hands TopicsEnvironment a store on that folder. It then makes a
 * view, either directly or through shown() and screen(), which hold it back until placed() says
 * the layout has settled. The environment's hooks are static and outlive a test, so SetUp and
 * TearDown set and clear them around each one.
 */
#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QScrollArea>
#include <QSettings>

#include "app/design/Theme.h"
#include "app/topics/TopicsEnvironment.h"
#include "app/topics/TopicsView.h"
#include "core/data/topics/TopicStore.h"
#include "tests/app/WaitFor.h"

namespace topicstest {

using brevanto::app::PalomirThemeColors;

// The defaults make a complete article, so a test names only what it varies. many() fills the
// first two fields by position, so slug and subjectId must stay in front.
struct Article {
    std::string slug;
    std::string subjectId = "METEOROLOGY";
    std::vector<std::string> options = {"eins", "zwei", "drei", "vier"};
    long correct = 1;
    std::vector<std::pair<std::string, std::string>> sections = {{"Erster Teil", "Absatz eins.\n\nAbsatz zwei."}};
    std::string title;  // "Titel " and the slug when empty
    std::string heroSub = "Unterzeile mit einigen Worten";
};

// The JSON writer adds the surrounding quotes and escapes what is inside, such as the blank line
// in the default section, so callers add no quotes.
inline std::string quoted(const std::string& s) { return palomir::trainer::dumpJson(palomir::trainer::Json(s)); }

// A resource folder of its own with the given articles, installed as the
// screens' store; the user defaults go to the same folder.
class TopicsFixture : public ::testing::Test {
protected:
    static std::string titleOf(const Article& a) { return a.title.empty() ? "Titel " + a.slug : a.title; }
    // May be called again within a test: both files are overwritten and the previous store is
    // destroyed, so nothing may still point into that one.
    void install(const std::vector<Article>& articles) {
        std::string idx = "[", all = "[";
        for (std::size_t i = 0; i < articles.size(); ++i) {
            const auto& a = articles[i];
            // The comma goes before every entry but the first, so no articles at all give "[]".
            idx += (i ? "," : "") + std::string(R"({"slug":)") + quoted(a.slug) + R"(,"subjectId":)" +
                   quoted(a.subjectId) + R"(,"title":)" + quoted(titleOf(a)) + "}";
            std::string opts = "[";
            for (std::size_t k = 0; k < a.options.size(); ++k) opts += (k ? "," : "") + quoted(a.options[k]);
            std::string secs = "[";
            for (std::size_t k = 0; k < a.sections.size(); ++k)
                secs += (k ? "," : "") + std::string(R"({"heading":)") + quoted(a.sections[k].first) + R"(,"body":)" +
                        quoted(a.sections[k].second) + "}";
            // The brackets that secs and opts opened are closed by the literals that follow them
            // here.
            all += (i ? "," : "") + std::string(R"({"slug":)") + quoted(a.slug) + R"(,"subjectId":)" +
                   quoted(a.subjectId) + R"(,"subject":"x","person":"p","title":)" + quoted(titleOf(a)) +
                   R"(,"heroHeadline":"Schlagzeile","heroSub":)" + quoted(a.heroSub) + R"(,"sections":)" + secs +
                   R"(],"sampleQuestion":{"q":"Welche?","options":)" + opts + R"(],"correctIndex":)" +
                   std::to_string(a.correct) + R"(,"explanation":"Weil."},"funnyQuote":"Zitat"})";
        }
        write("topics-index.json", idx + "]");
        write("topics.json", all + "]");
        // Comes after both writes, so that the store finds the new files.
        store_ = std::make_unique<palomir::trainer::data::TopicStore>(dir_.path().toStdString(), nullptr);
        brevanto::app::TopicsEnvironment::setStoreForTesting(store_.get());
    }
    // Slugs run from t0 to t(n-1) in file order, which tests use to recognise an article by its
    // place.
    static std::vector<Article> many(int n, const std::string& subject = "METEOROLOGY") {
        std::vector<Article> out;
        for (int i = 0; i < n; ++i) out.push_back(Article{"t" + std::to_string(i), subject});
        return out;
    }
    void SetUp() override {
        brevanto::app::TopicsEnvironment::setUserDefaultsFile(dir_.path() + "/defaults.ini");
        brevanto::app::TopicsEnvironment::setLanguageSource([] { return std::string("DE"); });
    }
    // Runs before the members are destroyed, so the environment lets go of the store and the
    // folder while both still exist.
    void TearDown() override {
        brevanto::app::TopicsEnvironment::setStoreForTesting(nullptr);
        brevanto::app::TopicsEnvironment::setUserDefaultsFile({});
        brevanto::app::TopicsEnvironment::setLanguageSource(nullptr);
    }
    // The screen in feed or grid mode at 1028 × 840 and off screen, its first
    // page placed.
    static std::unique_ptr<brevanto::app::TopicsView> shown(bool grid) {
        // The temporary QSettings writes its file when it is destroyed at the end of this
        // statement, before the view below reads the mode.
        QSettings(brevanto::app::TopicsEnvironment::userDefaultsFile(), QSettings::IniFormat)
            .setValue("topics.viewMode.grid", grid);
        auto v = std::make_unique<brevanto::app::TopicsView>(nullptr, nullptr);
        v->setAttribute(Qt::WA_DontShowOnScreen);
        v->resize(1028, 840);
        v->show();
        EXPECT_TRUE(apptest::waitFor([&] { return placed(*v); }));
        return v;
    }
    // The same with every feed card built and placed, as after scrolling to
    // the end once.
    static std::unique_ptr<brevanto::app::TopicsView> screen(bool grid) {
        // Paging in the last shown card reveals the next page: 30 articles go from 12 to 24 to 30.
        // The grid has all its tiles at once and skips the loop.
        auto v = shown(grid);
        while (!grid && v->visibleCount() < int(v->filtered().size())) v->pageIn(v->visibleCount() - 1);
        EXPECT_TRUE(apptest::waitFor([&] { return placed(*v); }));
        return v;
    }
    // Whether the layout has placed every card: each new card shown, and the
    // list and the content above it with all the height they ask for. Until
    // then new cards sit at the top or squeezed into the old room.
    static bool placed(const brevanto::app::TopicsView& v) {
        if (!v.isVisible()) return false;
        for (const QWidget* c : v.feedCards())
            if (!c->isVisible()) return false;
        const QWidget* content = v.scrollArea()->widget();
        const QWidget* list = content->findChild<QWidget*>(v.gridMode() ? "grid" : "feed");
        if (!list) return false;
        // The grid's height follows from how many columns fit its width, so it is asked for that
        // width.
        const int needed = v.gridMode() ? list->heightForWidth(list->width()) : list->minimumSizeHint().height();
        return list->height() >= needed && content->height() >= content->minimumSizeHint().height();
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_.path().toStdString() + "/" + name, std::ios::binary) << text;
    }

    // Declared before the store and so destroyed after it: the folder outlasts its reader.
    QTemporaryDir dir_;
    std::unique_ptr<palomir::trainer::data::TopicStore> store_;
};

// Takes the first theme of the wanted brightness, or cirrus when the list has none.
inline const PalomirThemeColors& themeWhere(bool dark) {
    for (const auto& t : PalomirThemeColors::all())
        if (t.tokens.isDark == dark) return t;
    return PalomirThemeColors::cirrus();
}

}  // namespace topicstest
