// Host documents, the command stack and the module boot helper's errors:
// reactor notifications (also when a reactor leaves while being called),
// the current document after a close, the modification-counter stack,
// command look-up by name, and the boot helper's answers for a missing or
// unusable module; the start-up settings (which folders the start-up
// searches, or no start-up at all).
#include "jdads.h"
#include "jdapdoc.h"
#include "jdcmd.h"
#include "jddocuments.h"
#include "jdedit.h"
#include "jdhost.h"
#include "jdhostboot.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Logs each notification with the document's file name, so whole life cycles can be compared as
// one list.
struct Recorder : JdApDocManagerReactor {
    std::vector<std::wstring> events;
    // When set, the named reactor is removed from inside the destroy notification. This checks
    // that the manager copes with its list changing while it is being called.
    JdApDocManagerReactor* removeOnDestroy = nullptr;
    void documentCreated(JdApDocument* d) override { events.push_back(L"created " + std::wstring(d->fileName())); }
    void documentBecameCurrent(JdApDocument* d) override { events.push_back(L"current " + std::wstring(d->fileName())); }
    void documentToBeDestroyed(JdApDocument* d) override {
        events.push_back(L"destroy " + std::wstring(d->fileName()));
        if (removeOnDestroy) jdDocManager()->removeReactor(removeOnDestroy);
    }
};

TEST(HostDocuments, ReactorsSeeLifeCycleAndCurrentFallsBackToLastOpened) {
    JdApDocManager* docs = jdDocManager();
    // Counts are compared with what was open before, since other tests may leave documents open.
    const size_t before = docs->documentCount();
    Recorder first, second;
    first.removeOnDestroy = &second;  // `second` leaves while `first` is being called
    docs->addReactor(&first);
    docs->addReactor(&second);

    JdApDocument* a = docs->createDocument(L"A.dwg");
    JdApDocument* b = docs->createDocument(L"B.dwg");
    // Creating a document makes it current, as the expected log shows each "created" followed by
    // "current".
    EXPECT_EQ(docs->curDocument(), b);
    docs->setCurDocument(a);
    // Destroying the current document makes b, the last one opened, current again, and that change
    // is logged after the destroy.
    docs->destroyDocument(a);
    EXPECT_EQ(docs->curDocument(), b);
    EXPECT_EQ(docs->documentCount(), before + 1);
    // A second destroy of the same pointer must log nothing and leave the count alone.
    docs->destroyDocument(a);  // no longer open: nothing happens

    const std::vector<std::wstring> expected = {L"created A.dwg", L"current A.dwg", L"created B.dwg",
                                                L"current B.dwg", L"current A.dwg", L"destroy A.dwg",
                                                L"current B.dwg"};
    // first sees all seven events, including those after it removed second.
    EXPECT_EQ(first.events, expected);
    // removed during the destroy notification, before its own turn
    EXPECT_EQ(second.events, std::vector<std::wstring>(expected.begin(), expected.begin() + 5));

    docs->removeReactor(&first);
    docs->destroyDocument(b);
    EXPECT_EQ(docs->documentCount(), before);
}

// The module and command callbacks take no context here, so the log they append to is reached
// through this global, which is set only while the opening test runs.
std::vector<std::wstring>* g_events = nullptr;
int recordMessage(int message, void*) {
    g_events->push_back(L"message " + std::to_wstring(message));
    return 0;
}
void recordStartup() { g_events->push_back(L"startup"); }

// Opening a document: the reactors, then the modules' "drawing loaded"
// message, then the start-up command; a file that does not read leaves no
// document and the previous current one current again; closing the last
// document leaves none.
TEST(HostDocuments, OpeningRunsTheStartupAndAFailedOpenLeavesNothing) {
    JdApDocManager* docs = jdDocManager();
    const size_t before = docs->documentCount();
    Recorder rec;
    g_events = &rec.events;
    docs->addReactor(&rec);
    jdhostAddDrawingModule(recordMessage, nullptr);
    jdhostAddDrawingModule(recordMessage, nullptr);   // once only
    // Registering the start-up command under this name makes each opened document run
    // recordStartup; the expected log puts it after the single "message 3".
    ASSERT_EQ(jdedCommandStack()->addCommand(L"", L"_LspInnerLoadInit", L"_LspInnerLoadInit", 0, recordStartup), JdNormal);

    std::wstring error;
    // An empty path makes a new drawing whose name starts with "Drawing".
    JdApDocument* a = jdhostOpenDocument(L"", error);
    ASSERT_NE(a, nullptr);
    const std::wstring name = a->fileName();
    EXPECT_EQ(name.rfind(L"Drawing", 0), 0u);
    // The failed open still creates a document and makes it current before destroying it, so all
    // three events are logged and the earlier document comes back. The error text names the file.
    EXPECT_EQ(jdhostOpenDocument(L"/nonexistent/missing.dxf", error), nullptr);
    EXPECT_NE(error.find(L"missing.dxf"), std::wstring::npos);
    EXPECT_EQ(docs->curDocument(), a);
    EXPECT_EQ(docs->documentCount(), before + 1);
    const std::vector<std::wstring> expected = {
        L"created " + name, L"current " + name, L"message 3", L"startup",
        L"created /nonexistent/missing.dxf", L"current /nonexistent/missing.dxf",
        L"destroy /nonexistent/missing.dxf", L"current " + name};
    EXPECT_EQ(rec.events, expected);

    // After the close the count is back to its starting value.
    EXPECT_EQ(jdhostCloseDocument(a), JdNormal);
    EXPECT_EQ(jdhostCloseDocument(a), JdError);   // no longer open
    EXPECT_EQ(docs->documentCount(), before);

    jdedCommandStack()->removeCmd(L"", L"_LspInnerLoadInit");
    jdhostRemoveDrawingModule(recordMessage);
    docs->removeReactor(&rec);
    g_events = nullptr;
}

// What the start-up found of a file in the current folder and of one on the
// support path, under each start-up setting; afterwards the current folder
// is searched again.
std::vector<std::wstring>* g_found = nullptr;
// For each of the two names, records the found file's name, or "-" when jdedFindFile fails; the
// buffer size is passed along with the buffer.
void recordFinds() {
    for (const wchar_t* name : {L"beside.lsp", L"onpath.lsp"}) {
        wchar_t found[4096];
        g_found->push_back(jdedFindFile(name, found, 4096) == JdNormal ? std::filesystem::path(found).filename().wstring()
                                                                       : L"-");
    }
}

TEST(HostDocuments, StartupSettingDecidesWhereTheStartupLooks) {
    namespace fs = std::filesystem;
    // The folder name carries the process id, so runs in parallel do not share a folder.
    const fs::path root = fs::temp_directory_path() / ("ravn-startup-" + std::to_string(::getpid()));
    fs::create_directories(root / "drawings");
    fs::create_directories(root / "support");
    std::ofstream(root / "drawings" / "beside.lsp") << "1\n";
    std::ofstream(root / "support" / "onpath.lsp") << "2\n";
    const fs::path cwd = fs::current_path();
    // The current folder becomes the one holding beside.lsp, while onpath.lsp is reachable only
    // through the support path set next. The old folder and path are kept for restoring at the
    // end.
    fs::current_path(root / "drawings");
    const std::wstring oldPath = jdhostSupportPath();
    jdhostSetSupportPath((root / "support").wstring());
    ASSERT_EQ(jdedCommandStack()->addCommand(L"", L"_LspInnerLoadInit", L"_LspInnerLoadInit", 0, recordFinds), JdNormal);

    const struct {
        JdHostStartup startup;
        std::vector<std::wstring> found;
    } cases[] = {
        {JdHostStartup::All, {L"beside.lsp", L"onpath.lsp"}},
        {JdHostStartup::SupportPathOnly, {L"-", L"onpath.lsp"}},
        {JdHostStartup::None, {}},
    };
    // Each setting opens a fresh drawing whose start-up records what it finds. All finds both
    // files, SupportPathOnly finds only the support-path file, and None runs nothing, so the list
    // stays empty. After the close, recordFinds must find both files again, so the restriction
    // ends with the start-up.
    for (const auto& c : cases) {
        std::vector<std::wstring> found;
        g_found = &found;
        jdhostSetStartup(c.startup);
        std::wstring error;
        JdApDocument* doc = jdhostOpenDocument(L"", error);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(found, c.found) << int(c.startup);
        jdhostCloseDocument(doc);
        found.clear();
        recordFinds();
        EXPECT_EQ(found, (std::vector<std::wstring>{L"beside.lsp", L"onpath.lsp"})) << "afterwards, " << int(c.startup);
    }

    // Restores the default setting and everything changed above, then deletes the temporary
    // folders.
    jdhostSetStartup(JdHostStartup::All);
    g_found = nullptr;
    jdedCommandStack()->removeCmd(L"", L"_LspInnerLoadInit");
    jdhostSetSupportPath(oldPath);
    fs::current_path(cwd);
    fs::remove_all(root);
}

TEST(HostDocuments, DbmodStackRestoresSavedValues) {
    // A document built directly, not through the manager, is enough for the counter stack. Popping
    // past the pushes answers JdError, and after balanced pushes and pops the counter reads 0.
    JdApDocument doc(L"D.dwg");
    EXPECT_EQ(doc.popDbmod(), JdError);
    EXPECT_EQ(doc.pushDbmod(), JdNormal);
    EXPECT_EQ(doc.pushDbmod(), JdNormal);
    EXPECT_EQ(doc.popDbmod(), JdNormal);
    EXPECT_EQ(doc.popDbmod(), JdNormal);
    EXPECT_EQ(doc.popDbmod(), JdError);
    EXPECT_EQ(doc.dbmod(), 0);
}

int g_runs = 0;
void countRun() { ++g_runs; }

TEST(HostCommands, LookupIgnoresCaseAndPrefixesAndStackIsRegistered) {
    JdEdCommandStack* stack = jdedCommandStack();
    // The stack must be the object stored under this registry key, so code that looks it up there
    // gets the same one.
    EXPECT_EQ(jdrxSysRegistry()->at(L"ACRX_REGISTERED_COMMANDS"), stack);

    ASSERT_EQ(stack->addCommand(L"TESTGRP", L"_TestCmd", L"本地", 0, countRun), JdNormal);
    // A name is refused when another group already holds it in any case.
    EXPECT_EQ(stack->addCommand(L"OTHER", L"_testcmd", L"x", 0, countRun), JdError);
    // A null local name is accepted, and the global name still finds the command.
    ASSERT_EQ(stack->addCommand(L"TESTGRP", L"Second", nullptr, 0, countRun), JdNormal);
    // Every spelling must reach the same function. Case is ignored, a leading "_", "." or both in
    // either order are stripped, and the local name also matches.
    for (const wchar_t* name : {L"testcmd", L"_TESTCMD", L"._testCmd", L"_.TestCmd", L"本地", L"SECOND"})
        EXPECT_EQ(stack->lookupCmd(name), countRun) << name;
    // The empty name, a bare prefix, and names one character short or long must not match, so the
    // rest of the name has to match exactly.
    for (const wchar_t* name : {L"", L"_", L"testcm", L"testcmdx"})
        EXPECT_EQ(stack->lookupCmd(name), nullptr);

    g_runs = 0;
    // runCommand returns whether a command was found; only the found one ran, so the count is 1.
    EXPECT_TRUE(stack->runCommand(L"testcmd"));
    EXPECT_FALSE(stack->runCommand(L"nosuch"));
    EXPECT_EQ(g_runs, 1);

    EXPECT_EQ(stack->removeCmd(L"TESTGRP", L"_TestCmd"), JdNormal);
    EXPECT_EQ(stack->lookupCmd(L"testcmd"), nullptr);
    // Group removal ignores case and takes the group's remaining command with it; a second removal
    // finds no group.
    EXPECT_EQ(stack->removeGroup(L"testgrp"), JdNormal);
    EXPECT_EQ(stack->lookupCmd(L"second"), nullptr);
    EXPECT_EQ(stack->removeGroup(L"testgrp"), JdError);
}

TEST(HostBoot, MissingOrUnusableModuleGivesClearError) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("ravn-boot-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "junk.so") << "not a library";

    // Each path fails at a different stage with its own message: the file is not there, it is not
    // a loadable library, or it loads without the entry point.
    struct Case {
        std::string path;
        const char* message;
    } cases[] = {
        {(dir / "absent.so").string(), "was not found"},
        {(dir / "junk.so").string(), "cannot load"},
        // a real library without the entry points
        {jdhostExecutableDir() + "/libravnhost.so", "does not export jdrxEntryPoint"},
    };
    for (const Case& c : cases) {
        // A fresh engine for each case; after a failed boot, both module and engine must stay
        // null.
        JdHostEngine host;
        std::string error;
        EXPECT_FALSE(jdhostBootEngine(host, error, c.path)) << c.path;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(host.module, nullptr);
        EXPECT_EQ(host.engine, nullptr);
        jdhostShutdownEngine(host);  // harmless on a host that did not boot
    }
    fs::remove_all(dir);
}

}  // namespace
