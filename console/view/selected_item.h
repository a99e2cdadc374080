// selected_item.h - the item that the Edit, Delete, Check immediately and View Log commands act on.
#ifndef PELLIMOR_SELECTED_ITEM_H
#define PELLIMOR_SELECTED_ITEM_H

#include "console/store/config_record.h"
#include "console/view/pellimor_view.h"

namespace pellimor {

// The index of the record behind the first selected row of view, or -1 when no row is
// selected, there is no view, or the row's item data is not below nCount.
inline int selectedItemIndex(const CPellimorView* view) {
    if (!view) return -1;
    const int i = view->selectedRecord();
    if (i < 0 || static_cast<uint32_t>(i) >= g_ConfigImage.nCount) return -1;
    return i;
}

} // namespace pellimor

#endif
