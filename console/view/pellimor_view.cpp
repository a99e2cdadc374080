// pellimor_view.cpp - the list view: columns, rows, binding and the engine's notifications.
#include "console/view/pellimor_view.h"

#include "console/binding/notify_slots.h"
#include "console/binding/probe_binding.h"
#include "console/binding/qt_message_target.h"
#include "console/store/config_record.h"
#include "console/store/record_text.h"
#include "console/view/notify_display.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <array>

namespace pellimor {

namespace {

// One header column: its title and its starting width in pixels.
struct ColumnRow {
    const char* title;
    int width; // pixels
};

// Entry i is column i, in the order of the Column enum; OnInitialUpdate takes the column count,
// the titles and the widths from this array, so a new entry needs a matching Column value.
constexpr std::array<ColumnRow, 3> kColumns{{
    {"Name", 120},    // kColumnName
    {"State", 100},   // kColumnState
    {"Message", 370}, // kColumnMessage
}};

// Used only to build the object name "id59648" in the constructor.
constexpr int kViewId = 59648; // the frame's first pane

} // namespace

// The list starts with no columns; they are added by OnInitialUpdate. Sorting stays off so that
// row i keeps showing record i, which setRowName and removeRowAt depend on. Whole rows are
// selected and nothing can be edited.
CPellimorView::CPellimorView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QString("id%1").arg(kViewId));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setColumnCount(0);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Undoes the setReceiver call made in OnCreate.
CPellimorView::~CPellimorView() { notifyTarget().forgetReceiver(this); }

// The view becomes the receiver before the modules are bound, and it stays the receiver even when
// binding fails and -1 is returned.
int CPellimorView::OnCreate() {
    notifyTarget().setReceiver(this);
    const QByteArray folder = QCoreApplication::applicationDirPath().toLocal8Bit();
    return bindProbeModules(folder.toStdString()) ? 0 : -1;
}

void CPellimorView::OnInitialUpdate() {
    // Only the first call acts, so a later call cannot add the columns and rows a second time.
    if (m_bInitialised) return;
    m_bInitialised = true;
    setColumnCount(static_cast<int>(kColumns.size()));
    QStringList titles;
    for (const ColumnRow& c : kColumns) titles << c.title;
    setHeaderLabels(titles);
    for (size_t i = 0; i < kColumns.size(); ++i) {
        headerItem()->setTextAlignment(static_cast<int>(i), Qt::AlignLeft | Qt::AlignVCenter);
        setColumnWidth(static_cast<int>(i), kColumns[i].width);
    }
    // Rows are added only after the columns exist.
    RegisterAllVigrels();
}

void CPellimorView::RegisterAllVigrels() {
    // A count above MAX_VIGRELS is cut to MAX_VIGRELS rows, so the loop never reads past the end
    // of records.
    const uint32_t count = std::min<uint32_t>(g_ConfigImage.nCount, MAX_VIGRELS);
    for (uint32_t i = 0; i < count; ++i) {
        // Row i is appended before record i is registered.
        appendRow(static_cast<int>(i));
        registerVigrel(g_ConfigImage.records[i]);
    }
}

// An index outside 0..MAX_VIGRELS-1 is ignored. Only the Name column gets text; State and Message
// stay empty. Column 0 holds the record index under kRecordRole.
void CPellimorView::appendRow(int recordIndex) {
    if (recordIndex < 0 || recordIndex >= MAX_VIGRELS) return;
    auto* item = new QTreeWidgetItem;
    item->setText(kColumnName, fieldText(g_ConfigImage.records[recordIndex].szName));
    item->setData(kColumnName, kRecordRole, recordIndex);
    addTopLevelItem(item);
}

void CPellimorView::setRowName(int recordIndex) {
    if (recordIndex < 0 || recordIndex >= MAX_VIGRELS) return;
    // The row number is the record index. A row that does not exist yields null, and then nothing
    // is changed.
    if (QTreeWidgetItem* item = topLevelItem(recordIndex))
        item->setText(kColumnName, fieldText(g_ConfigImage.records[recordIndex].szName));
}

void CPellimorView::removeRowAt(int recordIndex) {
    delete takeTopLevelItem(recordIndex);
    // Renumbering keeps each row's data equal to its row number. For example, after row 2 of 5 is
    // removed, the former rows 3 and 4 become rows 2 and 3 and hold 2 and 3.
    for (int row = recordIndex; row < topLevelItemCount(); ++row)
        topLevelItem(row)->setData(kColumnName, kRecordRole, row);
}

int CPellimorView::selectedRecord() const {
    // Rows are scanned in order, so the first selected row wins, not the one clicked most
    // recently.
    for (int row = 0; row < topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = topLevelItem(row);
        if (item->isSelected()) return item->data(kColumnName, kRecordRole).toInt();
    }
    return -1;
}

int CPellimorView::OnProbeNotify(int32_t kind, intptr_t slot, uint32_t generation, uint64_t batch) {
    // All four values are passed through unchanged, and the result is always 0.
    showProbeNotification(*this, kind, slot, generation, batch);
    return 0;
}

void CPellimorView::contextMenuEvent(QContextMenuEvent* event) {
    // A request from the keyboard carries no position of its own: (-1, -1).
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    // When no handler is set, no menu is shown, but the event is still accepted.
    if (onContextMenu) onContextMenu(fromKeyboard ? QPoint(-1, -1) : event->globalPos());
    event->accept();
}

// Accepting the event here keeps the base class from handling the double-click.
void CPellimorView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

bool CPellimorView::event(QEvent* e) {
    // Only the notify event type is handled here; every other event goes to the base class.
    if (e->type() != NotifyEvent::eventType()) return QTreeWidget::event(e);
    const auto* n = static_cast<const NotifyEvent*>(e);
    // The message gives the module kind, and lParam is the slot. Returning true marks the event as
    // handled.
    OnProbeNotify(kindOfNotifyMessage(n->msg), n->lParam, n->generation, n->batch);
    return true;
}

} // namespace pellimor
