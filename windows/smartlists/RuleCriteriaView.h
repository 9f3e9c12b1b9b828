#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class SmartListViews;
}

namespace quorvel {

class RuleCriteriaController;

// The view of one rule row (interface file "SmartListViews"): the date, text and call-state
// editors, one shown at a time after the row's type, showing and editing its controller.
class RuleCriteriaView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RuleCriteriaView)

public:
    explicit RuleCriteriaView(RuleCriteriaController &controller, QWidget *parent = nullptr);
    ~RuleCriteriaView() override;

    Ui::SmartListViews &ui() const { return *m_ui; }

private:
    void refresh();

    QPointer<RuleCriteriaController> m_controller;
    std::unique_ptr<Ui::SmartListViews> m_ui;
};

} // namespace quorvel
