// item_commands.cpp - New, Edit and Delete: records, list rows and probe points kept in step.
#include "console/binding/probe_binding.h"
#include "console/commands/new_item_defaults.h"
#include "console/frame/main_frame.h"
#include "console/kit/message_box.h"
#include "console/pages/add_vigrel_dlg.h"
#include "console/store/config_record.h"
#include "console/store/config_store.h"
#include "console/store/record_text.h"
#include "console/view/pellimor_view.h"
#include "console/view/selected_item.h"

#include <QString>
#include <cstring>

namespace pellimor {

namespace {

bool isKnownKind(int32_t kind) {
    return kind >= 0 && kind < kKindCount;
}

// Registers rec with its module; while monitoring is stopped the new point is paused at once.
// Returns the AddPoint result, which rec.nPointIndex holds too.
int32_t registerItem(VigrelRecord& rec, bool paused) {
    const int32_t slot = registerVigrel(rec);
    if (slot >= 0 && paused) commandVigrel(rec, PointCommand::Stop);
    return slot;
}

// Writes the image to default.dat after a change, so that what was made survives an end without
// the exit's save (a lost display connection). A failed save is told; the image keeps the change.
void saveChange(QWidget* parent) {
    if (SaveConfigImage() != 0) kit::messageBox(parent, saveErrorText());
}

void tellFailedRegistration(QWidget* parent, const VigrelRecord& rec, int32_t code) {
    if (code >= 0) return;
    const QString text = QString("\"%1\" is saved but not monitored: %2")
                             .arg(fieldText(rec.szName), addPointFailureText(code));
    kit::messageBox(parent, text);
}

// New of one flavour: fills the scratch record, runs the editor and, on OK, appends the item.
void newItem(CMainFrame& frame, NewItemFlavour flavour) {
    if (g_ConfigImage.nCount >= static_cast<uint32_t>(MAX_VIGRELS)) {
        kit::messageBox(
            &frame,
            QString("No more than %1 vigrels can be monitored. Delete one to add another.").arg(MAX_VIGRELS));
        return;
    }
    fillNewItemRecord(g_EditRecord, flavour);
    g_pEditRecord = &g_EditRecord;

    CAddVigrelDlg dlg(&frame);
    if (dlg.DoModal() != kit::kIdOk) return;

    const uint32_t i = g_ConfigImage.nCount;
    VigrelRecord& rec = g_ConfigImage.records[i];
    std::memcpy(&rec, g_pEditRecord, sizeof rec);
    if (newItemDefaults(flavour).bClearLogonTextsWhenOff && !rec.bLogon) {
        std::memset(rec.szUser, 0, sizeof rec.szUser);
        std::memset(rec.szPassword, 0, sizeof rec.szPassword);
    }
    if (frame.m_pListView) frame.m_pListView->appendRow(static_cast<int>(i));
    const int32_t result = registerItem(rec, frame.monitoringStopped());
    g_ConfigImage.nCount = i + 1;
    saveChange(&frame);
    tellFailedRegistration(&frame, rec, result);
}

} // namespace

void CMainFrame::OnNewWebsite() {
    newItem(*this, NewItemFlavour::Website);
}
void CMainFrame::OnNewFtp() {
    newItem(*this, NewItemFlavour::Ftp);
}
void CMainFrame::OnNewPop3() {
    newItem(*this, NewItemFlavour::Pop3);
}
void CMainFrame::OnNewSmtp() {
    newItem(*this, NewItemFlavour::Smtp);
}
void CMainFrame::OnNewTerminalServices() {
    newItem(*this, NewItemFlavour::TerminalServices);
}
void CMainFrame::OnNewTelnet() {
    newItem(*this, NewItemFlavour::Telnet);
}
void CMainFrame::OnNewCommonPort() {
    newItem(*this, NewItemFlavour::CommonPort);
}

void CMainFrame::OnEditVigrel() {
    const int i = selectedItemIndex(m_pListView);
    if (i < 0) return;
    VigrelRecord* rec = &g_ConfigImage.records[i];
    g_pEditRecord = &g_EditRecord;
    std::memcpy(&g_EditRecord, rec, sizeof g_EditRecord);

    CAddVigrelDlg dlg(this);
    if (dlg.DoModal() != kit::kIdOk) return;

    std::memcpy(rec, g_pEditRecord, sizeof *rec);
    m_pListView->setRowName(i);
    int32_t result = 0;
    if (isKnownKind(rec->nKind)) {
        unregisterVigrel(*rec);
        result = registerItem(*rec, m_bStopped);
    }
    saveChange(this);
    tellFailedRegistration(this, *rec, result);
}

void CMainFrame::OnDeleteVigrel() {
    const int i = selectedItemIndex(m_pListView);
    if (i < 0) return;
    VigrelRecord* rec = &g_ConfigImage.records[i];
    if (isKnownKind(rec->nKind)) unregisterVigrel(*rec);

    // The records after i move down one place; every slot from the new count on is zero.
    VigrelRecord* records = g_ConfigImage.records;
    const uint32_t count = g_ConfigImage.nCount;
    std::memmove(&records[i], &records[i + 1], (count - 1 - static_cast<uint32_t>(i)) * sizeof(VigrelRecord));
    std::memset(&records[count - 1], 0, (MAX_VIGRELS - (count - 1)) * sizeof(VigrelRecord));
    g_ConfigImage.nCount = count - 1;
    m_pListView->removeRowAt(i);
    saveChange(this);
}

} // namespace pellimor
