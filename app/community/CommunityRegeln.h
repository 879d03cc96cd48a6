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

// The record of which accounts accepted the community rules: a flag per
// user id under "community_rules_accepted_" + id in the INI file at `path`
// (the shell's user defaults), written to disk at once, plus the ids
// accepted in this run. The shell makes one and hands it to every
// community screen, so they all see an acceptance at once.
class CommunityRegeln : public QObject {
    Q_OBJECT
public:
    static constexpr const char* KEY_PREFIX = "community_rules_accepted_";

    explicit CommunityRegeln(QString path, QObject* parent = nullptr);

    bool akzeptiert(const std::string& uid) const;
    void akzeptieren(const std::string& uid);
    const QString& path() const { return path_; }

signals:
    void changed();

private:
    std::set<std::string> frisch_;
    QString path_;
};

// The rules with their accept button, on an accent-tinted card.
class CommunityRegelnKarte : public QWidget {
    Q_OBJECT
public:
    CommunityRegelnKarte(std::string lang, std::function<void()> onAkzeptieren, QWidget* parent = nullptr);
    QWidget* title() const { return title_; }
    QVAccentPillButton* acceptButton() const { return accept_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* title_;
    QVAccentPillButton* accept_;
};

// Shows `inhalt` once `uid` (if any) has accepted the rules in `regeln`,
// else the card. `regeln` outlives the gate.
class CommunityRegelnTor : public QWidget {
    Q_OBJECT
public:
    CommunityRegelnTor(CommunityRegeln& regeln, std::optional<std::string> uid, std::string lang, QWidget* inhalt,
                       QWidget* parent = nullptr);
    bool showsContent() const;
    CommunityRegelnKarte* karte() const { return karte_; }

private:
    void sync();
    CommunityRegeln& regeln_;
    std::optional<std::string> uid_;
    QStackedLayout* stack_;
    QWidget* inhalt_;
    CommunityRegelnKarte* karte_;
};

}  // namespace brevanto::app
