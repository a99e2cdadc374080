// inet_servers.cpp - holds the test nginx (HTTP, HTTPS with the test CA) and FTP server for bench/report.
//
// Usage: report_inet_servers PORTS_FILE. Starts the servers on loopback and free ports, adds a
// sparse 200 MB file (/big.bin) to the web root, writes key=value lines (http, https, ftp,
// ca_file, ftp_user, ftp_password, big_path, page_text) to PORTS_FILE, and stops the servers
// on SIGTERM or when its parent ends.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "fixtures/ftp_fixture.h"
#include "fixtures/nginx_fixture.h"
#include "server_hold.h"

namespace {

constexpr off_t kBigBytes = 200LL << 20;

bool makeSparse(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::ftruncate(fd, kBigBytes) == 0;
    return ::close(fd) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    report::bindToParent();
    if (argc < 2) {
        std::fprintf(stderr, "usage: report_inet_servers PORTS_FILE\n");
        return 2;
    }
    testsupport::NginxFixture nginx;
    testsupport::FtpFixture ftp;
    if (!nginx.start() || !ftp.start()) {
        std::fprintf(stderr, "servers did not start: %s %s\n", nginx.why().c_str(), ftp.why().c_str());
        return 1;
    }
    if (!makeSparse(nginx.wwwDir() + "/big.bin")) {
        std::fprintf(stderr, "cannot make the 200 MB file\n");
        return 1;
    }
    std::string ports = "http=" + std::to_string(nginx.http) + "\nhttps=" + std::to_string(nginx.https) +
                        "\nftp=" + std::to_string(ftp.port) + "\nca_file=" + nginx.caFile() +
                        "\nftp_user=" + testsupport::kFtpUser + "\nftp_password=" + testsupport::kFtpPassword +
                        "\nbig_path=/big.bin\nbig_bytes=" + std::to_string(kBigBytes) +
                        "\npage_text=Pellimor test page\n";
    if (!report::writeAtomically(argv[1], ports)) return 1;
    report::waitForStop();
    return 0;
}
