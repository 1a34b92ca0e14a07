// The engine's side of the plug-in API (znlspplugin.h): the one API object,
// handed out by the engine interface's getPluginApi.
#pragma once

class ZnLspPluginApi;

ZnLspPluginApi* znPluginApi();
// Module initialisation and unload: the hooks the reactor layer uses for
// modules' objects, and the withdrawal of every registration at unload.
void znPluginApiInit();
void znPluginApiExit();
