// updown_ctrl.h - spin arrows that step the number in a buddy edit box, within a range.
#ifndef PELLIMOR_KIT_UPDOWN_CTRL_H
#define PELLIMOR_KIT_UPDOWN_CTRL_H

#include <QWidget>

#include <cstdint>
#include <optional>

class QLineEdit;
class QToolButton;

namespace pellimor::kit {

// The value of a number box's text when it is an unsigned decimal number of 32 bits: digits
// only, blanks and tabs allowed before and after; nothing for an empty text, a sign, other
// characters or a value above 4294967295.
std::optional<uint32_t> parseUnsignedText(const QString& text);

// The buddy stays a plain QLineEdit, so whatever is typed stays as typed: the range binds
// only the arrows. A step reads the buddy's number (the position when it holds none), moves
// it by 1 without wrapping and writes it back, which fires the buddy's change signals.
// The up and down arrow keys in the buddy step as the arrows do.
class UpDownCtrl : public QWidget {
    Q_OBJECT
public:
    explicit UpDownCtrl(QWidget* parent = nullptr);

    void setRange(int lower, int upper);
    void setPos(int pos);
    int pos() const { return m_pos; }
    int lower() const { return m_lower; }
    int upper() const { return m_upper; }
    void setBuddy(QLineEdit* buddy);
    QLineEdit* buddy() const { return m_buddy; }

    void stepBy(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
    QLineEdit* m_buddy = nullptr;
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
};

} // namespace pellimor::kit

#endif
