#pragma once
// The Contrôles panel beside the results: the safety rules the window's
// flights are checked by, one line a rule with its value, its threshold and
// its mark (OK, ÉCHEC, sans objet), written after every flight.

#include <QRect>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "results/checklist.h"

class QGroupBox;
class QLabel;
class QTreeWidget;
class QWidget;

class TChecksPanel {
  public:
    // The panel, a child of `parent` at `designGeometry` (the window's
    // design pixels, scaled with the other controls).
    TChecksPanel(QWidget& parent, const QRect& designGeometry);

    // The rules from now on, their lines blank until the next flight; with
    // none, `problem` says why (a rule file that does not read).
    void SetRules(std::optional<TRuleSet> rules, const QString& problem = {});
    const std::optional<TRuleSet>& Rules() const { return rules_; }
    // Each rule's verdict, in the rules' order.
    void Show(const std::vector<TCheckResult>& checks, const std::string& decimalSeparator);

    // The rule set's name, or why the rules do not read.
    QString Title() const;
    QGroupBox* Box() const { return box_; }
    QTreeWidget* Lines() const { return lines_; }

  private:
    QGroupBox* box_;
    QLabel* name_;
    QTreeWidget* lines_;
    std::optional<TRuleSet> rules_;
};
