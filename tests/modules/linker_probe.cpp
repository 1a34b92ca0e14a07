// A host module that does nothing but accept being loaded and unloaded: the
// unit tests load it to see the module linker's events.
extern "C" __attribute__((visibility("default"))) int jdrxEntryPoint(int, void*) { return 0; }
