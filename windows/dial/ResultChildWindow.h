#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

class QScrollArea;

namespace quorvel {

class PhoneEntriesController;
class SearchResultView;

// The borderless list window under the number field that shows the search results. It never
// takes the focus, so typing goes on in the field. Where a window cannot be placed freely
// (Wayland) it is a pop-up instead, and keys that reach it are passed on to the field.
class ResultChildWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultChildWindow)

public:
    // In rows: 200 and 320 at the standard row height of 20.
    static constexpr int maximumListRows = 10;
    static constexpr int scrolledListRows = 16;

    ResultChildWindow(PhoneEntriesController *arrayController, QWidget *controlView);
    ~ResultChildWindow() override;

    // The window's frame on the screen for a list height: its top edge at the bottom of the view,
    // 62 points wider than the view on each side.
    static QRect frameForView(const QWidget *view, int height);
    // A list taller than ten rows gets a taller, scrolling window of sixteen.
    static int windowHeightForListHeight(int height, int rowHeight)
    {
        return height > maximumListRows * rowHeight ? scrolledListRows * rowHeight : height;
    }

    // Shows, moves or hides the window for the current results.
    void adjustFrameAndOrdering();
    SearchResultView *searchResultView() const { return m_resultView; }
    bool usesPopup() const { return m_popup; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setParentWindow(QWidget *window);

    QPointer<PhoneEntriesController> m_arrayController;
    QPointer<QWidget> m_controlView;
    QPointer<QWidget> m_parentWindow;
    QScrollArea *m_scrollArea = nullptr;
    SearchResultView *m_resultView = nullptr;
    bool m_popup = false;
};

} // namespace quorvel
