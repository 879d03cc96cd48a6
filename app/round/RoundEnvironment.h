#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QDialog;

#include <functional>
#include <optional>
#include <string>

namespace brevanto::app {

// What the round screens take from the application around them. The shell
// sets these once at start; the defaults let the screens run on their own.
struct RoundEnvironment {
    // Display language of every text lookup (the shell passes L::lang).
    static void setLanguageSource(std::function<std::string()> source);
    static std::string lang();

    // The decorative motion level of the settings: "off", "calm" or "lively".
    static void setBackgroundMotionSource(std::function<std::string()> source);
    static std::string backgroundMotion();

    // The backend base address question pictures come from: the configured
    // backend's (the shell sets the source), else the one built into the
    // program. Pictures come only from its public storage.
    static std::string builtInBackendUrl();
    static void setBackendUrlSource(std::function<std::string()> source);
    static void setBuiltInBackendUrlForTesting(std::optional<std::string> url);

    // Decorative layers drawn elsewhere: the sky backdrop behind a screen and
    // the celebration burst over it. Without a factory the screens paint a
    // plain sky gradient and play no burst.
    struct BurstParams {
        std::optional<QString> triggerKey;
        QList<QColor> palette;  // empty: the burst's default palette
        int particleCount = 28;
        int durationMs = 1100;
    };
    // A burst layer returns a function that takes each new set of parameters.
    using BurstLayer = std::function<void(const BurstParams&)>;
    using BurstFactory = std::function<BurstLayer(QWidget* overlayParent)>;
    using BackdropFactory = std::function<QWidget*(QWidget* parent)>;
    static void setBurstFactory(BurstFactory factory);
    static void setBackdropFactory(BackdropFactory factory);
    static BurstLayer makeBurst(QWidget* overlayParent);
    static QWidget* makeBackdrop(QWidget* parent);

    // Opens the comments of a question over `host` and returns the sheet's
    // dialog; the community screens live elsewhere, so the shell installs it.
    using CommentsOpener = std::function<QDialog*(QWidget* host, const std::string& questionId)>;
    static void setCommentsOpener(CommentsOpener opener);
    static QDialog* openComments(QWidget* host, const std::string& questionId);
};

// UiStrings text of `key` in the display language.
QString roundText(const char* key);

}  // namespace brevanto::app
