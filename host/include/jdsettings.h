// The user's persisted settings: environment values (GETENV/SETENV),
// configuration values (GETCFG/SETCFG) and a registry of keys and values.
// They live in files under $XDG_CONFIG_HOME/ravn (~/.config/ravn when that
// variable is unset or not an absolute path), are re-read when another
// process changed them and are rewritten atomically on every change: a
// change that could not be written changes nothing and answers JdError.
#pragma once

#include "jdads.h"

// Environment values. Names ignore case. jdedGetEnv looks in the settings
// first, then in the process environment; it writes the value (at most
// `length` characters including the terminator) and answers JdNormal, or
// JdError when there is none or it does not fit.
int jdedGetEnv(const wchar_t* name, wchar_t* value, int length);
// JdNormal when stored; JdError for an empty name, a value longer than
// 2047 characters (so that it always fits a 2048-character buffer) or a
// settings file that could not be written.
int jdedSetEnv(const wchar_t* name, const wchar_t* value);

// Configuration values, named "AppData/SECTION/.../NAME" (names ignore
// case). Only names under "AppData/" can be set; values are at most 511
// characters. Answers as the environment calls.
int jdedGetCfg(const wchar_t* name, wchar_t* value, int length);
int jdedSetCfg(const wchar_t* name, const wchar_t* value);

// Registry keys are backslash-separated paths below one of the roots
// HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, HKEY_USERS and
// HKEY_CURRENT_CONFIG ("HKEY_CURRENT_USER\\Software\\Tools"); a trailing
// backslash is ignored; keys and value names ignore case but keep the
// spelling they were made with. A null or empty value name is the key's
// default value.
enum JdRegKeyCheck : int { JdRegKeyOk = 0, JdRegKeyBadRoot = 1, JdRegKeyBadName = 2 };
// Whether a key path is well formed: a known root and no empty part.
int jdrxRegCheckKey(const wchar_t* key);

// Reads a value into `result`: a string record (5005, owned by the record)
// or an integer record (5010, or 5031 beyond 32 bits). JdError when the key or value does not
// exist, JdRejected for a malformed key.
int jdrxRegRead(const wchar_t* key, const wchar_t* name, resbuf* result);
// Writes a string (5005) or integer (5003, 5010, 5031) value, making the key
// and its parents; JdRejected for a malformed key, a key that is only a root
// or another value kind, JdError when the file could not be written.
int jdrxRegWrite(const wchar_t* key, const wchar_t* name, const resbuf* value);
// Deletes one value, or (with a null name) the key and its values; a key
// that has subkeys is kept (JdRejected). JdError when there is nothing to
// delete or the file could not be written.
int jdrxRegDelete(const wchar_t* key, const wchar_t* name);
// The names of a key's values (`valueNames` non-zero) or direct subkeys as a
// chain of string records (null when there are none; freed with jdutRelRb).
// JdError when the key does not exist, JdRejected for a malformed key.
int jdrxRegDescendents(const wchar_t* key, int valueNames, resbuf** names);

// The product's own identity: the registry key below which the product keeps
// its values (a path without its root, as a product names its key:
// "Software\\Ravn\\Ravn LISP\\2022"; prefix a root such as HKEY_CURRENT_USER to
// read it) and the maker's web address. Each is written into `result` (at
// most `length` characters including the terminator): JdNormal, or JdError
// when the host has none or it does not fit.
int jdrxProductKey(wchar_t* result, int length);
int jdrxProductWebsite(wchar_t* result, int length);
