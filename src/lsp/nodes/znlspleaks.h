// The node leak detector: which nodes are alive, of which type, and where
// each was made.
//
// Design note.
//
// Why. A value that nothing releases stays in memory for the life of the
// process; the allocator cannot tell it from a value in use. With tracking
// on, every node made is recorded with its allocation site until it is
// freed, so the live nodes can be counted by type and by site at any time,
// and those still alive once every board and document is gone (at the end
// of the process) are reported with where each was made.
//
// Sites. The evaluator names the current site (the evaluating form's file
// and line, with the function running it, or the built-in or external
// function making the node) through znLeakSetSite; sites are interned once
// as short texts and a node records the site's number.
//
// Cost. Off (the default): one test of a global flag when a node is made and
// one when it is freed. On: a hash-table insertion per node made and an
// erasure per node freed; reports are linear in the number of live nodes.
// Nodes made before tracking started are not known to it.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class ZnLspNode;

extern bool g_znNodeTracking;

void znLeakNoteCreated(const ZnLspNode* node);
void znLeakNoteDeleted(const ZnLspNode* node);
// A node the engine keeps for the life of the process (a shared table's):
// no longer tracked.
inline void znLeakIgnore(const ZnLspNode* node) { znLeakNoteDeleted(node); }

// Starts (forgetting nothing made meanwhile: only from now on) or stops
// tracking; stopping forgets every record.
void znLeakSetTracking(bool on);
// The number of a site text (interned) and the site of the nodes made next.
int znLeakInternSite(const std::string& text);
void znLeakSetSite(int site);

// Counts of the tracked live nodes by type name and by site text, largest
// first; the total.
using ZnLspLeakCounts = std::vector<std::pair<std::string, size_t>>;
size_t znLeakCounts(ZnLspLeakCounts& byType, ZnLspLeakCounts& bySite);
// The tracked live nodes in the order they were made, with their site texts.
std::vector<std::pair<const ZnLspNode*, std::string>> znLeakLiveNodes();

// A node kept for the exit report (its reference taken over): released
// once the report is written.
void znLeakHoldForReport(ZnLspNode* node);
// Prints the exit report of the nodes still alive, then releases the held
// ones and stops tracking.
void znLeakExitReport();
// Prints the counts by type and site (the on-demand report).
void znLeakPrintCounts();
