#pragma once
#include <QString>

#include <functional>
#include <string>

#include "app/scenes/SceneMotion.h"
#include "core/data/topics/TopicStore.h"

namespace brevanto::app {

// What the topic screens read of the app around them. The shell installs the
// sources once; until then the language is German and motion is off.
struct TopicsEnvironment {
    // The process-wide topic store over the application's resources; its
    // failures go to the app log.
    static palomir::trainer::data::TopicStore& store();
    // Tests hand the screens a store of their own; nullptr restores the shared one.
    static void setStoreForTesting(palomir::trainer::data::TopicStore* store);
    // The folder of the application's resources.
    static std::string resourceDir();
    // The maker's web site (a build setting), for hero pictures and web links.
    static std::string siteAddress();

    // The user-defaults store (INI) of the app: "<config>/defaults.ini".
    static QString userDefaultsFile();
    static void setUserDefaultsFile(QString path);  // tests

    static void setLanguageSource(std::function<std::string()> source);
    static void setBackgroundMotionSource(std::function<BackgroundMotion()> source);
    static std::string lang();
    static BackgroundMotion backgroundMotion();
};

}  // namespace brevanto::app
