// exports_test.cpp - the shared library exports its five tables and the point methods only.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "support/net_util.h"
#include "support/probe_items.h"

using namespace testsupport;

// RTLD_NOLOAD makes dlopen return a handle only when the library is already mapped, so a null here
// means the test binary did not link it. The member functions are looked up by their mangled C++
// names.
TEST(Exports, TablesAndPointMethodsOnly) {
    void* lib = dlopen("libsondel.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr) << "the test links the shared library";
    for (const char* name : {"Query_Interface", "Query_FtpInterface", "Query_Pop3Interface", "Query_SmtpInterface",
                             "Query_AllInterface", "_ZN9CAllPoint12StartServiceEv", "_ZN9CWebPoint8CallExecEv",
                             "_ZN10CSmtpPoint10SendMailToEPKcS1_S1_", "_ZN10CPop3Point14QueryImmediateEv",
                             "_ZN9CFtpPoint11SetExecInfoEPKcS1_ii"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // These names are looked up in the same handle as above, and the test expects neither to
    // resolve.
    for (const char* name : {"_ZN6sondel9CheckPortER9CAllPoint", "_ZN8platform9tickCountEv"})
        EXPECT_EQ(dlsym(lib, name), nullptr) << name << " stays inside the library";
    dlclose(lib);
}

TEST(Exports, APointDrivenThroughTheSharedLibrary) {
    Listener open;
    TempDir dir;
    // Init must return 0 before GetPoints hands out the port module's table.
    const PortProbeInterface* port = Query_AllInterface();
    ASSERT_EQ(port->Init(), 0);
    Item it;
    it.port = open.port();
    it.logFile = dir.file("so.log");
    it.checkSeconds = 3600;
    // addPort registers the item in the port module and returns its slot; 0 is the first slot.
    int32_t slot = it.addPort();
    ASSERT_EQ(slot, 0);
    CAllPoint* p = port->GetPoints(0)[slot];
    EXPECT_EQ(p->StopService(), 0);
    // After a successful StopService, the test expects QueryService to report 1.
    EXPECT_EQ(p->QueryService(), 1);
    EXPECT_EQ(p->StartService(), 0);
    // The item names no program to run, so CallExec is expected to fail with -1.
    EXPECT_EQ(p->CallExec(), -1) << "no program set";
    EXPECT_EQ(port->RemovePoint(slot), 0);
}
