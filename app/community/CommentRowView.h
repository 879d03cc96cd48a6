#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/community/CommunityCore.h"
#include "core/data/community/CommunityRows.h"

#include <QMessageBox>

namespace brevanto::app {

class QVWrapText;
namespace accounts {
class TextButton;
}

// One comment of the comments sheet: avatar, pilot name, translated badge,
// short date and body; under another student's comment, report and block.
class CommentRowView : public QWidget {
    Q_OBJECT
public:
    using Row = palomir::trainer::data::community::CommentRow;
    // `onBlocked(done)` runs after a successful block and calls `done` when finished.
    using AsyncAction = std::function<void(std::function<void()> done)>;

    CommentRowView(CommunityCore core, Row comment, bool isOwn, AsyncAction onBlocked, QWidget* parent = nullptr);

    const Row& comment() const { return comment_; }
    bool reported() const { return reported_; }
    bool reporting() const { return reporting_; }
    bool blocking() const { return blocking_; }
    std::optional<QString> notice() const { return notice_; }
    QString shownName() const;
    QString shownDate() const { return date_; }
    bool showsBadge() const { return comment_.translated; }

    accounts::TextButton* reportButton() const { return report_; }
    accounts::TextButton* blockButton() const { return block_; }
    // The open block confirmation, if any.
    QMessageBox* blockConfirm() const { return confirm_; }

    void report();
    void askBlock();
    void block();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void sync();

    CommunityCore core_;
    Row comment_;
    bool isOwn_;
    AsyncAction onBlocked_;
    QString date_;
    accounts::TextButton* report_ = nullptr;
    accounts::TextButton* block_ = nullptr;
    QVWrapText* noticeText_ = nullptr;
    QPointer<QMessageBox> confirm_;
    bool reported_ = false, reporting_ = false, blocking_ = false;
    std::optional<QString> notice_;
};

}  // namespace brevanto::app
