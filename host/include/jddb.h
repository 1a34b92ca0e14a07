// Database functions used by the engine's entity, table and dictionary
// built-ins. They act on the working database (jddbWorkingDatabase) unless
// an entity name says otherwise. Entity data chains are typed by group code:
// -1 entity name, 0 type (type 5020 or 0), references as entity names
// (5006 slot), extended data after a -3 record grouped by 1001 names.
// Chains handed out are owned by the caller (free with jdutRelRb); chains
// passed in are only read.
#pragma once

#include "jdads.h"

// Entity data of `ent`, with the extended data of the applications named by
// the 5005 records of `apps` (wild cards allowed; null: none). Null when the
// name is stale or the entity is erased.
resbuf* jddbEntGetX(const jds_name ent, const resbuf* apps);
resbuf* jddbEntGet(const jds_name ent);

// Makes an entity or object from a data chain. Defaults: layer "0", colour
// and linetype BYLAYER, the current space; a layer named but missing is
// created. Complex entities and block definitions come as sequences:
// POLYLINE, VERTEX ..., SEQEND; INSERT with 66 = 1, ATTRIB ..., SEQEND;
// BLOCK, entities ..., ENDBLK. Calls inside a sequence answer JdNormal;
// ENDBLK answers JdKeyword and the block's name is then read with
// jdedGetInput. A call that does not fit the sequence in progress (an
// ordinary entity while a polyline waits for its vertices) is refused and
// drops the sequence; data of a fitting entity that is incomplete or invalid
// is refused alone and the sequence goes on. A block definition that holds a
// reference to itself is refused at ENDBLK and dropped. JdRejected when
// required groups are missing or a value is invalid; nothing is made then.
int jddbEntMake(const resbuf* ent);
// As jddbEntMake; `result` receives the new object's name (objects such as
// dictionaries and XRECORDs are made without an owner).
int jddbEntMakeX(const resbuf* ent, jds_name result);
// Applies the chain (whose -1 record names the object) to the object.
int jddbEntMod(const resbuf* ent);
// Erases the entity, or restores it when it is erased.
int jddbEntDel(const jds_name ent);
// The next entity after `ent` (null or a zero name: the first one).
// JdNormal with `result`, JdError at the end.
int jddbEntNext(const jds_name ent, jds_name result);
// The last live main entity.
int jddbEntLast(jds_name result);
// Asks for the entity to be shown again: JdNormal when it exists.
int jddbEntUpd(const jds_name ent);
// The object with the handle (hexadecimal text); erased ones too.
int jddbHandEnt(const wchar_t* handle, jds_name result);

// Registers an application name (APPID table): JdNormal when added, JdError
// when the name is invalid or already registered.
int jddbRegApp(const wchar_t* appname);
// Bytes of extended data the entity can still take (16383 in all).
int jddbXdRoom(const jds_name ent, long* result);
// Size in bytes of an extended-data chain beginning with the -3 record.
int jddbXdSize(const resbuf* xdata, long* result);

// Symbol tables. `setnext` non-zero makes the found record the position of
// the next jddbTblNext. Null when absent; an unknown table name sets the
// system variable ERRNO to 19.
resbuf* jddbTblSearch(const wchar_t* table, const wchar_t* name, int setnext);
// The next record of the table (`rewind` non-zero: the first).
resbuf* jddbTblNext(const wchar_t* table, int rewind);
int jddbTblObjName(const wchar_t* table, const wchar_t* name, jds_name result);
// Whether `name` is a valid symbol-table name; `pipetest` non-zero also
// refuses the vertical bar (used in names of externally referenced symbols).
int jddbSNValid(const wchar_t* name, int pipetest);

// Dictionaries.
int jddbNamedObjDict(jds_name result);
resbuf* jddbDictSearch(const jds_name dict, const wchar_t* key, int setnext);
resbuf* jddbDictNext(const jds_name dict, int rewind);
int jddbDictAdd(const jds_name dict, const wchar_t* key, const jds_name object);
int jddbDictRemove(const jds_name dict, const wchar_t* key);
int jddbDictRename(const jds_name dict, const wchar_t* oldKey, const wchar_t* newKey);

// Layout names of the working database in tab order, without "Model", as a
// chain of 5005 records (null when there are none).
resbuf* jddbLayoutList();
