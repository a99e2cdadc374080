// mail_bench.cpp - wall and CPU time per POP3 and SMTP check against local servers.
//
// Starts dovecot and aiosmtpd on loopback (as the tests do; run as root) and times
// CheckPop3, CheckSmtp with and without login, and one SMTP check against a server that
// accepts the connection and never answers (two idle time-outs of wall time; the CPU time
// shows that the reply wait sleeps in poll instead of spinning).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "fixtures/dovecot_server.h"
#include "fixtures/smtpd_server.h"
#include "probe/checks.h"
#include "probe/mail/mail_test_util.h"
#include "support/net_util.h"

namespace {

testsupport::DovecotServer* g_dovecot = nullptr;
testsupport::SmtpdServer* g_smtpd = nullptr;

void BM_CheckPop3(benchmark::State& state) {
    sondel::PointArgs a = testsupport::checkArgs(testsupport::DovecotServer::kAddress, g_dovecot->port(), 110);
    a.user = "alice";
    a.password = "s3cret";
    CPop3Point point(a);
    for (auto _ : state) {
        sondel::CheckPop3(point);
        if (point.m_nResult != 0) state.SkipWithError("POP3 check failed");
    }
}

void BM_CheckSmtp(benchmark::State& state) {
    sondel::PointArgs a = testsupport::checkArgs(g_smtpd->address().c_str(), g_smtpd->port(), 25);
    a.logon = static_cast<int32_t>(state.range(0));
    a.user = "mailer";
    a.password = "s3cret";
    CSmtpPoint point(a);
    for (auto _ : state)
        if (sondel::CheckSmtp(point) != 0) state.SkipWithError("SMTP check failed");
}

void BM_CheckSmtpSilentServer(benchmark::State& state) {
    testsupport::Listener silent; // connects complete through the backlog; nothing is ever said
    CSmtpPoint point(testsupport::checkArgs("127.0.0.1", silent.port(), 25));
    for (auto _ : state)
        if (sondel::CheckSmtp(point) != 53) state.SkipWithError("expected 53");
}

BENCHMARK(BM_CheckPop3)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckSmtp)
    ->ArgName("login")
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckSmtpSilentServer)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("PELLIMOR_SOURCE_DIR", PELLIMOR_SOURCE_DIR, 0);
    benchmark::Initialize(&argc, argv);
    testsupport::DovecotServer dovecot;
    testsupport::SmtpdServer smtpd;
    if (!dovecot.start("alice", "s3cret") || !smtpd.start("127.0.0.1", 0, "mailer", "s3cret")) {
        fprintf(stderr, "cannot start the local servers (run as root with dovecot and aiosmtpd)\n");
        return 1;
    }
    g_dovecot = &dovecot;
    g_smtpd = &smtpd;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
