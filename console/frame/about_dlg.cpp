// about_dlg.cpp - the About box on template 100.
#include "console/frame/about_dlg.h"

#include "console/frame/frame_images.h"
#include "console/frame/frame_resources.h"
#include "console/kit/hyperlink.h"

#include <QLabel>
#include <QPushButton>

namespace pellimor {

namespace {

using kit::ControlKind;
using kit::kStaticId;
using kit::kStyleNone;

// Each row gives the control id, its kind, its text, four numbers of position and size, and its
// style. Labels share kStaticId because the code never looks them up; the icon, OK (id 1) and link
// rows carry the ids the constructor asks for.
constexpr kit::DialogItem kAboutItems[] = {
    {IDR_MAINFRAME, ControlKind::Icon, "", 11, 17, 21, 20, kStyleNone},
    {kStaticId, ControlKind::Label, "Quorrane Version 2.0", 41, 17, 119, 8, kStyleNone},
    {1, ControlKind::DefPushButton, "OK", 165, 7, 50, 14, kStyleNone},
    {kStaticId, ControlKind::Label, "Support ", 12, 48, 35, 10, kStyleNone},
    {IDC_MAIL_LINK, ControlKind::HyperLink, "", 48, 48, 104, 11, kStyleNone},
    {kStaticId, ControlKind::Label, "Website:", 12, 60, 35, 10, kStyleNone},
    {IDC_WEB_LINK, ControlKind::HyperLink, "", 48, 60, 111, 11, kStyleNone},
};
constexpr kit::DialogTemplate kAboutTemplate =
    kit::makeTemplate(IDD_ABOUTBOX, "About Quorrane", 222, 148, "MS Sans Serif", 8, kAboutItems);

} // namespace

const kit::DialogTemplate& aboutTemplate() {
    return kAboutTemplate;
}

// A pop-up with caption, system menu and modal frame: a close box, no minimise or maximise.
CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    // The object name "id<template id>" follows the same pattern the menus use for their actions'
    // names.
    setObjectName(QStringLiteral("id%1").arg(IDD_ABOUTBOX));
    const kit::DialogControls controls = kit::buildDialog(this, kAboutTemplate);
    // The icon is set only when the builder made a QLabel for IDR_MAINFRAME.
    if (auto* icon = controls.as<QLabel>(IDR_MAINFRAME)) icon->setPixmap(programIcon().pixmap(32, 32));
    m_mailLink = controls.as<kit::HyperLink>(IDC_MAIL_LINK);
    m_webLink = controls.as<kit::HyperLink>(IDC_WEB_LINK);
    // Both links are used without a null check, so the table must keep HyperLink rows for
    // IDC_MAIL_LINK and IDC_WEB_LINK.
    m_mailLink->setLink(QString::fromLatin1(kSupportMail.text), QString::fromLatin1(kSupportMail.target));
    m_webLink->setLink(QString::fromLatin1(kWebSite.text), QString::fromLatin1(kWebSite.target));
    for (kit::HyperLink* link : {m_mailLink, m_webLink})
        link->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // OK is looked up by id 1 and used without a check, so its row must stay a push button.
    auto* ok = controls.as<QPushButton>(1);
    ok->setAutoDefault(true);
    // Clicking OK closes the box with an accepted result.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace pellimor
