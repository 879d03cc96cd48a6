#pragma once
#include <QWidget>

#include <functional>
#include <vector>

#include "app/design/QVPressStyle.h"
#include "app/home/GameStateObserver.h"
#include "app/settings/SettingsObserver.h"
#include "app/settings/SettingsWidgets.h"

namespace brevanto::app {

// One theme as a chip: its name on its own middle sky stop; faded with a
// lock while the theme is for sale and not owned.
class ThemeChip : public QVButton {
    Q_OBJECT
public:
    explicit ThemeChip(PalomirThemeColors theme, QWidget* parent = nullptr);
    void setState(bool selected, bool locked);
    bool selected() const { return selected_; }
    bool locked() const { return locked_; }
    const PalomirThemeColors& chipTheme() const { return theme_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {60, 72}; }
    // The name's scale in a chip `width` wide (down to 0.75, then cut).
    qreal nameScale(qreal width) const;
    // A locked chip's fill over the screen's sky. Faded to 0.55 a dark chip turns mid-grey on a
    // light screen and its light name drops below 4.5:1; at 0.72 it still reads as faded.
    static constexpr qreal kLockedFillOpacity = 0.72;

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& active) override;

private:
    PalomirThemeColors theme_;
    bool selected_ = false;
    bool locked_ = false;
};

// The theme block: light themes, then dark ones, and the hint of a locked
// theme. Applying goes through the mirror's setTheme; the marks follow the
// active theme and the game state.
class ThemePicker : public QWidget {
    Q_OBJECT
public:
    ThemePicker(SettingsObserver& settings, GameStateObserver& gameState, QWidget* parent = nullptr);

    bool stealthOwned() const;
    bool lockedHintShown() const { return showLockedHint_ && !stealthOwned(); }
    ThemeChip* chip(const std::string& id) const;
    const std::vector<ThemeChip*>& lightChips() const { return light_; }
    const std::vector<ThemeChip*>& darkChips() const { return dark_; }
    settingsui::AdaptiveGrid* lightGrid() const { return lightGrid_; }
    void refresh();

private:
    void clicked(ThemeChip* chip);
    void revealHint();

    SettingsObserver& settings_;
    GameStateObserver& gameState_;
    bool showLockedHint_ = false;
    std::vector<ThemeChip*> light_, dark_;
    settingsui::AdaptiveGrid* lightGrid_ = nullptr;
    settingsui::AdaptiveGrid* darkGrid_ = nullptr;
    std::vector<std::function<void()>> texts_;
    settingsui::ThemedLabel* hint_ = nullptr;
};

}  // namespace brevanto::app
