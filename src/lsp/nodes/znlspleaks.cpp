// The node leak detector: the record of live nodes and its reports.
#include "znlspleaks.h"

#include <algorithm>
#include <unordered_map>

#include "jdads.h"
#include "znlsperror.h"
#include "znlspnode.h"

// Set together with the clearing of the records by znLeakSetTracking; the creation and deletion
// hooks test it, so with it off nothing below is touched.
bool g_znNodeTracking = false;

namespace {
// `site` indexes Tracker::sites; `serial` grows with every node noted, so sorting by it restores
// the order in which nodes were made.
struct Record {
    int site;
    unsigned long long serial;   // order of making
};

// sites[0] is the empty text, and `current` starts at 0, so nodes made before any site is named
// report an empty site; siteNumbers maps each text back to its index so that it is stored once;
// `held` keeps references until the exit report.
struct Tracker {
    std::unordered_map<const ZnLspNode*, Record> live;
    std::vector<std::string> sites{std::string()};
    std::unordered_map<std::string, int> siteNumbers;
    int current = 0;
    unsigned long long serial = 0;
    std::vector<ZnLspNode*> held;
};

// Never destroyed: nodes may be freed by other static objects' destructors
// after this file's statics would be gone.
Tracker& tracker() {
    static Tracker* t = new Tracker();
    return *t;
}

void say(ZnLspMessageId id, std::initializer_list<JdString> fields) {
    const JdString line = znMessage(id, fields) + JdString(L"\n");
    jdutPrintText(line.c_str(), line.length());
}

JdString text(const std::string& utf8) { return JdString::fromUtf8(utf8.c_str(), utf8.size()); }
JdString number(size_t n) { return text(std::to_string(n)); }

void printCounts(const ZnLspLeakCounts& counts) {
    for (const auto& [name, n] : counts) say(MSG_LEAK_ROW, {number(n), text(name)});
}
}  // namespace

void znLeakNoteCreated(const ZnLspNode* node) {
    Tracker& t = tracker();
    // A node address reused after a free overwrites its old record, getting the current site and a
    // fresh serial.
    t.live[node] = Record{t.current, ++t.serial};
}

void znLeakNoteDeleted(const ZnLspNode* node) { tracker().live.erase(node); }

void znLeakSetTracking(bool on) {
    Tracker& t = tracker();
    // Clearing on stop means a later restart begins empty: nodes made while it was off stay
    // unknown.
    if (!on) t.live.clear();
    g_znNodeTracking = on;
}

int znLeakInternSite(const std::string& site) {
    Tracker& t = tracker();
    auto it = t.siteNumbers.find(site);
    if (it != t.siteNumbers.end()) return it->second;
    // The new number is the next index: the first site interned gets 1, because index 0 is already
    // the empty text.
    const int n = int(t.sites.size());
    t.sites.push_back(site);
    t.siteNumbers.emplace(site, n);
    return n;
}

void znLeakSetSite(int site) { tracker().current = site; }

size_t znLeakCounts(ZnLspLeakCounts& byType, ZnLspLeakCounts& bySite) {
    Tracker& t = tracker();
    std::unordered_map<std::string, size_t> types;
    std::unordered_map<int, size_t> sites;
    for (const auto& [node, rec] : t.live) {
        ++types[node->typeName()];
        ++sites[rec.site];
    }
    byType.assign(types.begin(), types.end());
    bySite.clear();
    for (const auto& [site, n] : sites) bySite.emplace_back(t.sites[size_t(site)], n);
    // Largest count first, ties by text ascending: counts LIST 3, STR 3, INT 5 sort as INT, LIST,
    // STR.
    auto order = [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; };
    std::sort(byType.begin(), byType.end(), order);
    std::sort(bySite.begin(), bySite.end(), order);
    return t.live.size();
}

std::vector<std::pair<const ZnLspNode*, std::string>> znLeakLiveNodes() {
    Tracker& t = tracker();
    // The hash table has no order, so its records are copied out and sorted by serial.
    std::vector<std::pair<const ZnLspNode*, Record>> nodes(t.live.begin(), t.live.end());
    std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.second.serial < b.second.serial; });
    std::vector<std::pair<const ZnLspNode*, std::string>> out;
    out.reserve(nodes.size());
    for (const auto& [node, rec] : nodes) out.emplace_back(node, t.sites[size_t(rec.site)]);
    return out;
}

void znLeakHoldForReport(ZnLspNode* node) {
    if (node) tracker().held.push_back(node);
}

void znLeakPrintCounts() {
    ZnLspLeakCounts byType, bySite;
    const size_t total = znLeakCounts(byType, bySite);
    say(MSG_LEAK_LIVE, {number(total)});
    // With nothing alive, only the total line is printed.
    if (!total) return;
    say(MSG_LEAK_BY_TYPE, {});
    printCounts(byType);
    say(MSG_LEAK_BY_SITE, {});
    printCounts(bySite);
}

void znLeakExitReport() {
    Tracker& t = tracker();
    const auto nodes = znLeakLiveNodes();
    if (nodes.empty()) {
        say(MSG_LEAK_EXIT_NONE, {});
    } else {
        say(MSG_LEAK_EXIT, {number(nodes.size())});
        // The first ones in full; the counts cover the rest.
        constexpr size_t kShown = 20;
        for (size_t i = 0; i < nodes.size() && i < kShown; ++i) {
            JdString shown = nodes[i].first->valueToAcadString(true);
            // Texts over 200 characters are cut to their first 200 and marked with "...".
            if (shown.length() > 200) shown = JdString(shown.c_str(), 200) + JdString(L"...");
            say(MSG_LEAK_ITEM, {text(nodes[i].first->typeName()), text(nodes[i].second), shown});
        }
        ZnLspLeakCounts byType, bySite;
        znLeakCounts(byType, bySite);
        say(MSG_LEAK_BY_TYPE, {});
        printCounts(byType);
        say(MSG_LEAK_BY_SITE, {});
        printCounts(bySite);
    }
    // The held nodes stay alive through the report above; the list is swapped out and tracking is
    // stopped before they are released, so their frees find no records to erase.
    std::vector<ZnLspNode*> held;
    held.swap(t.held);
    znLeakSetTracking(false);
    for (ZnLspNode* n : held) n->Release();
}
