#pragma once
#include <QAbstractButton>
#include <QScrollArea>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/design/Theme.h"

class QHBoxLayout;

namespace brevanto::app {

// Flag glyph per question language; unknown codes get the globe.
const std::map<std::string, QString>& LANG_FLAGS();
QString flagFor(const std::string& code);

// Flags of the languages the current question exists in; a click switches
// the question to that language.
class LanguageFlagRow : public QScrollArea {
    Q_OBJECT
public:
    LanguageFlagRow(std::vector<std::string> langs, std::string current, PalomirThemeColors theme,
                    std::function<void(const std::string&)> onPick, QWidget* parent = nullptr);
    void setValues(std::vector<std::string> langs, std::string current, PalomirThemeColors theme);

    // The codes in the order the flags are drawn.
    static std::vector<std::string> ordered(const std::vector<std::string>& langs);
    const std::vector<std::string>& shownCodes() const { return shown_; }
    QAbstractButton* button(const std::string& code) const;

    QSize sizeHint() const override;

private:
    void rebuild();

    std::vector<std::string> langs_;
    std::string current_;
    PalomirThemeColors theme_;
    std::function<void(const std::string&)> onPick_;
    std::vector<std::string> shown_;
    QWidget* strip_;
    QHBoxLayout* row_;
};

}  // namespace brevanto::app
