// mail_page.cpp - the Email page: alert-mail switch, recipients, sender, server, logon, interval.
#include "console/pages/item_pages.h"

#include "console/kit/message_box.h"
#include "console/pages/test_mail.h"
#include "console/store/record_text.h"

#include <QPushButton>

namespace pellimor {

namespace {

using kit::ControlKind;
using kit::kStaticId;

// Of these ids, the spin and the test button belong to no binding row; each of the others names
// one.
constexpr int kIdInterval = 1006;
constexpr int kIdSpin = 1008;
constexpr int kIdMailTo = 1021;
constexpr int kIdSender = 1014;
constexpr int kIdServer = 1020;
constexpr int kIdLogon = 1019;
constexpr int kIdAccount = 1016;
constexpr int kIdPassword = 1017;
constexpr int kIdTestMail = 1018;

constexpr kit::DialogItem kItems[] = {
    {1015, ControlKind::CheckBox, "Send mail when check failed", 7, 7, 130, 13, kit::kStyleNone},
    {kIdInterval, ControlKind::Edit, "", 128, 22, 16, 13, kit::kStyleNone},
    {kIdSpin, ControlKind::UpDown, "", 146, 21, 9, 14, kit::kStyleNone},
    {kIdMailTo, ControlKind::Edit, "", 7, 49, 119, 29, kit::kStyleTopText},
    {kIdSender, ControlKind::Edit, "", 172, 51, 96, 12, kit::kStyleNone},
    {kIdServer, ControlKind::Edit, "", 7, 94, 97, 12, kit::kStyleNone},
    {kIdLogon, ControlKind::CheckBox, "My smtp server need logon", 7, 112, 115, 10, kit::kStyleNone},
    {kIdAccount, ControlKind::Edit, "", 7, 139, 71, 12, kit::kStyleNone},
    {kIdPassword, ControlKind::Edit, "", 112, 138, 71, 12, kit::kStylePassword},
    {kIdTestMail, ControlKind::PushButton, "Send Test Mail", 202, 7, 51, 12, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Send Mail To (Use ; separator multi address)", 7, 38, 155, 8, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Sender Address", 172, 40, 79, 8, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Mail account", 7, 127, 44, 10, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "account password", 112, 126, 74, 10, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Smtp server", 7, 80, 55, 9, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Minutes", 161, 25, 32, 8, kit::kStyleNone},
    {kStaticId, ControlKind::Label, "Internal time when send mail", 7, 24, 112, 9, kit::kStyleNone},
};
constexpr kit::DialogTemplate kTemplate = kit::makeTemplate(143, nullptr, 275, 159, "Arial", 8, kItems);

// Row order is the order readControls reads the boxes in; the interval comes last, so a non-number
// there stops it only after every other member has been read.
enum class Row { SendMail, SmtpLogon, Password, Account, MailTo, Sender, Server, Interval, Count };
// The interval spin runs from 1 to 99; the number box itself takes any unsigned number.
constexpr std::array<Binding, static_cast<size_t>(Row::Count)> kRows{{
    {1015, BindKind::Check, PELLIMOR_FIELD(bSendMail), 0, 0, 0},
    {kIdLogon, BindKind::Check, PELLIMOR_FIELD(cSmtpLogon), 0, 0, 0},
    {kIdPassword, BindKind::Text, PELLIMOR_FIELD(szMailPassword), 0, 0, 0},
    {kIdAccount, BindKind::Text, PELLIMOR_FIELD(szMailAccount), 0, 0, 0},
    {kIdMailTo, BindKind::Text, PELLIMOR_FIELD(szMailTo), 0, 0, 0},
    {kIdSender, BindKind::Text, PELLIMOR_FIELD(szSender), 0, 0, 0},
    {kIdServer, BindKind::Text, PELLIMOR_FIELD(szSmtpServer), 0, 0, 0},
    {kIdInterval, BindKind::Number, PELLIMOR_FIELD(nMailInterval), kIdSpin, 1, 99},
}};
static_assert(kRows.size() == static_cast<size_t>(Row::Count));

constexpr size_t row(Row r) { return static_cast<size_t>(r); }

} // namespace

CMailDlg::CMailDlg(QWidget* parent) : PageBase(kTemplate, kRows, parent) {
    // Only the test button is connected here; the switches reach their handlers through the base's
    // binding connections and onControlChanged.
    if (auto* button = controlAs<QPushButton>(kIdTestMail))
        connect(button, &QPushButton::clicked, this, &CMailDlg::OnSendTestMail);
}

CMailDlg::~CMailDlg() = default;

void CMailDlg::OnInitialUpdate() {
    PageBase::OnInitialUpdate();
    // The enabling follows the switch values the base has just written into the controls.
    enableMailControls();
    setUpSpins();
}

void CMailDlg::enableMailControls() {
    const bool mail = valueMember(row(Row::SendMail)) != 0;
    enableControls({kIdMailTo, kIdSender, kIdServer, kIdLogon, kIdInterval, kIdSpin}, mail);
    // The test button also waits for a running test mail to finish.
    enableControls({kIdTestMail}, mail && !m_testMailRunning);
    enableControls({kIdAccount, kIdPassword}, mail && valueMember(row(Row::SmtpLogon)) != 0);
}

void CMailDlg::onControlChanged(size_t r) {
    if (r == row(Row::SendMail))
        OnSendMail();
    else if (r == row(Row::SmtpLogon))
        OnSmtpLogon();
    else
        PageBase::onControlChanged(r);
}

void CMailDlg::OnSendMail() {
    // Stores the switch, then enables everything from both switches, so turning mail back on
    // brings back account and password by the logon state.
    readAndStore(row(Row::SendMail));
    enableMailControls();
}

void CMailDlg::OnSmtpLogon() {
    readAndStore(row(Row::SmtpLogon));
    // Only account and password change here; the mail switch need not be checked, as the logon box
    // is disabled, and so cannot be clicked, while mail is off.
    enableControls({kIdAccount, kIdPassword}, valueMember(row(Row::SmtpLogon)) != 0);
}

void CMailDlg::OnSendTestMail() {
    // A second click while a mail is on its way does nothing; the button is disabled as well.
    if (m_testMailRunning) return;
    // The boxes as they stand, each cut as its record field keeps it, which is what the alerts
    // send; the interval box, which a test mail does not use, is not read.
    for (size_t r = 0; r < rowCount(); ++r)
        if (r != row(Row::Interval)) readControl(r);
    // Each text is cut to its field's width by fieldBytes from the members just read; nothing is
    // stored, so the record keeps its values.
    const auto bytes = [this](Row r) { return fieldBytes(textMember(row(r)), binding(row(r)).width); };
    const VigrelRecord& record = editRecord();
    TestMailSettings settings;
    settings.kind = record.nKind;
    // The item name comes from the record, not from a box, so it is the name as last stored.
    settings.itemName.assign(record.szName, fieldLength(record.szName, sizeof record.szName));
    settings.server = bytes(Row::Server);
    settings.sender = bytes(Row::Sender);
    settings.recipients = bytes(Row::MailTo);
    settings.logon = valueMember(row(Row::SmtpLogon)) != 0;
    settings.account = bytes(Row::Account);
    settings.password = bytes(Row::Password);

    // The flag is set before the job starts, so enableMailControls disables the test button at
    // once.
    m_testMailRunning = true;
    enableMailControls();
    auto* job = new TestMailJob(settings);
    // The settings are captured by value, so the outcome is described with the same values the
    // mail was sent with.
    connect(job, &TestMailJob::finished, this,
            [this, settings](const TestMailOutcome& outcome) { onTestMailDone(settings, outcome); });
    job->run();
}

void CMailDlg::onTestMailDone(const TestMailSettings& settings, const TestMailOutcome& outcome) {
    // The flag is cleared before the enabling, so the test button comes back if mail is still
    // switched on.
    m_testMailRunning = false;
    enableMailControls();
    const QString text = describeTestMailOutcome(settings, outcome);
    // Only a delivered mail gets the information icon; any other step gets a warning icon.
    kit::messageBox(this, text,
                    outcome.step == TestMailStep::Delivered ? kit::kIconInformation : kit::kIconWarning);
    emit testMailShown(text);
}

} // namespace pellimor
