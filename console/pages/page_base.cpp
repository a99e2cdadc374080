// page_base.cpp - binding rows read from and stored into the scratch record, the number-box and spin rules.
#include "console/pages/page_base.h"

#include "console/kit/message_box.h"
#include "console/kit/updown_ctrl.h"
#include "console/store/record_text.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalBlocker>
#include <cstring>

namespace pellimor {

namespace {

// The field's bytes as an unsigned number of its width (1, 2 or 4 bytes, little-endian).
uint32_t readUnsigned(const char* field, size_t width) {
    // Widths above 4 read only the first 4 bytes; the zeroed buffer leaves missing high bytes at
    // 0, so a 2-byte field {0x34, 0x12} gives 0x1234.
    uint8_t bytes[4] = {};
    std::memcpy(bytes, field, width < 4 ? width : 4);
    uint32_t v = 0;
    for (size_t i = width < 4 ? width : 4; i-- > 0;) v = (v << 8) | bytes[i];
    return v;
}

// The field as a signed number of its width, widened with its sign.
int32_t readSigned(const char* field, size_t width) {
    const uint32_t v = readUnsigned(field, width);
    if (width >= 4) return static_cast<int32_t>(v);
    // Flipping and then subtracting the width's top bit widens the sign: a 1-byte 0xFF gives 0x7F
    // - 0x80 = -1, while 0x7F stays 127.
    const uint32_t sign = 1u << (width * 8 - 1);
    return static_cast<int32_t>((v ^ sign) - sign);
}

// Stores the low bits of value in the field's width.
void writeUnsigned(char* field, size_t width, uint32_t value) {
    // Higher bits are dropped: 300 into a 1-byte field stores 44, and 70000 into a 2-byte field
    // stores 4464.
    for (size_t i = 0; i < width && i < 4; ++i) field[i] = static_cast<char>((value >> (8 * i)) & 0xffu);
}

} // namespace

const char* const PageBase::kNotANumberText = "Please enter a positive integer.";

// QFile::encodeName gives the path in the local 8-bit encoding and fromLatin1 makes one character
// of each byte, so a non-ASCII character may become several characters.
QString pathAsRecordText(const QString& path) { return QString::fromLatin1(QFile::encodeName(path)); }

// Members are loaded from this record when a page is constructed, so the pointer has to be set
// before the pages are built for them to show the record it points at.
VigrelRecord& editRecord() { return g_pEditRecord ? *g_pEditRecord : g_EditRecord; }

PageBase::PageBase(const kit::DialogTemplate& tpl, const Binding* rows, size_t count, QWidget* parent)
    : QWidget(parent), m_rows(rows, rows + count), m_members(count) {
    m_controls = kit::buildDialog(this, tpl);
    setObjectName(QStringLiteral("page%1").arg(tpl.id));
    // The tab control sizes the page to its display area; the controls keep their places.
    const QSize size = this->size();
    // Clearing the bounds drops any size limits the build set, while resize keeps the built size
    // as the starting size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(size);
    // Members are loaded before the handlers are connected and are read from the record only here;
    // the controls get them later in initialUpdate.
    loadMembers();
    connectControls();
}

PageBase::~PageBase() = default;

void PageBase::loadMembers() {
    const char* record = reinterpret_cast<const char*>(&editRecord());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Binding& b = m_rows[i];
        const char* field = record + b.offset;
        switch (b.kind) {
        case BindKind::Text: m_members[i].text = fieldText(field, b.width); break;
        // Number fields are read unsigned and Check fields signed, so a 1-byte check field holding
        // 0xFF becomes -1, which writeControl later resets to unchecked.
        case BindKind::Number: m_members[i].value = readUnsigned(field, b.width); break;
        case BindKind::Check: m_members[i].value = readSigned(field, b.width); break;
        }
    }
}

void PageBase::connectControls() {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        QWidget* w = control(m_rows[i].id);
        // textChanged fires on each keystroke and also on setText, hence the signal blocker in
        // writeControl; clicked fires only on user clicks, not on setChecked.
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            connect(edit, &QLineEdit::textChanged, this, [this, i] { onControlChanged(i); });
        else if (auto* check = qobject_cast<QCheckBox*>(w))
            connect(check, &QCheckBox::clicked, this, [this, i] { onControlChanged(i); });
    }
}

void PageBase::initialUpdate() {
    if (m_initialUpdateDone) return;
    m_initialUpdateDone = true;
    OnInitialUpdate();
}

void PageBase::OnInitialUpdate() {
    // No member is stored here, so the record stays as it was until a control changes.
    for (size_t i = 0; i < m_rows.size(); ++i) writeControl(i);
}

void PageBase::onControlChanged(size_t row) { readAndStore(row); }

void PageBase::readAndStore(size_t row) {
    readControls();
    readControl(row);
    storeMember(row);
}

bool PageBase::readControls() {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // Text and check rows cannot fail; only number rows are parsed here.
        if (m_rows[i].kind != BindKind::Number) {
            readControl(i);
            continue;
        }
        auto* edit = controlAs<QLineEdit>(m_rows[i].id);
        if (!edit) continue;
        const std::optional<uint32_t> number = kit::parseUnsignedText(edit->text());
        if (!number) {
            kit::messageBox(this, QString::fromLatin1(kNotANumberText));
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
            // Later rows are not read; readAndStore does not look at this result, so the changed
            // row is still read and stored after the message.
            return false;
        }
        // The number is not held to the spin range or the field width here; storeMember keeps only
        // the bytes that fit.
        m_members[i].value = *number;
    }
    return true;
}

void PageBase::readControl(size_t row) {
    const Binding& b = m_rows[row];
    QWidget* w = control(b.id);
    switch (b.kind) {
    case BindKind::Text:
        if (auto* edit = qobject_cast<QLineEdit*>(w)) m_members[row].text = edit->text();
        break;
    case BindKind::Number:
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            if (const std::optional<uint32_t> number = kit::parseUnsignedText(edit->text()))
                m_members[row].value = *number;
        break;
    case BindKind::Check:
        if (auto* check = qobject_cast<QCheckBox*>(w)) m_members[row].value = check->isChecked() ? 1 : 0;
        break;
    }
}

void PageBase::storeMember(size_t row) {
    const Binding& b = m_rows[row];
    char* field = reinterpret_cast<char*>(&editRecord()) + b.offset;
    if (b.kind == BindKind::Text)
        storeFieldText(field, b.width, m_members[row].text);
    else
        writeUnsigned(field, b.width, static_cast<uint32_t>(m_members[row].value));
}

void PageBase::writeControl(size_t row) {
    const Binding& b = m_rows[row];
    QWidget* w = control(b.id);
    if (!w) return;
    // Blocking the control's signals keeps setText from re-entering onControlChanged and storing
    // the member back.
    const QSignalBlocker quiet(w);
    Member& m = m_members[row];
    switch (b.kind) {
    case BindKind::Text:
    case BindKind::Number:
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setText(b.kind == BindKind::Text ? m.text : QString::number(m.value));
            edit->setCursorPosition(0); // the start of the text in view
        }
        break;
    case BindKind::Check:
        // A record value outside 0..2, such as -1, is reset to 0 and shows unchecked.
        if (m.value < 0 || m.value > 2) m.value = 0;
        if (auto* check = qobject_cast<QCheckBox*>(w)) {
            check->setChecked(m.value != 0);
            m.value = check->isChecked() ? 1 : 0; // a two-state box shows state 2 as set
        }
        break;
    }
}

void PageBase::putText(size_t row, const QString& text) {
    // Unlike readAndStore, the other rows are neither read nor stored.
    m_members[row].text = text;
    storeMember(row);
    writeControl(row);
}

void PageBase::setUpSpins() {
    for (const Binding& b : m_rows) {
        // Rows with spinId 0 are skipped, as is a spin id whose control is missing or is not an
        // up-down.
        if (!b.spinId) continue;
        auto* spin = controlAs<kit::UpDownCtrl>(b.spinId);
        if (!spin) continue;
        spin->setRange(b.spinMin, b.spinMax);
        spin->setPos(1);
        spin->setBuddy(controlAs<QLineEdit>(b.id));
    }
}

void PageBase::enableControls(std::initializer_list<int> ids, bool enable) {
    for (int id : ids)
        if (QWidget* w = control(id)) w->setEnabled(enable);
}

} // namespace pellimor
