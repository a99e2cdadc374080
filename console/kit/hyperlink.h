// hyperlink.h - a text that opens its target through the desktop's opener when clicked.
#ifndef PELLIMOR_KIT_HYPERLINK_H
#define PELLIMOR_KIT_HYPERLINK_H

#include <QLabel>

namespace pellimor::kit {

class HyperLink : public QLabel {
    Q_OBJECT
public:
    explicit HyperLink(QWidget* parent = nullptr);
    void setLink(const QString& text, const QString& target);
    QString target() const { return m_target; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_target;
};

} // namespace pellimor::kit

#endif
