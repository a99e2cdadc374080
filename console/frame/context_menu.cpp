// context_menu.cpp - pop-up menus from the tables; the list's context menu.
#include "console/frame/context_menu.h"

#include "console/frame/main_frame.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>

namespace pellimor {

namespace {

// A value of -1 means the seam is off; any other value answers every tracking without opening a
// menu.
int g_nextChoice = -1;
// This list grows with every tracking until takeTrackedPopups swaps it out.
QList<TrackedPopup> g_tracked;

} // namespace

size_t fillPopup(QMenu& menu, const MenuRow* rows, size_t count, size_t first) {
    // The scan starts after the Popup row and stops at the next one. For example, with Popup, A,
    // Separator, B, Popup and first 0, it adds A, a separator and B, then returns 4.
    size_t i = first + 1;
    for (; i < count && rows[i].kind != MenuRowKind::Popup; ++i) {
        if (rows[i].kind == MenuRowKind::Separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromLatin1(rows[i].text));
        action->setObjectName(QStringLiteral("id%1").arg(rows[i].id));
        action->setData(rows[i].id);
    }
    return i;
}

int trackPopupMenu(QMenu& menu, const QPoint& globalPos) {
    TrackedPopup tracked{globalPos, {}, {}};
    // The snapshot is taken before the seam check, so menus the seam answers are recorded too.
    for (const QAction* a : menu.actions()) {
        tracked.texts.append(a->isSeparator() ? QString() : a->text());
        tracked.ids.append(a->isSeparator() ? 0 : a->data().toInt());
    }
    g_tracked.append(tracked);
    if (g_nextChoice >= 0) return g_nextChoice;

    // The menu may be destroyed inside exec's event loop; if so, the chosen action is not read and
    // 0 is returned.
    QPointer<QMenu> guard(&menu);
    QAction* chosen = menu.exec(globalPos);
    return guard && chosen ? chosen->data().toInt() : 0;
}

void setNextPopupChoice(int id) {
    g_nextChoice = id;
}

QList<TrackedPopup> takeTrackedPopups() {
    QList<TrackedPopup> taken;
    taken.swap(g_tracked);
    return taken;
}

void showListContextMenu(CMainFrame& frame, QWidget* owner, const QPoint& globalPos) {
    QPoint pos = globalPos;
    if (pos == QPoint(-1, -1)) {
        const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
        pos = screen ? screen->geometry().topLeft() : QPoint(0, 0);
    }
    // The frame may be destroyed while the menu is open, so the command runs only if it still
    // exists.
    QPointer<CMainFrame> target(&frame);
    int id = 0;
    {
        QMenu menu(owner ? owner : &frame);
        menu.setObjectName(QStringLiteral("id%1").arg(IDR_LIST_MENU));
        fillFirstPopup(menu, kListMenu);
        id = trackPopupMenu(menu, pos);
    }
    if (id != 0 && target) target->onCommand(id);
}

} // namespace pellimor
