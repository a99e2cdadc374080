// pellimor_view.h - the list of items: one row per record, live state from the probe engine.
#ifndef PELLIMOR_PELLIMOR_VIEW_H
#define PELLIMOR_PELLIMOR_VIEW_H

#include <QTreeWidget>
#include <functional>

namespace pellimor {

// Columns "Name", "State", "Message"; row i shows record i of g_ConfigImage and holds i as
// its item data. Several rows can be selected.
class CPellimorView : public QTreeWidget {
    Q_OBJECT
public:
    explicit CPellimorView(QWidget* parent = nullptr);

    // Binds the probe modules (creation of the view); 0, or -1 when they cannot be bound.
    int OnCreate();
    // Columns, one row per record and registration of every record; only the first call acts.
    void OnInitialUpdate();

    // Row helpers for the item commands: append a row for record i; set row i's name; remove
    // row i and renumber the item data of the rows after it.
    void appendRow(int recordIndex);
    void setRowName(int recordIndex);
    void removeRowAt(int recordIndex);
    // The record index of the first selected row, or -1.
    int selectedRecord() const;

    // Called with the global position when the user asks for the context menu (mouse or key).
    std::function<void(const QPoint& globalPos)> onContextMenu;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* e) override; // the engine's notifications arrive as queued events
};

} // namespace pellimor

#endif
