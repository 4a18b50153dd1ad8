/*
 * Builds the Contrôles group box and fills its tree with one row per rule, then writes each row's
 * value, threshold and mark. SetRules creates the rows and Show only updates rows that already
 * exist, matched by index, so results shown before any rules are set change nothing. Without rules
 * the label shows the problem in red, the list is empty and Show returns at once.
 */
#include "app/checkspanel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/controlnames.h"

namespace {

// The length is passed explicitly, so the string_view need not end in a null character.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// These are column indexes. coCount is the number of columns and must stay last.
enum TColumn { coRule, coValue, coThreshold, coMark, coCount };

}  // namespace

TChecksPanel::TChecksPanel(QWidget& parent, const QRect& designGeometry) {
    box_ = new QGroupBox(QStringLiteral("Contrôles"), &parent);
    NameControl(box_, QStringLiteral("Controles"), QStringLiteral("Contrôles"));
    box_->setGeometry(designGeometry);
    name_ = new QLabel(box_);
    NameControl(name_, QStringLiteral("NomRegles"), QStringLiteral("Règles appliquées"));
    name_->setWordWrap(true);
    lines_ = new QTreeWidget(box_);
    NameControl(lines_, QStringLiteral("LignesControles"), QStringLiteral("Contrôles du vol"));
    lines_->setColumnCount(coCount);
    lines_->setHeaderLabels({QStringLiteral("Règle"), QStringLiteral("Valeur"),
                             QStringLiteral("Seuil"), QStringLiteral("État")});
    lines_->setRootIsDecorated(false);
    lines_->setSelectionMode(QAbstractItemView::NoSelection);
    // With no selection and no focus the list is read-only, and Tab passes over it.
    lines_->setFocusPolicy(Qt::NoFocus);
    lines_->setIndentation(0);
    // Only the rule column stretches while the others fit their contents, so long rule labels are
    // cut with an ellipsis on the right.
    lines_->header()->setStretchLastSection(false);
    lines_->header()->setSectionResizeMode(coRule, QHeaderView::Stretch);
    for (int c : {coValue, coThreshold, coMark})
        lines_->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    lines_->setTextElideMode(Qt::ElideRight);
    auto* layout = new QVBoxLayout(box_);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(name_);
    layout->addWidget(lines_);
}

void TChecksPanel::SetRules(std::optional<TRuleSet> rules, const QString& problem) {
    rules_ = std::move(rules);
    // The rows are cleared before either branch, so rules that fail to read leave an empty list.
    lines_->clear();
    if (!rules_) {
        name_->setText(problem);
        name_->setStyleSheet(QStringLiteral("color: #b00000"));
        name_->setToolTip(problem);
        return;
    }
    name_->setText(Text(rules_->name));
    // The red colour and the tooltip from a failed set are removed here.
    name_->setStyleSheet(QString());
    name_->setToolTip(QString());
    for (const TCheckRule& rule : rules_->rules) {
        auto* item = new QTreeWidgetItem(lines_);
        item->setText(coRule, Text(rule.label));
        QString tip = Text(rule.label);
        // A "Source" line is added only when the rule names a source.
        if (!rule.source.empty()) tip += QStringLiteral("\nSource : ") + Text(rule.source);
        item->setToolTip(coRule, tip);
    }
}

QString TChecksPanel::Title() const {
    return name_->text();
}

void TChecksPanel::Show(const std::vector<TCheckResult>& checks,
                        const std::string& decimalSeparator) {
    if (!rules_) return;
    const QColor passed(0, 120, 0), failed(190, 0, 0), none(110, 110, 110);
    // Rows and results pair by index and stop at the shorter list. With 5 rules and 3 results,
    // rows 4 and 5 keep their earlier text.
    for (std::size_t i = 0; i < rules_->rules.size() && i < checks.size(); ++i) {
        QTreeWidgetItem* item = lines_->topLevelItem(static_cast<int>(i));
        if (!item) break;
        const TCheckRule& rule = rules_->rules[i];
        const TCheckResult& check = checks[i];
        const QString value = Text(CheckValueText(rule, check, decimalSeparator));
        // An empty value shows as an em dash.
        item->setText(coValue, value.isEmpty() ? QStringLiteral("—") : value);
        item->setText(coThreshold, Text(CheckThresholdText(rule, decimalSeparator)));
        item->setText(coMark, Text(VerdictMark(check.verdict)));
        // Passed is green and failed is red; every other verdict is grey.
        const QColor colour =
            check.verdict == cvPassed ? passed : check.verdict == cvFailed ? failed : none;
        QFont font = lines_->font();
        font.setBold(check.verdict == cvFailed);
        item->setFont(coMark, font);
        // The rule column is red only on failure. Otherwise the default brush resets an earlier
        // red.
        item->setForeground(coRule, check.verdict == cvFailed ? QBrush(colour) : QBrush());
        for (int c : {coValue, coThreshold, coMark}) item->setForeground(c, QBrush(colour));
    }
}
