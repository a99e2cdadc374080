// inet_bench.cpp - time and memory of the web and FTP checks against local servers, beside plain libcurl.
//
// Starts the test nginx and FTP server, then prints for each kind of check the median wall
// time and process CPU time per check over many runs, and the resident memory while a web
// check and a raw layer read go through a 200 MB body. Run by hand: inet_bench [runs].
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/ftp_fixture.h"
#include "fixtures/nginx_fixture.h"
#include "platform/inet.h"
#include "probe/inet/inet_points.h"
#include "report.d/measure.h"

namespace {

// Runs one warm-up and then runs checks; prints the median wall and CPU milliseconds.
void measure(const char* name, int runs, const std::function<bool()>& check) {
    if (!check()) {
        std::printf("%-44s FAILED\n", name);
        return;
    }
    std::vector<double> wall, cpu;
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        double w = report::wallMs(), c = report::cpuMs();
        if (!check()) ++failures;
        wall.push_back(report::wallMs() - w);
        cpu.push_back(report::cpuMs() - c);
    }
    std::printf("%-44s wall %7.3f ms   cpu %7.3f ms   (%d runs%s)\n", name, report::median(wall), report::median(cpu), runs,
                failures ? ", with failures" : "");
}

size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

bool plainGet(const std::string& url, const std::string& ca) {
    CURL* e = curl_easy_init();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
    CURLcode rc = curl_easy_perform(e);
    curl_easy_cleanup(e);
    return rc == CURLE_OK;
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 300;
    testsupport::NginxFixture nginx;
    testsupport::FtpFixture ftp;
    if (!nginx.start() || !ftp.start()) {
        std::fprintf(stderr, "servers did not start: %s %s\n", nginx.why().c_str(), ftp.why().c_str());
        return 1;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    platform::setInetCaFile(nginx.caFile().c_str());

    auto web = [&](bool https) {
        testsupport::WebSpec s;
        s.https = https;
        s.port = https ? nginx.https : nginx.http;
        s.findText = "Pellimor test page";
        auto p = testsupport::makeWebPoint(s);
        return [p = std::shared_ptr<CWebPoint>(std::move(p))] { return testsupport::runCheck(*p) == 0; };
    };
    testsupport::FtpSpec f;
    f.port = ftp.port;
    f.user = testsupport::kFtpUser;
    f.password = testsupport::kFtpPassword;
    std::shared_ptr<CFtpPoint> ftpLogin(testsupport::makeFtpPoint(f));
    f.path = testsupport::kFtpFile;
    std::shared_ptr<CFtpPoint> ftpFile(testsupport::makeFtpPoint(f));
    std::string httpUrl = "http://127.0.0.1:" + std::to_string(nginx.http) + "/index.html";
    std::string httpsUrl = "https://127.0.0.1:" + std::to_string(nginx.https) + "/index.html";

    measure("CheckHttp, HTTP, text search", runs, web(false));
    measure("plain libcurl GET, HTTP (the limit)", runs, [&] { return plainGet(httpUrl, nginx.caFile()); });
    measure("CheckHttp, HTTPS verified, text search", runs, web(true));
    measure("plain libcurl GET, HTTPS verified", runs, [&] { return plainGet(httpsUrl, nginx.caFile()); });
    // The same with a store the size of the system's: the per-thread engine keeps it loaded.
    std::string bigCa = nginx.wwwDir() + "/../bundle.pem";
    {
        std::ifstream sys("/etc/ssl/certs/ca-certificates.crt"), own(nginx.caFile());
        std::ofstream out(bigCa);
        out << sys.rdbuf() << own.rdbuf();
    }
    platform::setInetCaFile(bigCa.c_str());
    measure("CheckHttp, HTTPS, system-sized CA store", runs, web(true));
    measure("plain libcurl GET, HTTPS, same store", runs, [&] { return plainGet(httpsUrl, bigCa); });
    platform::setInetCaFile(nginx.caFile().c_str());

    measure("CheckFtp, log-in", runs, [&] { return testsupport::runCheck(*ftpLogin) == 0; });
    measure("CheckFtp, log-in and file open", runs, [&] { return testsupport::runCheck(*ftpFile) == 0; });

    // 200 MB body: the check (which searches at most 16 MiB) and a raw read of all of it.
    nginx.writeFile("www/big.bin", std::string(200u << 20, 'z'));
    long rssBefore = report::statusKb("VmRSS");
    long hwmBefore = report::statusKb("VmHWM");
    std::printf("\n200 MB body; resident before: %ld kB (peak so far %ld kB; the 200 MB file was built in memory)\n",
                rssBefore, hwmBefore);
    testsupport::WebSpec big;
    big.port = nginx.http;
    big.path = "/big.bin";
    big.findText = "not in the body";
    auto p = testsupport::makeWebPoint(big);
    double w = report::wallMs();
    uint8_t r = testsupport::runCheck(*p);
    std::printf("CheckHttp search of the 200 MB body: result %d after %.1f ms, resident after %ld kB\n", r,
                report::wallMs() - w, report::statusKb("VmRSS"));

    platform::InetHandle* s = platform::internetOpen("Halvenor", platform::kInetOpenTypePreconfig, "", "", 0);
    platform::InetHandle* c =
        platform::internetConnect(s, "127.0.0.1", nginx.http, nullptr, nullptr, platform::kInetServiceHttp, 0, 0);
    platform::InetHandle* q = platform::httpOpenRequest(c, nullptr, "/big.bin", nullptr, "", nullptr, 0, 0);
    unsigned long long total = 0;
    long maxRss = 0;
    w = report::wallMs();
    if (q && platform::httpSendRequest(q, nullptr, 0, nullptr, 0)) {
        char window[8191];
        uint32_t got = 0;
        while (platform::internetReadFile(q, window, sizeof window, &got) && got > 0) {
            total += got;
            if ((total & ((8u << 20) - 1)) < got) maxRss = std::max(maxRss, report::statusKb("VmRSS"));
        }
    }
    double ms = report::wallMs() - w;
    platform::internetCloseHandle(s);
    std::printf("layer read of the whole body in 8191-byte windows: %llu bytes in %.1f ms (%.0f MB/s), "
                "largest resident during the read %ld kB (before %ld kB)\n",
                total, ms, total / 1e6 / (ms / 1e3), maxRss, rssBefore);
    return 0;
}
