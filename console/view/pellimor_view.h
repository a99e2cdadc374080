// pellimor_view.h - the list of items: one row per record, live state from the probe engine.
#ifndef PELLIMOR_PELLIMOR_VIEW_H
#define PELLIMOR_PELLIMOR_VIEW_H

#include <QTreeWidget>
#include <cstdint>
#include <functional>

namespace pellimor {

// Columns "Name", "State", "Message"; row i shows record i of g_ConfigImage and holds i as
// its item data. Several rows can be selected; the list is never sorted.
class CPellimorView : public QTreeWidget {
    Q_OBJECT
public:
    enum Column { kColumnName = 0, kColumnState = 1, kColumnMessage = 2 };
    static constexpr int kRecordRole = Qt::UserRole;     // column 0: the record index
    static constexpr int kAlarmRole = Qt::UserRole + 1;  // column 0: the check last alarmed for
    static constexpr int kBoxOpenRole = Qt::UserRole + 2; // column 0: true while the row's warning box is open

    explicit CPellimorView(QWidget* parent = nullptr);
    ~CPellimorView() override;

    // Binds the probe modules from the program's folder (creation of the view) and receives
    // their notifications; 0, or -1 when they cannot be bound.
    int OnCreate();
    // Columns, one row per record and registration of every record; only the first call acts.
    void OnInitialUpdate();
    // Adds the rows of records 0..nCount-1 and registers each record.
    void RegisterAllVigrels();

    // Row helpers for the item commands: append a row for record i; set row i's name; remove
    // row i and renumber the item data of the rows after it.
    void appendRow(int recordIndex);
    void setRowName(int recordIndex);
    void removeRowAt(int recordIndex);
    // The record index of the first selected row, or -1.
    int selectedRecord() const;

    // The notification handler of all five modules: shows the state of the point in `slot`
    // of module `kind` in its item's row. generation: the slot's when the message was posted;
    // batch: the delivered batch it came in. Returns 0.
    int OnProbeNotify(int32_t kind, intptr_t slot, uint32_t generation, uint64_t batch);

    // Called with the global position when the user asks for the context menu (mouse or key).
    std::function<void(const QPoint& globalPos)> onContextMenu;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override; // does nothing
    bool event(QEvent* e) override; // the engine's notifications arrive as queued events

private:
    bool m_bInitialised = false;
};

} // namespace pellimor

#endif
