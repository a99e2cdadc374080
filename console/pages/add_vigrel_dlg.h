// add_vigrel_dlg.h - the item editor: a tab control with the kind page and four more pages.
#ifndef PELLIMOR_PAGES_ADD_VIGREL_DLG_H
#define PELLIMOR_PAGES_ADD_VIGREL_DLG_H

#include <QDialog>
#include <functional>
#include <vector>

class QTabWidget;

namespace pellimor {

struct VigrelRecord;
class PageBase;

// Works on *g_pEditRecord, which must point to the filled scratch record before DoModal.
// Construction builds template 145, creates the pages (each reads the record then) and runs
// each page's initial update once.
class CAddVigrelDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAddVigrelDlg(QWidget* parent = nullptr);
    ~CAddVigrelDlg() override;

    // Runs the dialog: 1 (IDOK) when closed through OK, 2 (IDCANCEL) through Cancel or the
    // close box. With a seam set, no dialog opens and the seam's answer is returned.
    int DoModal();

    // Test seam for the item commands: edits the scratch record and returns 1 or 2 in place of
    // the dialog. An empty function switches it off. While it is set, construction builds nothing.
    static void setSeam(std::function<int(VigrelRecord& scratch)> seam);

    // The tab control 1004 and its pages in tab order (the kind page first, when the kind has one).
    QTabWidget* tabControl() const { return m_tabs; }
    const std::vector<PageBase*>& pages() const { return m_pages; }

    // The first tab's label for a record: by kind, and for TCP-port items by port; empty for
    // a kind that has no page.
    static QString kindTabLabel(const VigrelRecord& record);

protected:
    // The name rule ("Please input name1!" on an empty szName), then the check interval, which
    // may not be 0 ("Please enter a positive integer."); else closes with IDOK.
    void accept() override;
    void showEvent(QShowEvent* event) override;

private:
    void addPages();

    QTabWidget* m_tabs = nullptr;
    std::vector<PageBase*> m_pages;
    bool m_hasKindPage = false;
    bool m_focusGiven = false;
};

} // namespace pellimor

#endif
