// pellimor_doc.h - the document, which holds nothing: its Open, Save and Print commands.
#ifndef PELLIMOR_PELLIMOR_DOC_H
#define PELLIMOR_PELLIMOR_DOC_H

#include <QString>
#include <functional>

class QWidget;

namespace pellimor {

// The document is never modified, so ending the program never asks to save it; the
// configuration is never read or written through it.
class CPellimorDoc {
public:
    bool OnNewDocument() { return true; }
    bool IsModified() const { return false; }

    // Open (Ctrl+O): asks for a file and reads nothing from it. True when a file was chosen.
    bool OnFileOpen(QWidget* parent);

    // Save (Ctrl+S): asks for a file name and writes an empty file there. The configuration
    // file itself is refused with a message. True when a file was written.
    bool OnFileSave(QWidget* parent);

    // Print (Ctrl+P): the print dialog; OK prints one empty page, as the view draws nothing.
    void OnFilePrint(QWidget* parent);

    // Test seam for Print: while set, no dialog opens and the function is called instead.
    static void setPrintSeam(std::function<void()> seam);

    QString pathName() const { return m_pathName; }

private:
    QString m_pathName; // the file last opened or saved
};

// Texts of the document's messages.
constexpr const char* kSaveRefusedText =
    "This is the configuration file of Pellimor; a document cannot be saved over it.";
constexpr const char* kSaveFailedText = "The document could not be saved to %1: %2";

} // namespace pellimor

#endif
