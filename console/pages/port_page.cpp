// port_page.cpp - the TCP-port page: name (labelled by port), server, interval, port.
#include "console/pages/kind_pages.h"

#include <QLabel>

namespace pellimor {

namespace {

using kit::ControlKind;
using kit::kStaticId;

constexpr kit::DialogItem kItems[] = {
    {1005, ControlKind::Edit, "", 71, 11, 76, 12, kit::kStyleNone},
    {1006, ControlKind::Edit, "", 71, 31, 189, 12, kit::kStyleNone},
    {1010, ControlKind::Edit, "", 87, 72, 20, 12, kit::kStyleNone},
    {1011, ControlKind::UpDown, "", 110, 72, 11, 11, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Name", 13, 13, 29, 8, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Server ", 13, 33, 25, 8, kit::kStyleNone},
    {kStaticId, ControlKind::GroupBox, "", 7, 0, 262, 153, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Check Port  Every", 13, 73, 68, 9, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Minutes", 126, 74, 31, 8, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Port", 13, 53, 53, 9, kit::kStyleNone},
    {1016, ControlKind::Edit, "", 70, 50, 28, 12, kit::kStyleNone},
};
constexpr kit::DialogTemplate kTemplate = kit::makeTemplate(163, nullptr, 276, 160, "Arial", 8, kItems);

// Interval comes before Port, so a non-number interval stops readControls before the port box is
// read.
enum class Row { Name, Server, Interval, Port, Count };
constexpr std::array<Binding, static_cast<size_t>(Row::Count)> kRows{{
    {1005, BindKind::Text, PELLIMOR_FIELD(szName), 0, 0, 0},
    {1006, BindKind::Text, PELLIMOR_FIELD(szHost), 0, 0, 0},
    {1010, BindKind::Number, PELLIMOR_FIELD(nInterval), 1011, 1, 999},
    {1016, BindKind::Number, PELLIMOR_FIELD(wPort), 0, 0, 0},
}};
static_assert(kRows.size() == static_cast<size_t>(Row::Count));

struct PortLabel {
    uint16_t port;
    const char* text;
};
// Only these two ports have a label of their own; any other, such as 8080 or 0, gets
// kDefaultNameLabel.
constexpr PortLabel kPortLabels[] = {{3389, "Terminal Services"}, {23, "Telnet"}};
constexpr const char* kDefaultNameLabel = "Name";

} // namespace

const char* portPageNameLabel(uint16_t port) {
    for (const PortLabel& l : kPortLabels)
        if (l.port == port) return l.text;
    return kDefaultNameLabel;
}

// No handlers of its own: each change goes through the base handler.
CCheckDlgAll::CCheckDlgAll(QWidget* parent) : PageBase(kTemplate, kRows, parent) {}

void CCheckDlgAll::OnInitialUpdate() {
    PageBase::OnInitialUpdate();
    // The port as loaded from the record; the cast keeps its low 16 bits.
    const auto port = static_cast<uint16_t>(valueMember(static_cast<size_t>(Row::Port)));
    for (size_t i = 0; i < controls().rowCount(); ++i) {
        // Built controls are matched to kItems by index; the first Label is "Name" at index 4,
        // after the three edits and the up-down, and the break leaves later labels such as Server
        // and Port as the template set them.
        if (auto* label = qobject_cast<QLabel*>(controls().row(i)); label && kItems[i].kind == ControlKind::Label) {
            label->setText(QString::fromLatin1(portPageNameLabel(port)));
            label->update();
            break;
        }
    }
    // The spin is set up last, after the label.
    setUpSpins();
}

} // namespace pellimor
