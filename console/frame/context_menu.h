// context_menu.h - pop-up menus made from the menu tables and tracked at a screen point; the
// list's context menu.
#ifndef PELLIMOR_CONTEXT_MENU_H
#define PELLIMOR_CONTEXT_MENU_H

#include "console/frame/frame_resources.h"

#include <QList>
#include <QPoint>
#include <QStringList>
#include <array>
#include <cstddef>

class QMenu;
class QWidget;

namespace pellimor {

class CMainFrame;

// Appends to menu the rows after rows[first] (a Popup row) up to the next Popup row. Items get the
// objectName "id<id>" and their id as data. Returns the index of the next Popup row, or count.
size_t fillPopup(QMenu& menu, const MenuRow* rows, size_t count, size_t first);

template <size_t N> void fillFirstPopup(QMenu& menu, const std::array<MenuRow, N>& rows) {
    fillPopup(menu, rows.data(), N, 0);
}

// Shows menu with its top-left corner at globalPos and waits until it closes, the event loop
// running meanwhile. Returns the command chosen, 0 when none was.
int trackPopupMenu(QMenu& menu, const QPoint& globalPos);

// Test seam: every later tracking opens no menu and answers id (0 chooses nothing); -1 switches
// the seam off.
void setNextPopupChoice(int id);
struct TrackedPopup {
    QPoint pos;
    QStringList texts; // separators as ""
    QList<int> ids;
};
// The menus tracked (or answered by the seam) since the last call; clears the list.
QList<TrackedPopup> takeTrackedPopups();

// The list's context menu 140 at globalPos; a request from the keyboard carries (-1, -1) and opens
// the menu at the top-left corner of the screen. The chosen command runs through frame.onCommand.
void showListContextMenu(CMainFrame& frame, QWidget* owner, const QPoint& globalPos);

} // namespace pellimor

#endif
