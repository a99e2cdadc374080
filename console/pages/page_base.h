// page_base.h - the editor page conventions: controls bound to fields of the scratch record by a table.
#ifndef PELLIMOR_PAGES_PAGE_BASE_H
#define PELLIMOR_PAGES_PAGE_BASE_H

#include "console/kit/dialog_template.h"
#include "console/store/config_record.h"

#include <QString>
#include <QWidget>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace pellimor {

enum class BindKind {
    Text,   // text or password box: the field's bytes as Latin-1
    Number, // number box: an unsigned decimal number, stored in the field's width
    Check,  // check box: its state, stored in the field's width
};

// One bound control: {control id, kind, field offset, field width in bytes, spin id, spin range}.
// A number box with spin arrows names them; spinId 0 means none.
struct Binding {
    int id;
    BindKind kind;
    size_t offset;
    size_t width;
    int spinId;
    int spinMin;
    int spinMax;
};

// The offset and width of a record field, for a binding row.
#define PELLIMOR_FIELD(f) offsetof(VigrelRecord, f), sizeof(VigrelRecord::f)

// A file path's bytes as a record text keeps them, one character a byte.
QString pathAsRecordText(const QString& path);

// The record the pages edit: *g_pEditRecord (g_EditRecord while the pointer is still null).
VigrelRecord& editRecord();

// A page of the item editor. Construction builds the template and sets one member per row
// from the record; initialUpdate() (once, by the editor) writes the members into the
// controls and runs the page's own set-up. Every change of a bound control reads the
// controls in binding order and stores the control's own member into its field at once.
class PageBase : public QWidget {
    Q_OBJECT
public:
    ~PageBase() override;

    // Runs OnInitialUpdate the first time; later calls do nothing.
    void initialUpdate();

    QWidget* control(int id) const { return m_controls.at(id); }
    template <class W> W* controlAs(int id) const { return m_controls.as<W>(id); }
    const kit::DialogControls& controls() const { return m_controls; }

    // The text a number box shows when its text is not a number.
    static const char* const kNotANumberText;

protected:
    PageBase(const kit::DialogTemplate& tpl, const Binding* rows, size_t count, QWidget* parent);
    template <size_t N>
    PageBase(const kit::DialogTemplate& tpl, const std::array<Binding, N>& rows, QWidget* parent)
        : PageBase(tpl, rows.data(), N, parent) {}

    // The base set-up: every member into its control.
    virtual void OnInitialUpdate();
    // The handler of a bound control's change (text) or click (check box); row is its binding
    // index. The base reads the controls, then its own control, and stores its member.
    virtual void onControlChanged(size_t row);

    // Reads every control into its member in binding order. At a number box that holds no
    // number it shows kNotANumberText, puts the focus into the box with its text selected and
    // stops: later members keep their values. false when it stopped.
    bool readControls();
    // Reads the row's own control into its member; a number box that holds no number leaves
    // the member as it was.
    void readControl(size_t row);
    // Stores the row's member into its field, as the row's kind and width say.
    void storeMember(size_t row);
    // The base handler: readControls, readControl(row), storeMember(row).
    void readAndStore(size_t row);
    // Writes the row's member into its control without raising change handling.
    void writeControl(size_t row);
    // Sets the row's text member, stores it into its field and writes it into its control.
    void putText(size_t row, const QString& text);
    // Sets up every spin of the binding table: range, position 1, then the number box as buddy.
    void setUpSpins();
    // Enables or disables controls by id; they keep their values.
    void enableControls(std::initializer_list<int> ids, bool enable);

    // Members, by binding index.
    const QString& textMember(size_t row) const { return m_members[row].text; }
    void setTextMember(size_t row, const QString& text) { m_members[row].text = text; }
    int64_t valueMember(size_t row) const { return m_members[row].value; }
    void setValueMember(size_t row, int64_t value) { m_members[row].value = value; }

    size_t rowCount() const { return m_rows.size(); }
    const Binding& binding(size_t row) const { return m_rows[row]; }

private:
    struct Member {
        QString text;      // Text rows
        int64_t value = 0; // Number rows (0..2^32-1) and Check rows (the state, widened)
    };

    void loadMembers();
    void connectControls();

    kit::DialogControls m_controls;
    std::vector<Binding> m_rows;
    std::vector<Member> m_members;
    bool m_initialUpdateDone = false;
};

} // namespace pellimor

#endif
