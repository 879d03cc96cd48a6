#pragma once
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>

class QStackedLayout;

namespace brevanto::app {

class QVAccentPillButton;

// The one record of which accounts accepted the community rules: a flag per
// user id under "community_rules_accepted_" + id in the user-defaults file,
// written to disk at once, plus the ids accepted in this run.
class CommunityRegeln : public QObject {
    Q_OBJECT
public:
    static constexpr const char* KEY_PREFIX = "community_rules_accepted_";

    static CommunityRegeln& shared();

    bool akzeptiert(const std::string& uid) const;
    void akzeptieren(const std::string& uid);

    // The INI file of the user defaults ($XDG_CONFIG_HOME/palomir.trainer.Brevanto/user-defaults.ini).
    static QString defaultsPath();
    // Tests point the store at a file of their own and forget this run's ids.
    void resetForTesting(const QString& path);

signals:
    void changed();

private:
    CommunityRegeln();
    std::set<std::string> frisch_;
    QString path_;
};

// The rules with their accept button, on an accent-tinted card.
class CommunityRegelnKarte : public QWidget {
    Q_OBJECT
public:
    CommunityRegelnKarte(std::string lang, std::function<void()> onAkzeptieren, QWidget* parent = nullptr);
    QVAccentPillButton* acceptButton() const { return accept_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVAccentPillButton* accept_;
};

// Shows `inhalt` once `uid` (if any) has accepted the rules, else the card.
class CommunityRegelnTor : public QWidget {
    Q_OBJECT
public:
    CommunityRegelnTor(std::optional<std::string> uid, std::string lang, QWidget* inhalt, QWidget* parent = nullptr);
    bool showsContent() const;
    CommunityRegelnKarte* karte() const { return karte_; }

private:
    void sync();
    std::optional<std::string> uid_;
    QStackedLayout* stack_;
    QWidget* inhalt_;
    CommunityRegelnKarte* karte_;
};

}  // namespace brevanto::app
