// notify_display.cpp - the notification handler of the five modules, one algorithm.
#include "console/view/notify_display.h"

#include "console/binding/notify_slots.h"
#include "console/binding/probe_binding.h"
#include "console/kit/beep.h"
#include "console/kit/message_box.h"
#include "console/store/config_record.h"
#include "console/store/record_text.h"
#include "console/view/error_texts.h"
#include "console/view/pellimor_view.h"

#include <QPointer>

namespace pellimor {

namespace {

constexpr const char* kTextChecking = "Checking";
constexpr const char* kTextOk = "OK";
constexpr const char* kTextError = "Error!";

uint64_t g_beepedBatch = 0; // the last batch that beeped

// The record of a row whose item is the point in (kind, slot), or null.
const VigrelRecord* recordOfRow(const QTreeWidgetItem& item, int32_t kind, intptr_t slot) {
    bool ok = false;
    const int i = item.data(CPellimorView::kColumnName, CPellimorView::kRecordRole).toInt(&ok);
    if (!ok || i < 0 || i >= MAX_VIGRELS) return nullptr;
    const VigrelRecord& rec = g_ConfigImage.records[i];
    return rec.nKind == kind && rec.nPointIndex == slot ? &rec : nullptr;
}

// The point's state and the number of its slot's checks begun when it was read; false when
// the slot no longer holds a point of this generation.
bool readCurrent(int32_t kind, intptr_t slot, uint32_t generation, PointState* state, uint32_t* check) {
    if (slotGeneration(kind, slot) != generation) return false;
    *check = slotChecksBegun(kind, slot); // before the state: the state is of this check or later
    return readPointState(kind, static_cast<int32_t>(slot), state);
}

} // namespace

void showProbeNotification(CPellimorView& view, int32_t kind, intptr_t slot, uint32_t generation, uint64_t batch) {
    if (!isPointSlot(kind, slot)) return;
    PointState point;
    uint32_t check = 0;
    if (!readCurrent(kind, slot, generation, &point, &check)) return;
    QPointer<CPellimorView> alive(&view);

    for (int row = 0; row < view.topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = view.topLevelItem(row);
        const VigrelRecord* rec = recordOfRow(*item, kind, slot);
        if (!rec) continue;
        if (point.checking) {
            item->setText(CPellimorView::kColumnState, kTextChecking);
            continue;
        }
        if (point.result == 0) {
            item->setText(CPellimorView::kColumnState, kTextOk);
            continue;
        }
        const char* text = LookupErrorText(point.result);
        const QString message = text ? QString::fromLatin1(text) : QString();
        item->setText(CPellimorView::kColumnState, kTextError);
        item->setText(CPellimorView::kColumnMessage, message);

        // One alarm per failed check: the row remembers the check it alarmed for.
        const QVariant alarm = QVariant::fromValue((static_cast<quint64>(generation) << 32) | check);
        if (item->data(CPellimorView::kColumnName, CPellimorView::kAlarmRole) == alarm) continue;
        item->setData(CPellimorView::kColumnName, CPellimorView::kAlarmRole, alarm);

        if (rec->bBeep && batch != g_beepedBatch) {
            g_beepedBatch = batch;
            kit::beep(kAlarmBeepHz, kAlarmBeepMs);
        }
        // One box per row at a time: a failure while the row's box is open shows in the row only.
        if (!rec->bWarnMessage || item->data(CPellimorView::kColumnName, CPellimorView::kBoxOpenRole).toBool())
            continue;
        item->setData(CPellimorView::kColumnName, CPellimorView::kBoxOpenRole, true);
        kit::messageBox(view.window(), QString("%1 %2").arg(fieldText(rec->szName), message),
                        kit::kIconWarning, kit::kButtonsOk);
        if (alive && view.indexOfTopLevelItem(item) >= 0) // the row may be gone
            item->setData(CPellimorView::kColumnName, CPellimorView::kBoxOpenRole, QVariant());

        // Other messages were handled while the box was open.
        PointState now;
        if (!alive || !readCurrent(kind, slot, generation, &now, &check) || now.identity != point.identity) return;
        point = now;
    }
}

} // namespace pellimor
