// dialog_template.h - dialog templates as data, laid out in dialog units by one builder.
#ifndef PELLIMOR_KIT_DIALOG_TEMPLATE_H
#define PELLIMOR_KIT_DIALOG_TEMPLATE_H

#include <QFont>
#include <QHash>
#include <QPoint>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <vector>

class QTabWidget;
class QWidget;

namespace pellimor::kit {

enum class ControlKind {
    DefPushButton, // default push button
    PushButton,
    Edit,          // single-line edit box (a text or number box)
    CheckBox,      // automatic check box
    Label,         // left-aligned static text
    GroupBox,      // frame without caption
    UpDown,        // spin arrows beside a number box (kit::UpDownCtrl)
    Tab,           // tab control hosting pages (a QTabWidget)
    Icon,          // the program icon
    HyperLink,     // a text that opens its target through the desktop's opener
};

// Style bits of a template row.
enum : uint32_t {
    kStyleNone = 0,
    kStylePassword = 1u << 0, // edit box that hides what is typed
    kStyleDisabled = 1u << 1,
    kStyleReadOnly = 1u << 2,
    kStyleMultiLine = 1u << 3,
    kStyleNoTabStop = 1u << 4,
    kStyleTopText = 1u << 5,  // single-line edit box taller than a line: its text at the top
};

constexpr int kStaticId = -1;

// One control: its id, kind, text, position and size in dialog units, style bits.
struct DialogItem {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, cx, cy;
    uint32_t style;
};

struct DialogTemplate {
    int id;
    const char* caption; // nullptr for a child page
    int cx, cy;          // dialog units
    const char* fontFace;
    int pointSize;
    const DialogItem* items;
    size_t count;
};

template <size_t N>
constexpr DialogTemplate makeTemplate(int id, const char* caption, int cx, int cy, const char* face, int points,
                                      const DialogItem (&items)[N]) {
    return DialogTemplate{id, caption, cx, cy, face, points, items, N};
}

// Dialog-unit metrics of a font: x units are a quarter of the average character width,
// y units an eighth of the character height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    int toPixelsX(int units) const { return (units * m_baseX + 2) / 4; }
    int toPixelsY(int units) const { return (units * m_baseY + 4) / 8; }
    QSize toPixels(int cx, int cy) const { return {toPixelsX(cx), toPixelsY(cy)}; }
    int baseX() const { return m_baseX; }
    int baseY() const { return m_baseY; }

private:
    int m_baseX;
    int m_baseY;
};

QFont templateFont(const DialogTemplate& tpl);

// The controls made from a template: controls with an id are found by id; every control
// gets the objectName "id<id>" (statics "static<row>").
class DialogControls {
public:
    QWidget* at(int id) const { return m_byId.value(id, nullptr); }
    template <class W> W* as(int id) const { return qobject_cast<W*>(at(id)); }
    QWidget* row(size_t index) const { return index < m_rows.size() ? m_rows[index] : nullptr; }
    size_t rowCount() const { return m_rows.size(); }

private:
    friend DialogControls buildDialog(QWidget* host, const DialogTemplate& tpl);
    QHash<int, QWidget*> m_byId;
    std::vector<QWidget*> m_rows;
};

// The padding of a tab control's tabs, in pixels across and up and down (each side).
void setTabPadding(QTabWidget* tabs, int horizontal, int vertical);

// Creates the template's controls as children of host, in template order (which is the tab
// order), places them, sets host's font, fixed size and (for a caption) window title.
// A label gets as buddy the edit box that follows it in the same row, else the one before it,
// so that the box carries the label's name. A one-line label too narrow for its text in the
// font at hand is widened up to the next control on its right.
DialogControls buildDialog(QWidget* host, const DialogTemplate& tpl);

} // namespace pellimor::kit

#endif
