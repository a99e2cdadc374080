// about_dlg.h - the About box: version and the product's support and web links.
#ifndef PELLIMOR_ABOUT_DLG_H
#define PELLIMOR_ABOUT_DLG_H

#include "console/kit/dialog_template.h"

#include <QDialog>

namespace pellimor {

namespace kit {
class HyperLink;
}

// Product settings shown by the About box: text and target of each link.
struct ProductLink {
    const char* text;
    const char* target;
};
constexpr ProductLink kSupportMail = {"support@pellimor.example", "mailto:support@pellimor.example"};
constexpr ProductLink kWebSite = {"www.pellimor.example", "https://www.pellimor.example/"};

enum AboutControlId : int { IDC_MAIL_LINK = 1007, IDC_WEB_LINK = 1008 };

const kit::DialogTemplate& aboutTemplate();

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    kit::HyperLink* m_mailLink = nullptr; // 1007
    kit::HyperLink* m_webLink = nullptr;  // 1008
};

} // namespace pellimor

#endif
