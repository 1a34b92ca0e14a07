// Program loading: LOAD's search and its loaders by file kind, source
// files (plain and protected), and the start-up loading of a drawing.
#pragma once

#include <string>

#include "jdstring.h"

class ZnLspEnv;
class ZnLspDocEnv;
class ZnLspNode;
class ZnLspErrorObjectNode;

// LOAD without an on-failure value: finds `name` (bundle, compiled module,
// source, then the name as written), loads it by kind into `env` and
// appends the path to the environment's loaded-file list. The value of the
// file's last form, or null with the error set ("LOAD 失败: " and the name
// when the file was not found).
ZnLspNode* znLoadFile(ZnLspEnv& env, const JdString& name, ZnLspErrorObjectNode& err);

// The loaders of a found file, by kind: the value of the last form, or null
// with the error set.
ZnLspNode* znLoadLspFile(ZnLspEnv& env, const JdString& path, ZnLspErrorObjectNode& err);
ZnLspNode* znLoadFasFile(ZnLspEnv& env, const JdString& path, ZnLspErrorObjectNode& err);
ZnLspNode* znLoadVlxFile(ZnLspEnv& env, const JdString& path, ZnLspErrorObjectNode& err);

// The start-up loading of a drawing's environment: "ravn2022.lsp" on the
// process's first run, "ravndoc.lsp", then the automatic load list. Every
// error is shown and loading goes on.
void znAutoLoadLspFile(ZnLspEnv& env);

// The document start-up sequence: start-up files, then S::STARTUP.
void znDocumentStartup(ZnLspDocEnv& env);

// Runs a command of the document's command map, loading its file first when
// the entry is an autoload entry: JdNormal, or JdError when there is none or
// it failed (the error shown).
int znRunCommand(ZnLspDocEnv& env, const std::string& name);
