// add_vigrel_dlg.h - the item editor: a tab control with the kind page and four more pages.
#ifndef PELLIMOR_PAGES_ADD_VIGREL_DLG_H
#define PELLIMOR_PAGES_ADD_VIGREL_DLG_H

#include <QDialog>
#include <functional>

namespace pellimor {

struct VigrelRecord;

// Works on *g_pEditRecord, which must point to the filled scratch record before DoModal.
class CAddVigrelDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAddVigrelDlg(QWidget* parent = nullptr);
    ~CAddVigrelDlg() override;

    // Runs the dialog: 1 (IDOK) when closed through OK, 2 (IDCANCEL) through Cancel or the
    // close box. With a seam set, no dialog opens and the seam's answer is returned.
    int DoModal();

    // Test seam for the item commands: edits the scratch record and returns 1 or 2 in place of
    // the dialog. An empty function switches it off.
    static void setSeam(std::function<int(VigrelRecord& scratch)> seam);

protected:
    void accept() override; // the name rule: "Please input name1!" on an empty szName
};

} // namespace pellimor

#endif
